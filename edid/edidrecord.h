// The EDID record as the matrix takes it: 256 bytes (base block + one extension), the whole
// record summing to 0, behind the fixed 8-byte header. Files hold exactly those bytes.
#pragma once

#include <QByteArray>
#include <QString>

constexpr int kEdidRecordSize = 256;
// One stray byte after the record is tolerated when reading (some tools append a newline).
constexpr int kEdidFileSizeTolerated = kEdidRecordSize + 1;
constexpr int kEdidBlockSize = 128;
constexpr int kEdidHeaderSize = 8;

enum class TEdidVerdict {
    Accepted,
    WrongLength,   // not 256 or 257 bytes
    WrongChecksum, // the 256 bytes do not sum to 0 modulo 256
    WrongHeader,   // bytes 0..7 are not 00 FF FF FF FF FF FF 00
};

// The three tests in their fixed order; the first that fails decides the verdict.
TEdidVerdict TestEdidRecord(const QByteArray &bytes);
inline bool IsEdidRecord(const QByteArray &bytes)
{
    return TestEdidRecord(bytes) == TEdidVerdict::Accepted;
}
// The 256 record bytes of an accepted sequence (a 257th byte dropped); empty when refused.
QByteArray EdidRecordOf(const QByteArray &bytes);

bool HasEdidHeader(const QByteArray &bytes);

// The name a save really writes: ".bin" is appended unless the name already ends in it
// (letter case ignored), so "edid.txt" becomes "edid.txt.bin" and "EDID.BIN" stays.
QString EdidSaveName(const QString &chosen);

struct TEdidFileResult {
    bool ok = false;
    QByteArray bytes; // the file's contents when ok
    QString error;    // why not, for the operator
    // A FIFO or a device: told apart because no content error would explain it.
    bool notRegular = false;
};

// Reads an EDID file. Anything whose size cannot be a record is refused before reading, so a
// huge file picked by mistake is never loaded whole.
TEdidFileResult ReadEdidFile(const QString &path);
// Writes exactly the 256 record bytes through an atomic save: a failed write leaves the old
// file as it was. The error text is "Unable to write to <path>".
TEdidFileResult WriteEdidFile(const QString &path, const QByteArray &record);
QString EdidWriteErrorText(const QString &path);
