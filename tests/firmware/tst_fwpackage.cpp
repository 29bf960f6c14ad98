// Package layout, scrambling, version texts and the merge's files and log lines.
#include "fwmerge.h"
#include "fwpackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Lets TPackageFault be a QTest data column.
Q_DECLARE_METATYPE(TPackageFault)

namespace {
// Writes data to a full path and returns it. A short or failed write stops the test run through
// qFatal.
QString WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened reads as an empty array, so the comparison fails rather than the
// run.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Deterministic bytes: byte i is (7·i + seed) & 0xFF, so seed 3 gives 3, 10, 17, ….
QByteArray Pattern(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed) & 0xFF);
    return data;
}

// Records what the merge reports; answers the overwrite question as scripted.
struct MergeRecorder {
    QStringList lines;
    QStringList questions;
    QStringList errors;
    // The answer given to every overwrite question; the default false declines.
    bool overwrite = false;

    // The callbacks are, in order: log line, overwrite question (answered with overwrite) and
    // error. They capture this, so the recorder must outlive the merge it makes.
    TFirmwareMerge make()
    {
        return TFirmwareMerge({[this](const QString &l) { lines << l; },
                               [this](const QString &q) {
                                   questions << q;
                                   return overwrite;
                               },
                               [this](const QString &e) { errors << e; }});
    }
};
} // namespace

class TestFwPackage : public QObject {
    Q_OBJECT
private slots:
    void panelOnlyPackage();
    void packageNaming_data();
    void packageNaming();
    void versionNormalising_data();
    void versionNormalising();
    void mergeWritesNormalisedVersionsBack();
    void emptyImageIsRefused();
    void everyHeaderSumsToZeroAndReadsBack();
    void keyRestartsPerPartAndRepeatsEvery32();
    void unscrambleUndoesScramble();
    void missingImageIsReportedOthersMerged();
    void nothingToMergeWritesNothing();
    void overwriteQuestion();
    void unwritableFolderFails();
    void checkFindsEveryFault_data();
    void checkFindsEveryFault();
    void fileReadsRefuseWhatIsNoPackage();
    void announceFrameAndPartName();
};

void TestFwPackage::panelOnlyPackage()
{
    QTemporaryDir dir;
    const QByteArray image = Pattern(300, 3);
    TMergeSources sources;
    sources[size_t(TMcu::Panel)] = {
        QStringLiteral("  ") + WriteFile(dir.filePath("panel.bin"), image) + QStringLiteral(" "),
        QStringLiteral("1"), QStringLiteral("5")};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    // With folder empty, Merge saves beside the image and writes that folder back.
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);

    const QString expected = dir.filePath("Quorvale_PNL1.5.fw");
    QCOMPARE(merge.PackagePath(), expected);
    QCOMPARE(folder, dir.path());
    QCOMPARE(sources[size_t(TMcu::Panel)].path, dir.filePath("panel.bin")); // trimmed back

    const QByteArray package = ReadFile(expected);
    // One part: the 143-byte header followed by the 300-byte image.
    QCOMPARE(package.size(), 143 + 300);
    // Header layout as pinned: a 33-byte text, zeros to 64, a 21-byte text at 64, and zeros to
    // 128. The fields follow at 128–141, and byte 142 is the checksum.
    QCOMPARE(package.left(33), QByteArray("DON'T MODIFY THIS FILE MANNUALLY!"));
    QCOMPARE(package.mid(33, 31), QByteArray(31, '\0'));
    QCOMPARE(package.mid(64, 21), QByteArray("FIRMWARE FOR Quorvale"));
    QCOMPARE(package.mid(85, 43), QByteArray(43, '\0'));
    // command, type, index, 0, versions 1 and 5, length 300 = 0x12C
    QCOMPARE(package.mid(128, 14), QByteArray::fromHex("20 02 0300 0000 0100 0500 2C010000"));
    QCOMPARE(package.mid(143), ScrambleImage(image));
    // The stored image must really be scrambled, not copied.
    QVERIFY(package.mid(143) != image);

    const QString path = dir.filePath("panel.bin");
    // The panel image is reported as Slave MCU3.
    QCOMPARE(rec.lines, (QStringList{"Slave MCU3 firmware: " + path + " loaded",
                                     "Slave MCU3 firmware merged, ver1.5",
                                     "Firmware merged complete, save to file: " + expected}));
    // No package of that name existed, so no question was asked.
    QVERIFY(rec.questions.isEmpty());
}

void TestFwPackage::packageNaming_data()
{
    QTest::addColumn<QStringList>("versions"); // "v1.v2" per MCU, empty = no image
    QTest::addColumn<QString>("name");
    QTest::newRow("main 2.0 + slave1 1.4")
        << QStringList{"2.0", "1.4", "", ""} << "Quorvale_MM2.0_MS1.4.fw";
    QTest::newRow("main 1.2 + panel 3.10")
        << QStringList{"1.2", "", "", "3.10"} << "Quorvale_MM1.2_PNL3.10.fw";
    // The third slot is the ir image, named "ir" in the package name.
    QTest::newRow("ir only") << QStringList{"", "", "7.1", ""} << "Quorvale_ir7.1.fw";
    QTest::newRow("all four") << QStringList{"1.0", "2.0", "3.0", "4.0"}
                              << "Quorvale_MM1.0_MS2.0_ir3.0_PNL4.0.fw";
}

void TestFwPackage::packageNaming()
{
    QFETCH(QStringList, versions);
    QFETCH(QString, name);
    QTemporaryDir dir;
    TMergeSources sources;
    for (int n = 0; n < kMcuCount; ++n) {
        if (versions[n].isEmpty())
            continue;
        const QStringList v = versions[n].split('.');
        // Each version text "a.b" is split into version1 a and version2 b; every image is 10
        // bytes.
        sources[size_t(n)] = {WriteFile(dir.filePath(QString("img%1.bin").arg(n)), Pattern(10, n)),
                              v[0], v[1]};
    }
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);
    QCOMPARE(merge.PackagePath(), dir.filePath(name));
    QVERIFY(QFile::exists(dir.filePath(name)));
}

void TestFwPackage::versionNormalising_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Values above 255 clamp to 255.
    QTest::newRow("999") << "999" << 255;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("256") << "256" << 255;
    QTest::newRow("255") << "255" << 255;
    // Only the first three characters count: "1234" reads as "123".
    QTest::newRow("cut to three") << "1234" << 123;
    // "0007" is cut to "000", which reads as 0.
    QTest::newRow("leading zeros cut") << "0007" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // Any non-digit in the kept text gives 0, as does a sign.
    QTest::newRow("digits then letter") << "12a" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("plain") << "42" << 42;
}

void TestFwPackage::versionNormalising()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(NormaliseVersion(text), value);
}

void TestFwPackage::mergeWritesNormalisedVersionsBack()
{
    QTemporaryDir dir;
    TMergeSources sources;
    sources[size_t(TMcu::Main)] = {WriteFile(dir.filePath("m.bin"), "x"), "999", ""};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);
    // Merge writes the normalised versions back: "999" becomes "255", and the empty version2
    // becomes "0".
    QCOMPARE(sources[0].version1, QString("255"));
    QCOMPARE(sources[0].version2, QString("0"));
    QCOMPARE(merge.PackagePath(), dir.filePath("Quorvale_MM255.0.fw"));
    const QByteArray package = ReadFile(merge.PackagePath());
    // Bytes 134–137 hold version1 and version2 as 16-bit little-endian values: FF 00 is 255, and
    // 00 00 is 0.
    QCOMPARE(package.mid(134, 4), QByteArray::fromHex("FF000000"));
}

void TestFwPackage::emptyImageIsRefused()
{
    QTemporaryDir dir;
    TMergeSources sources;
    const QString empty = WriteFile(dir.filePath("empty.bin"), {});
    sources[size_t(TMcu::Main)] = {WriteFile(dir.filePath("main.bin"), "main"), "1", "0"};
    sources[size_t(TMcu::Slave1)] = {empty, "1", "0"};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    // One empty image fails the whole merge, even though the main image is sound.
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Failed);
    QCOMPARE(rec.errors, QStringList{"Slave MCU1 firmware file: " + empty + " is empty"});
    // Only the two inputs are in the folder: no package was written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"empty.bin", "main.bin"}));
}

void TestFwPackage::everyHeaderSumsToZeroAndReadsBack()
{
    QTemporaryDir dir;
    TMergeSources sources;
    QList<QByteArray> images;
    for (int n = 0; n < kMcuCount; ++n) {
        // Sizes 100, 197, 294 and 391 make every part a different length; the versions are n+1 and
        // 9-n.
        images << Pattern(100 + 97 * n, n);
        sources[size_t(n)] = {WriteFile(dir.filePath(QString("i%1.bin").arg(n)), images.last()),
                              QString::number(n + 1), QString::number(9 - n)};
    }
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);

    const QByteArray package = ReadFile(merge.PackagePath());
    const TPackageCheck check = CheckPackage(package);
    QVERIFY(check.ok());
    QCOMPARE(check.parts, kMcuCount);
    // Checking stopped exactly at the end of the file, with no bytes left over.
    QCOMPARE(check.offset, package.size());
    TPackageReader reader(package);
    // Expected part indexes for main, slave1, ir and panel. Main has type 1; the others have type
    // 2.
    const int indexes[] = {1, 1, 2, 3};
    for (int n = 0; n < kMcuCount; ++n) {
        const TPackageReader::TPart part = reader.Next();
        uint sum = 0;
        for (uint8_t b : part.header.bytes)
            sum += b;
        // The checksum byte makes all 143 header bytes sum to 0 mod 256.
        QCOMPARE(sum % 256, 0u);
        QCOMPARE(part.header.type(), uint8_t(n == 0 ? 1 : 2));
        QCOMPARE(part.header.index(), uint16_t(indexes[n]));
        QCOMPARE(part.image, images[n]);
    }
    QVERIFY(reader.AtEnd());
}

void TestFwPackage::keyRestartsPerPartAndRepeatsEvery32()
{
    // A zero byte scrambles to twice its key character, so the key in use can be read off.
    const QByteArray key = "7B1E40C9D2A65F38E04C91B7A63D5E20";
    // 70 zero bytes use key positions 0–31 twice, then 0–5. Byte 69 is at 69 mod 32 = 5.
    const QByteArray stored = ScrambleImage(QByteArray(70, '\0'));
    for (int i : {0, 32, 64})
        QCOMPARE(uint8_t(stored[i]), uint8_t(2 * '7'));
    QCOMPARE(uint8_t(stored[69]), uint8_t(2 * key[5]));
    QCOMPARE(uint8_t(stored[31]), uint8_t(2 * key[31]));

    // Pinned bytes: 0xFF ^ '7' = 0xC8, + 0x37 = 0xFF; 0x12 ^ 'B' = 0x50, + 0x42 = 0x92.
    QCOMPARE(ScrambleImage(QByteArray::fromHex("FF12")), QByteArray::fromHex("FF92"));

    // In a package every part's image starts over at key character 0.
    QTemporaryDir dir;
    TMergeSources sources;
    sources[0] = {WriteFile(dir.filePath("a.bin"), QByteArray(45, '\0')), "1", "0"};
    sources[1] = {WriteFile(dir.filePath("b.bin"), QByteArray(3, '\0')), "1", "0"};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);
    const QByteArray package = ReadFile(merge.PackagePath());
    // The second image starts after the first header, the first image and the second header: 143 +
    // 45 + 143 = 331.
    const qsizetype second = 143 + 45 + 143;
    QCOMPARE(package.mid(second, 3), ScrambleImage(QByteArray(3, '\0')));
    QCOMPARE(uint8_t(package[second]), uint8_t(2 * '7'));
}

void TestFwPackage::unscrambleUndoesScramble()
{
    auto *rng = QRandomGenerator::global();
    for (int round = 0; round < 20; ++round) {
        // Random lengths from 0 to 1999, so the empty image is covered too.
        QByteArray image(int(rng->bounded(2000)), Qt::Uninitialized);
        for (auto &b : image)
            b = char(rng->bounded(256));
        QCOMPARE(UnscrambleImage(ScrambleImage(image)), image);
    }
    // Every byte value once, so no value is missed by the round trip.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QCOMPARE(UnscrambleImage(ScrambleImage(all)), all);
}

void TestFwPackage::missingImageIsReportedOthersMerged()
{
    QTemporaryDir dir;
    TMergeSources sources;
    const QString missing = dir.filePath("gone.bin");
    sources[0] = {missing, "1", "0"};
    sources[2] = {WriteFile(dir.filePath("ir.bin"), "abc"), "2", "3"};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);
    QCOMPARE(rec.lines.first(), "Main MCU firmware file: " + missing + " does not exist");
    QCOMPARE(rec.lines.at(2), QString("Slave MCU2 firmware merged, ver2.3"));
    QCOMPARE(merge.PackagePath(), dir.filePath("Quorvale_ir2.3.fw"));
}

void TestFwPackage::nothingToMergeWritesNothing()
{
    QTemporaryDir dir;
    TMergeSources sources;
    // A blank path counts as no image at all, and is written back trimmed to empty.
    sources[1] = {"   ", "1", "0"};
    QString folder = dir.path();
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::NothingMerged);
    QVERIFY(rec.lines.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(sources[1].path, QString());
}

void TestFwPackage::overwriteQuestion()
{
    QTemporaryDir dir;
    // A file already has the name this merge produces.
    const QString target = WriteFile(dir.filePath("Quorvale_MS1.0.fw"), "old");
    TMergeSources sources;
    sources[1] = {WriteFile(dir.filePath("s.bin"), "new image"), "1", "0"};
    QString folder = dir.path();

    MergeRecorder no;
    TFirmwareMerge declined = no.make();
    // Declining returns Canceled and leaves the old bytes in place.
    QCOMPARE(declined.Merge(sources, folder), TFirmwareMerge::TResult::Canceled);
    QCOMPARE(no.questions, QStringList{"Firmware file: " + target + " exists, overwrite it?"});
    QCOMPARE(no.lines.last(), QString("Save canceled"));
    QCOMPARE(ReadFile(target), QByteArray("old"));

    MergeRecorder yes;
    yes.overwrite = true;
    TFirmwareMerge accepted = yes.make();
    QCOMPARE(accepted.Merge(sources, folder), TFirmwareMerge::TResult::Saved);
    // The accepted overwrite holds the header plus the 9 bytes of "new image".
    QCOMPARE(ReadFile(target).size(), 143 + 9);
    QCOMPARE(yes.lines.last(), "Firmware merged complete, save to file: " + target);
}

void TestFwPackage::unwritableFolderFails()
{
    QTemporaryDir dir;
    TMergeSources sources;
    sources[0] = {WriteFile(dir.filePath("m.bin"), "m"), "1", "0"};
    // Merge does not create the missing folder; saving fails with a single error.
    QString folder = dir.filePath("no/such/folder");
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Failed);
    QCOMPARE(rec.errors.size(), 1);
    // The loaded and merged lines still come, but no "complete" line follows them.
    QVERIFY(!rec.lines.last().startsWith("Firmware merged complete"));
}

void TestFwPackage::checkFindsEveryFault_data()
{
    const QByteArray image = Pattern(50, 1);
    // good is one sound Slave part of 193 bytes. second, its size, is where a second part starts.
    const QByteArray good =
        TPartHeader::Make(Fw::TPartType::Slave, 1, 1, 0, 50).toByteArray() + ScrambleImage(image);
    const qsizetype second = good.size();
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<TPackageFault>("fault");
    QTest::addColumn<qsizetype>("offset"); // of the faulty part, or the end
    QTest::addColumn<int>("parts");        // sound parts before it
    QByteArray badSum = good;
    // Changing the checksum byte breaks the header's zero sum.
    badSum[142] = char(badSum[142] + 1);
    // Two sound parts: checking ends at 386 with no fault.
    QTest::newRow("whole") << good + good << TPackageFault::None << 2 * second << 2;
    QTest::newRow("checksum") << badSum << TPackageFault::BadChecksum << qsizetype(0) << 0;
    QTest::newRow("checksum of part 2")
        << good + badSum << TPackageFault::BadChecksum << second << 1;
    // The image is one byte short, so part 1 is Truncated at offset 0.
    QTest::newRow("image cut short")
        << good.left(143 + 49) << TPackageFault::Truncated << qsizetype(0) << 0;
    // 160 bytes hold a whole header plus 17 image bytes, so part 2 is Truncated. With only 100
    // bytes, less than a header follows a sound part, and that counts as TrailingBytes instead.
    QTest::newRow("part 2 cut in its image")
        << good + good.left(160) << TPackageFault::Truncated << second << 1;
    QTest::newRow("part 2 cut in its header")
        << good + good.left(100) << TPackageFault::TrailingBytes << second << 1;
    // The header claims 51 bytes, but only 50 follow.
    QTest::newRow("length beyond file")
        << TPartHeader::Make(Fw::TPartType::Main, 1, 1, 0, 51).toByteArray() + ScrambleImage(image)
        << TPackageFault::Truncated << qsizetype(0) << 0;
    QTest::newRow("trailing byte")
        << good + QByteArray(1, '\0') << TPackageFault::TrailingBytes << second << 1;
    // Zero padding after the last part sums to a sound checksum: it reads as a part of no bytes.
    QTest::newRow("trailing zero header")
        << good + QByteArray(143, '\0') << TPackageFault::EmptyImage << second << 1;
    // Less than a header with no sound part before it is Truncated, not TrailingBytes; the empty
    // package is the same.
    QTest::newRow("all-zero tail")
        << QByteArray(20, '\0') << TPackageFault::Truncated << qsizetype(0) << 0;
    QTest::newRow("empty package") << QByteArray() << TPackageFault::Truncated << qsizetype(0) << 0;
    // The zero-length part stops the check, so the sound part after it is not counted.
    QTest::newRow("empty image in part 2")
        << good + TPartHeader::Make(Fw::TPartType::Slave, 2, 1, 0, 0).toByteArray() + good
        << TPackageFault::EmptyImage << second << 1;
    // Only a header follows; its length over kMaxImageLength is reported as ImageTooLong rather
    // than Truncated.
    QTest::newRow("image past the block numbering")
        << TPartHeader::Make(Fw::TPartType::Main, 1, 1, 0, uint32_t(Fw::kMaxImageLength + 1))
               .toByteArray()
        << TPackageFault::ImageTooLong << qsizetype(0) << 0;
    QTest::newRow("length 4 GiB")
        << TPartHeader::Make(Fw::TPartType::Main, 1, 1, 0, 0xFFFFFFFFu).toByteArray()
        << TPackageFault::ImageTooLong << qsizetype(0) << 0;
}

void TestFwPackage::checkFindsEveryFault()
{
    QFETCH(QByteArray, package);
    QFETCH(TPackageFault, fault);
    QFETCH(qsizetype, offset);
    QFETCH(int, parts);
    const TPackageCheck check = CheckPackage(package);
    QCOMPARE(check.fault, fault);
    QCOMPARE(check.offset, offset);
    QCOMPARE(check.parts, parts);
}

void TestFwPackage::fileReadsRefuseWhatIsNoPackage()
{
    QTemporaryDir dir;
    // Sparse: one byte past the cap costs no disk, and must not be read.
    const QString huge = dir.filePath("disk.img");
    {
        QFile f(huge);
        // resize makes the file one byte past kMaxPackageSize without writing those bytes.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(Fw::kMaxPackageSize + 1));
    }
    const TPackageFile tooLarge = ReadPackageFile(huge);
    QVERIFY(!tooLarge.ok && tooLarge.tooLarge);
    // The size alone refuses the file: no bytes are returned.
    QVERIFY(tooLarge.bytes.isEmpty());

    // A FIFO nobody writes to would block an ordinary open for ever.
    const QString fifo = dir.filePath("pipe.fw");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    const TPackageFile pipe = ReadPackageFile(fifo);
    // The refusal comes at once instead of waiting for a writer on the FIFO.
    QVERIFY(timer.elapsed() < 1000);
    // tooLarge is false: this refusal is not about size.
    QVERIFY(!pipe.ok && !pipe.tooLarge);
    QCOMPARE(pipe.error, fifo + " is not a regular file");

    TMergeSources sources;
    sources[size_t(TMcu::Main)] = {fifo, "1", "0"};
    QString folder;
    MergeRecorder rec;
    TFirmwareMerge merge = rec.make();
    // Merge passes the same refusal on as its one error and fails.
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Failed);
    QCOMPARE(rec.errors, QStringList{fifo + " is not a regular file"});
}

void TestFwPackage::announceFrameAndPartName()
{
    // Main type, index 1, versions 2 and 0, length 1000.
    const TPartHeader main = TPartHeader::Make(Fw::TPartType::Main, 1, 2, 0, 1000);
    QCOMPARE(main.PartName(), QString("Part_1.1.2.0"));
    const TCommandFrame frame = main.AnnounceFrame();
    // Only the first 12 bytes are pinned. Byte 12 must equal FrameChecksum of the frame.
    QCOMPARE(frame.toByteArray().left(12), QByteArray::fromHex("A55B 2001 0100 0000 0200 0000"));
    QCOMPARE(frame[12], FrameChecksum(frame));
    // PartName is type.index.version1.version2.
    QCOMPARE(TPartHeader::Make(Fw::TPartType::Slave, 3, 1, 5, 0).PartName(),
             QString("Part_2.3.1.5"));
}

QTEST_GUILESS_MAIN(TestFwPackage)
#include "tst_fwpackage.moc"
