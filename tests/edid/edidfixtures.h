// Test records: the real displays' EDIDs kept with the sources, and small synthetic ones.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace EdidFixtures {

inline QString dir()
{
    return QStringLiteral(MX_SOURCE_DIR "/tests/edid/data");
}

inline QByteArray real(const QString &name)
{
    QFile f(dir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline QStringList realNames()
{
    return QDir(dir()).entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
}

// A 256-byte record: the header, `fill` in the body, both block checksums correct.
inline QByteArray synthetic(uint8_t fill = 0x11)
{
    QByteArray b(256, char(fill));
    const char header[8] = {0,          char(0xFF), char(0xFF), char(0xFF),
                            char(0xFF), char(0xFF), char(0xFF), 0};
    b.replace(0, 8, QByteArray(header, 8));
    for (int block = 0; block < 2; ++block) {
        unsigned sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i)
            sum += uint8_t(b[i]);
        b[block * 128 + 127] = char(uint8_t(-sum));
    }
    return b;
}

} // namespace EdidFixtures
