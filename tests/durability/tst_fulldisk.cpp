// A save onto a full disk is refused with the program's message, and the settings file stays as
// it was: the save never trades a complete old file for a cut-off new one.
#include "profilefile.h"
#include "settingscontent.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr qint64 kDiskBytes = 64 * 1024;
const QByteArray kDiskOptions = QByteArrayLiteral("size=64k");
constexpr qint64 kFillChunk = 4096;
// Known names enough to make the new file several times what is left on the disk.
constexpr int kExtraNames = 300;

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the disk to the last byte, then gives back `room` bytes.
bool FillDisk(const QString &filler, qint64 room)
{
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray chunk(kFillChunk, 'x');
    for (qint64 written = 0; written <= kDiskBytes;) {
        const qint64 n = file.write(chunk);
        if (n <= 0)
            break;
        written += n;
    }
    file.close();
    return room == 0 || file.resize(file.size() - room);
}
} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void saveOntoFullDiskKeepsOldFile_data();
    void saveOntoFullDiskKeepsOldFile();
};

void TestFullDisk::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("a small disk of its own needs root (a tmpfs mount in a private mount namespace)");
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        QSKIP(
            qPrintable(QStringLiteral("no private mount namespace here (%1), so no small disk can "
                                      "be mounted without touching the machine's own mounts")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)))));
}

void TestFullDisk::saveOntoFullDiskKeepsOldFile_data()
{
    QTest::addColumn<qint64>("room");
    QTest::newRow("no room at all") << qint64(0);
    // The first part of the new file fits, the rest does not.
    QTest::newRow("room for a part") << qint64(8 * 1024);
}

void TestFullDisk::saveOntoFullDiskKeepsOldFile()
{
    QFETCH(qint64, room);
    QTemporaryDir base;
    const QString disk = base.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk));
    const QByteArray target = QFile::encodeName(disk);
    QVERIFY2(mount("tmpfs", target.constData(), "tmpfs", 0, kDiskOptions.constData()) == 0,
             std::strerror(errno));
    const auto unmount = qScopeGuard([&] { umount(target.constData()); });

    const QString path = disk + QStringLiteral("/Settings.ini");
    QVERIFY(SaveSettingsContent(path, TContent::A));
    const QByteArray old = ReadBytes(path);
    const QString filler = disk + QStringLiteral("/filler");
    QVERIFY(FillDisk(filler, room));

    {
        TProfileFile file(path);
        WriteSettingsContent(file, TContent::B);
        QStringList names;
        for (int n = 1; n <= kExtraNames; ++n)
            names << QStringLiteral("Rack %1 signal generator, left channel").arg(n);
        file.WriteList(QStringLiteral("In device name"), QStringLiteral("Device"), names);

        QVERIFY(!file.Flush());
        QCOMPARE(file.ErrorText(),
                 QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("Settings.ini"), QStringLiteral("filler")}));

        // Once there is room again the same save goes through whole.
        QVERIFY(QFile::remove(filler));
        QVERIFY(file.Flush());
        QCOMPARE(file.ReadList(QStringLiteral("In device name")), names);
    }
    TProfileFile reread(path);
    QCOMPARE(reread.ReadList(QStringLiteral("In device name")).size(), kExtraNames);
    QCOMPARE(reread.ReadString(QStringLiteral("Control mode"), QStringLiteral("Mode")),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
