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
// tmpfs hands out whole pages, so room is given and taken in pages.
constexpr qint64 kPage = 4096;
// Known names enough to take a real-size file just past one page, still below the write buffer.
constexpr int kPageNames = 40;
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
    QTest::addColumn<int>("extraNames");
    QTest::addColumn<qint64>("room");
    // A real settings file is a few KB, far below the write buffer: a save that only fails when
    // the buffer spills would never show a fault with it.
    QTest::newRow("real-size file, no room at all") << 0 << qint64(0);
    QTest::newRow("real-size file, room for its first page") << kPageNames << qint64(kPage);
    QTest::newRow("file past the write buffer, no room at all") << kExtraNames << qint64(0);
    QTest::newRow("file past the write buffer, room for a part")
        << kExtraNames << qint64(2 * kPage);
}

void TestFullDisk::saveOntoFullDiskKeepsOldFile()
{
    QFETCH(int, extraNames);
    QFETCH(qint64, room);
    QTemporaryDir base;
    QStringList names;
    for (int n = 1; n <= extraNames; ++n)
        names << QStringLiteral("Rack %1 signal generator, left channel").arg(n);
    const auto writeNew = [&names](TProfileFile &file) {
        WriteSettingsContent(file, TContent::B);
        if (!names.isEmpty())
            file.WriteList(QStringLiteral("In device name"), QStringLiteral("Device"), names);
    };

    // The bytes the save means to leave, made on the ordinary disk.
    const QString scratch = base.filePath(QStringLiteral("scratch.ini"));
    QVERIFY(SaveSettingsContent(scratch, TContent::A));
    {
        TProfileFile file(scratch);
        writeNew(file);
        QVERIFY(file.Flush());
    }
    const QByteArray meant = ReadBytes(scratch);
    QVERIFY2(meant.size() > room, "the new file must not fit into the room left");
    if (extraNames == 0)
        QVERIFY2(meant.size() >= 1024 && meant.size() <= kPage, "a real settings file is 1-4 KB");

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
        writeNew(file);

        QVERIFY(!file.Flush());
        QCOMPARE(file.ErrorText(),
                 QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("Settings.ini"), QStringLiteral("filler")}));

        // Once there is room again the same save goes through whole.
        QVERIFY(QFile::remove(filler));
        QVERIFY(file.Flush());
    }
    QCOMPARE(ReadBytes(path), meant);
    TProfileFile reread(path);
    QCOMPARE(reread.ReadString(QStringLiteral("Control mode"), QStringLiteral("Mode")),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
