// Record acceptance, the save-name rule and the EDID file on disk.
#include "edidfixtures.h"
#include "edidrecord.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

class TestEdidRecordFile : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void recordOfDropsTheStrayByte();
    void saveName_data();
    void saveName();
    void writeIsExactly256Bytes();
    void writeRefusesAnythingButARecord();
    void failedWriteIsReportedAndKeepsTheOldFile();
    void writeIntoMissingFolderIsReported();
    void readStopsAtWhatCanBeARecord();
};

void TestEdidRecordFile::verdicts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TEdidVerdict>("verdict");

    // The rows below change copies of this valid 256-byte record.
    const QByteArray good = EdidFixtures::synthetic();
    QTest::newRow("256 bytes") << good << TEdidVerdict::Accepted;
    // One extra byte after 256 is tolerated, but two are not.
    QTest::newRow("257th byte ignored") << good + char(0x5A) << TEdidVerdict::Accepted;
    // Only a full 256-byte record passes, so a lone base block is refused on its length.
    QTest::newRow("lone base block") << good.first(128) << TEdidVerdict::WrongLength;
    QTest::newRow("255 bytes") << good.first(255) << TEdidVerdict::WrongLength;
    QTest::newRow("258 bytes") << good + QByteArray(2, 0) << TEdidVerdict::WrongLength;
    QTest::newRow("empty") << QByteArray() << TEdidVerdict::WrongLength;

    // Base block still sums right on its own; only the whole-record sum is off.
    QByteArray extensionOff = good;
    // Changing an extension byte leaves the base block's own sum intact, so only a sum over all
    // 256 bytes catches it.
    extensionOff[200] = char(uint8_t(extensionOff[200]) + 1);
    QTest::newRow("base block right, record sum wrong")
        << extensionOff << TEdidVerdict::WrongChecksum;

    // Two compensating changes: sum fine, header broken.
    QByteArray header = good;
    // Byte 0 of the fixed header is 0x00. Raising it to 0x01 while lowering byte 20 by 1 leaves
    // the total sum unchanged.
    header[0] = char(0x01);
    header[20] = char(uint8_t(header[20]) - 1);
    QTest::newRow("header wrong, sum right") << header << TEdidVerdict::WrongHeader;

    // Both wrong: the sum is tested first.
    QByteArray both = good;
    // Without the compensating change both tests fail, and the verdict reports the checksum.
    both[0] = char(0x01);
    QTest::newRow("sum tested before header") << both << TEdidVerdict::WrongChecksum;

    // Blocks individually wrong but compensating: the record rule only sums the whole.
    QByteArray compensating = good;
    compensating[10] = char(uint8_t(compensating[10]) + 1);
    compensating[140] = char(uint8_t(compensating[140]) - 1);
    // The checksum is one sum over all 256 bytes, not one per block, so +1 at byte 10 and -1 at
    // byte 140 cancel out.
    QTest::newRow("blocks off, whole sums to 0") << compensating << TEdidVerdict::Accepted;
}

void TestEdidRecordFile::verdicts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TEdidVerdict, verdict);
    QCOMPARE(TestEdidRecord(bytes), verdict);
}

void TestEdidRecordFile::recordOfDropsTheStrayByte()
{
    const QByteArray good = EdidFixtures::synthetic(0x22);
    // EdidRecordOf trims the tolerated 257th byte and gives an empty array for anything that is
    // not a record.
    QCOMPARE(EdidRecordOf(good + char(0x0A)), good);
    QVERIFY(EdidRecordOf(good.first(128)).isEmpty());
}

void TestEdidRecordFile::saveName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The rule is that .bin is appended unless the file name already ends in .bin in any case. A
    // .bin in a folder name, or "bin" without a dot, does not count.
    QTest::newRow("no extension") << "/tmp/x/edid"
                                  << "/tmp/x/edid.bin";
    QTest::newRow("other extension") << "/tmp/x/edid.txt"
                                     << "/tmp/x/edid.txt.bin";
    QTest::newRow("upper case kept") << "/tmp/x/EDID.BIN"
                                     << "/tmp/x/EDID.BIN";
    QTest::newRow("mixed case kept") << "/tmp/x/edid.BIN"
                                     << "/tmp/x/edid.BIN";
    QTest::newRow("bin in the folder only") << "/tmp/a.bin/edid"
                                            << "/tmp/a.bin/edid.bin";
    QTest::newRow("bin without dot") << "/tmp/x/edidbin"
                                     << "/tmp/x/edidbin.bin";
}

void TestEdidRecordFile::saveName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(EdidSaveName(chosen), written);
}

void TestEdidRecordFile::writeIsExactly256Bytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("e.bin");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x')); // a longer file is replaced, not overwritten in part
    old.close();

    const QByteArray record = EdidFixtures::synthetic(0x33);
    const TEdidFileResult r = WriteEdidFile(path, record);
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must equal the record exactly, with none of the 1000 old bytes left after it.
    QCOMPARE(f.readAll(), record);
}

void TestEdidRecordFile::writeRefusesAnythingButARecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("e.bin");
    // 257 bytes are refused on write even though reading tolerates them, and no file is created.
    const TEdidFileResult r = WriteEdidFile(path, EdidFixtures::synthetic() + char(0));
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(path));
}

void TestEdidRecordFile::failedWriteIsReportedAndKeepsTheOldFile()
{
    // A file-size limit makes the write fail part-way, as a full disk would; this works
    // whatever the user, unlike read-only folders (root ignores those).
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.bin");
    const QByteArray before = EdidFixtures::synthetic(0x44);
    QVERIFY(WriteEdidFile(path, before).ok);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that going over the limit makes the write call fail instead of ending
    // the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100 bytes is less than the 256 the record needs, so the write stops part-way.
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TEdidFileResult r = WriteEdidFile(path, EdidFixtures::synthetic(0x55));
    // The limit and the handler are restored before any check, so a failing QVERIFY cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Unable to write to ") + path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old record must survive intact, and the folder must hold no other file afterwards.
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.bin"});
}

void TestEdidRecordFile::writeIntoMissingFolderIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/e.bin");
    const TEdidFileResult r = WriteEdidFile(path, EdidFixtures::synthetic());
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Unable to write to ") + path);
}

void TestEdidRecordFile::readStopsAtWhatCanBeARecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A valid record followed by 1 MiB of zeros.
    f.write(EdidFixtures::synthetic() + QByteArray(1 << 20, 0));
    f.close();
    const TEdidFileResult r = ReadEdidFile(path);
    QVERIFY(r.ok);
    // Reading stops at one byte past the tolerated size, so the oversized file is judged
    // WrongLength rather than loaded whole.
    QVERIFY(r.bytes.size() <= kEdidFileSizeTolerated + 1);
    QCOMPARE(TestEdidRecord(r.bytes), TEdidVerdict::WrongLength);

    // A file that does not exist is reported as not ok.
    QVERIFY(!ReadEdidFile(dir.filePath("none.bin")).ok);
}

QTEST_GUILESS_MAIN(TestEdidRecordFile)
#include "tst_edidrecord.moc"
