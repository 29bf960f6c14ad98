// The summary beside the grid, checked on real displays' EDIDs against what their reports say.
#include "ediddecode.h"
#include "edidfixtures.h"

#include <QTest>

class TestEdidDecode : public QObject {
    Q_OBJECT
private slots:
    void realRecords_data();
    void realRecords();
    void everyFixtureDecodes();
    void audioFormats();
    void cannotDecode_data();
    void cannotDecode();
    void truncatedOrHostileBlocksAreSafe();
    void interlacedTiming();
};

// Each row pairs a fixture file with what its report states: PNP ID, product code, name, serial,
// the preferred timing as EdidTimingText prints it, and the CTA and audio flags. An empty name or
// serial means the summary must leave that field empty, as for the zero-serial Sharp record and
// the nameless CSOT record.
void TestEdidDecode::realRecords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pnp");
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<bool>("cta");
    QTest::addColumn<bool>("basicAudio");
    QTest::addColumn<bool>("audioBlock");

    QTest::newRow("panasonic") << "panasonic-meia0a6.bin"
                               << "MEI" << 0xA0A6 << "Panasonic-TV"
                               << "16843009"
                               << "1920x1080 @ 50.000 Hz" << true << true << true;
    QTest::newRow("vizio, reduced blanking") << "vizio-viz0050.bin"
                                             << "VIZ" << 0x0050 << "VO370M"
                                             << "UKEBAL0700079"
                                             << "1920x1080 @ 59.934 Hz" << true << true << true;
    QTest::newRow("sharp, zero serial") << "sharp-shp1022.bin"
                                        << "SHP" << 0x1022 << "SHARP HDMI"
                                        << ""
                                        << "1920x1080 @ 50.000 Hz" << true << true << true;
    QTest::newRow("dell, no audio") << "dell-del2009.bin"
                                    << "DEL" << 0x2009 << "E2219HN"
                                    << "0TYT87AD01XB"
                                    << "1920x1080 @ 60.000 Hz" << true << false << false;
    QTest::newRow("philips") << "philips-phl0000.bin"
                             << "PHL" << 0x0000 << "Philips FTV"
                             << "16843009"
                             << "1920x1080 @ 50.000 Hz" << true << true << true;
    QTest::newRow("lg") << "lg-gsm0001.bin"
                        << "GSM" << 0x0001 << "LG TV"
                        << "16843009"
                        << "1920x1080 @ 60.000 Hz" << true << true << true;
    QTest::newRow("acer") << "acer-acr0000.bin"
                          << "ACR" << 0x0000 << "ED270R"
                          << "TJMEE0013W01"
                          << "1920x1080 @ 60.000 Hz" << true << true << true;
    QTest::newRow("samsung 4k") << "samsung-sam0c01.bin"
                                << "SAM" << 0x0C01 << "SAMSUNG"
                                << "16778753"
                                << "3840x2160 @ 60.000 Hz" << true << true << true;
    QTest::newRow("sony 1360x768") << "sony-sny02a2.bin"
                                   << "SNY" << 0x02A2 << "SONY TV"
                                   << "16843009"
                                   << "1360x768 @ 60.015 Hz" << true << true << true;
    QTest::newRow("benq projector") << "benq-bnq4002.bin"
                                    << "BNQ" << 0x4002 << "BenQ PJ"
                                    << "2011"
                                    << "1280x720 @ 60.000 Hz" << true << true << true;
    // Rows with cta false are records with no CTA extension, so both audio flags must be false as
    // well.
    QTest::newRow("benq, base block only") << "benq-bnq7685.bin"
                                           << "BNQ" << 0x7685 << "BenQ FP937s"
                                           << "261"
                                           << "1280x1024 @ 60.020 Hz" << false << false << false;
    QTest::newRow("samsung, base block only") << "samsung-sam00e5.bin"
                                              << "SAM" << 0x00E5 << "SyncMaster"
                                              << "H4JX800430"
                                              << "1280x1024 @ 60.020 Hz" << false << false << false;
    // Two extension blocks make this a 384-byte record; it decodes here although the tab refuses
    // to open it.
    QTest::newRow("csot, two extensions, no name")
        << "csot-cso1600.bin"
        << "CSO" << 0x1600 << ""
        << ""
        << "2560x1600 @ 60.008 Hz" << true << false << false;
}

void TestEdidDecode::realRecords()
{
    QFETCH(QString, file);
    QFETCH(QString, pnp);
    QFETCH(int, product);
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QFETCH(QString, timing);
    QFETCH(bool, cta);
    QFETCH(bool, basicAudio);
    QFETCH(bool, audioBlock);

    // An empty array means the fixture could not be read, and this stops the row here rather than
    // at the decode checks below.
    const QByteArray bytes = EdidFixtures::real(file);
    QVERIFY(!bytes.isEmpty());
    const TEdidSummary s = DecodeEdid(bytes);
    QVERIFY(s.decoded);
    QVERIFY(s.baseChecksumOk);
    QCOMPARE(s.manufacturer, pnp);
    QCOMPARE(int(s.productCode), product);
    QCOMPARE(s.productName, name);
    QCOMPARE(s.serial, serial);
    QVERIFY(s.hasPreferredTiming);
    // The timing is compared through EdidTimingText, so the refresh rate rounded to three decimals
    // is part of what is pinned, for example 59.934 Hz for the Vizio's reduced-blanking mode.
    QCOMPARE(EdidTimingText(s.preferred), timing);
    QCOMPARE(s.hasCtaExtension, cta);
    QCOMPARE(s.basicAudio, basicAudio);
    QCOMPARE(s.audioDataBlock, audioBlock);

    const QString text = EdidSummaryText(s);
    QVERIFY(text.contains(pnp));
    QVERIFY(text.contains(timing));
    // A nameless record has no name to find, and an empty string would match any text.
    if (!name.isEmpty())
        QVERIFY(text.contains(name));
}

void TestEdidDecode::everyFixtureDecodes()
{
    const QStringList names = EdidFixtures::realNames();
    // The count is pinned to the thirteen rows of realRecords_data, so adding a fixture makes this
    // fail until the number is changed.
    QCOMPARE(names.size(), 13);
    for (const QString &n : names)
        QVERIFY2(DecodeEdid(EdidFixtures::real(n)).decoded, qPrintable(n));
}

void TestEdidDecode::audioFormats()
{
    const TEdidSummary lg = DecodeEdid(EdidFixtures::real("lg-gsm0001.bin"));
    // The order follows the record's short audio descriptors: index 0 is DTS with 6 channels and
    // index 2 is LPCM with 2, while index 1 is not checked.
    QCOMPARE(lg.audioFormats.size(), 3);
    QCOMPARE(lg.audioFormats[0].code, 7); // DTS
    QCOMPARE(lg.audioFormats[0].maxChannels, 6);
    QCOMPARE(lg.audioFormats[2].code, 1); // LPCM
    QCOMPARE(lg.audioFormats[2].maxChannels, 2);
    QVERIFY(EdidSummaryText(lg).contains("DTS 6ch"));

    const TEdidSummary dell = DecodeEdid(EdidFixtures::real("dell-del2009.bin"));
    // Dell has a CTA extension without audio and BenQ has no extension at all, and the summary
    // must word these two cases differently.
    QVERIFY(EdidSummaryText(dell).contains("Audio: none declared"));
    const TEdidSummary benq = DecodeEdid(EdidFixtures::real("benq-bnq7685.bin"));
    QVERIFY(EdidSummaryText(benq).contains("Audio: no CTA extension"));
}

void TestEdidDecode::cannotDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray real = EdidFixtures::real("dell-del2009.bin");
    QTest::newRow("empty") << QByteArray();
    // One byte short of a base block.
    QTest::newRow("127 bytes") << real.first(127);
    QByteArray noHeader = real;
    // Byte 1 belongs to the fixed header, so zeroing it leaves a full-length record without a
    // valid header.
    noHeader[1] = 0;
    QTest::newRow("no header") << noHeader;
    // The right length, but no header at all.
    QTest::newRow("text") << QByteArray(256, 'A');
}

void TestEdidDecode::cannotDecode()
{
    QFETCH(QByteArray, bytes);
    const TEdidSummary s = DecodeEdid(bytes);
    QVERIFY(!s.decoded);
    // Even an undecodable record gets a summary text, and it begins with this phrase.
    QVERIFY(EdidSummaryText(s).startsWith("Cannot decode"));
}

void TestEdidDecode::truncatedOrHostileBlocksAreSafe()
{
    QByteArray b = EdidFixtures::real("lg-gsm0001.bin");
    // Extension count promising blocks that are not there.
    b[126] = char(0xFF);
    // Byte 126 is the extension count: 255 promised blocks against the one present must not lead
    // the decoder past the end of the array.
    QVERIFY(DecodeEdid(b).decoded);
    // Cutting the record to 200 bytes ends the single extension block part-way.
    QVERIFY(DecodeEdid(b.first(200)).decoded);

    // A data block collection whose lengths run past the block.
    QByteArray cta = EdidFixtures::real("lg-gsm0001.bin");
    // Byte 2 of a CTA extension says where its data block collection ends. 0x7F stretches the
    // collection to the last byte, so only the block lengths can stop the walk.
    cta[128 + 2] = char(0x7F);
    for (int i = 128 + 4; i < 256; ++i)
        cta[i] = char(0x3F); // audio data blocks of 31 bytes, one after the other
    const TEdidSummary s = DecodeEdid(cta);
    QVERIFY(s.decoded);
    QVERIFY(s.audioDataBlock);
    // Each short audio descriptor takes 3 bytes, so a 128-byte block cannot hold 128 / 3 of them,
    // and reaching that count would mean reading past the block.
    QVERIFY(s.audioFormats.size() < 128 / 3);
}

void TestEdidDecode::interlacedTiming()
{
    // 1920x1080i @ 60: 74.25 MHz, 2200 x 1125 total, fields of 540 lines.
    QByteArray b = EdidFixtures::real("dell-del2009.bin");
    // The descriptor is written into the first detailed timing slot at offset 54, which the
    // decoder reports as the preferred timing. Only the timing fields are checked afterwards.
    const uint8_t dtd[18] = {0x01, 0x1D, 0x80, 0x18, 0x71, 0x1C, 0x16, 0x20, 0x58,
                             0x2C, 0x25, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x9E};
    for (int i = 0; i < 18; ++i)
        b[54 + i] = char(dtd[i]);
    const TEdidSummary s = DecodeEdid(b);
    QVERIFY(s.preferred.interlaced);
    QCOMPARE(s.preferred.width, 1920);
    // The height comes out as 1080 although the fields are 540 lines, so the decoder doubles the
    // field height for interlaced timings.
    QCOMPARE(s.preferred.height, 1080);
    QCOMPARE(EdidTimingText(s.preferred), QStringLiteral("1920x1080i @ 60.000 Hz"));
}

QTEST_GUILESS_MAIN(TestEdidDecode)
#include "tst_ediddecode.moc"
