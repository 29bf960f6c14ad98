// Search answers and configuration records as they come off the network, and the controller's
// datagram handler that files them.
#include "comcontrol.h"
#include "foundmodules.h"
#include "lanrecords.h"
#include "lantestaccess.h"
#include "notifications.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Source address used as the module side in the handler tests; the tests assume it differs from
// this computer's own address.
const QString kForeign = QStringLiteral("10.77.0.2");

// One search answer record with a recognisable MAC.
QByteArray Answer(uint8_t macLast, const QByteArray &name = "Hall", uint8_t dhcp = 0)
{
    // The fixed part is 22 bytes. The texts test reads it back in order as MAC, IP, gateway, mask,
    // 0x1F90 = 8080 and 0x0102 = 258. The name field and one DHCP byte follow, so 22 +
    // kModuleNameSize + 1 must equal kModuleAnswerSize.
    QByteArray r = QByteArray::fromHex("001A2B3C4D00"
                                       "C0A80064"
                                       "C0A80001"
                                       "FFFFFF00"
                                       "1F90"
                                       "0102");
    // Only the last MAC byte varies, so records from different calls differ in MAC unless the
    // caller also changes byte 3 or 4.
    r[5] = char(macLast);
    // A longer name is cut to the field size. A shorter one is padded with zero bytes, so the
    // record length never depends on the name.
    QByteArray field = name.left(kModuleNameSize);
    field.append(QByteArray(kModuleNameSize - field.size(), '\0'));
    r += field;
    r += char(dhcp);
    return r;
}

QByteArray ConfigAnswer(uint8_t status)
{
    QByteArray r(kModuleConfigSize, '\0');
    r.replace(ConfigAt::IP, 4, QByteArray::fromHex("0A4D0005"));
    r.replace(ConfigAt::AnswerMAC, 6, QByteArray::fromHex("001A2B3C4D5E"));
    r[ConfigAt::Status] = char(status);
    return r;
}
} // namespace

class TestLanRecords : public QObject {
    Q_OBJECT
private slots:
    void answerRecordTexts();
    void nameOf32CharactersWithoutZero();
    void nameControlCharactersAreBlanked();
    void datagramSizes_data();
    void datagramSizes();
    void repeatsAreListedOnce();
    void nameThatReadsLikeAMacHidesNothing();
    void floodOfDistinctModulesIsCapped();
    void missingModuleGivesDefaults();
    void configAnswerTakesFirstRealRecord();
    void configResult_data();
    void configResult();
    void configRequestRecord();
    void handlerDropsOwnAndStrayDatagrams();
    void handlerTracesEveryDatagram();
    void handlerSurvivesGarbage();
};

// Every field of one answer record turns into a text, in record order, with the port numbers shown
// in decimal.
void TestLanRecords::answerRecordTexts()
{
    const QByteArray r = Answer(0x5E, "Hall", 1);
    QCOMPARE(r.size(), kModuleAnswerSize);
    const QStringList texts = ModuleTexts(reinterpret_cast<const uint8_t *>(r.constData()));
    QCOMPARE(texts, (QStringList{"00-1A-2B-3C-4D-5E", "192.168.0.100", "192.168.0.1",
                                 "255.255.255.0", "8080", "258", "Hall", "1"}));
}

void TestLanRecords::nameOf32CharactersWithoutZero()
{
    const QByteArray name(kModuleNameSize, 'N');
    QByteArray r = Answer(1, name);
    // Both the name field and the byte after it are non-zero, so the whole 32-byte name has to be
    // read without running past the field.
    r[AnswerAt::DHCP] = 'X'; // the byte after the name is not a terminator either
    TFoundModules table;
    QVERIFY(table.TakeAnswer(r));
    QCOMPARE(table.Field(1, int(TModuleField::Name)), QString(name));
}

void TestLanRecords::nameControlCharactersAreBlanked()
{
    TFoundModules table;
    QVERIFY(table.TakeAnswer(Answer(1, "a]\r\n[Tag of Input - COM]\nIn1=x")));
    const QString name = table.Field(1, int(TModuleField::Name));
    QVERIFY(!name.contains('\n') && !name.contains('\r'));
    // Each CR and each LF becomes one blank, so "]\r\n[" turns into "]  [" with two blanks, and a
    // stored name cannot start a new line in a text file.
    QCOMPARE(name, QStringLiteral("a]  [Tag of Input - COM] In1=x"));
}

void TestLanRecords::datagramSizes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("macs");
    // Each row gives a datagram, whether TakeAnswer accepts it, and the MAC texts the table must
    // then list in order.
    QTest::newRow("one") << Answer(1) << true << QStringList{"00-1A-2B-3C-4D-01"};
    QTest::newRow("two back to back, in order")
        << Answer(2) + Answer(1) << true << QStringList{"00-1A-2B-3C-4D-02", "00-1A-2B-3C-4D-01"};
    // A length one byte over or one byte under a whole record rejects the entire datagram, and
    // nothing is added.
    QTest::newRow("56 bytes") << Answer(1) + 'x' << false << QStringList{};
    QTest::newRow("54 bytes") << Answer(1).left(54) << false << QStringList{};
    QTest::newRow("empty") << QByteArray() << false << QStringList{};
}

void TestLanRecords::datagramSizes()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, taken);
    QFETCH(QStringList, macs);
    TFoundModules table;
    QCOMPARE(table.TakeAnswer(datagram), taken);
    QCOMPARE(table.Count(), int(macs.size()));
    // Field takes 1-based module numbers, assigned in the order the records arrived.
    for (int n = 1; n <= table.Count(); ++n)
        QCOMPARE(table.Field(n, int(TModuleField::MAC)), macs[n - 1]);
}

void TestLanRecords::repeatsAreListedOnce()
{
    TFoundModules table;
    // The same MAC twice in one datagram is still accepted, but it is listed only once.
    QVERIFY(table.TakeAnswer(Answer(1) + Answer(1)));
    QCOMPARE(table.Count(), 1);
    // A repeat is still an answer: it ends the attempt like a new module would.
    QVERIFY(table.TakeAnswer(Answer(1, "Renamed")));
    QCOMPARE(table.Count(), 1);
    // The first name stays; a later record with a known MAC does not overwrite the stored entry.
    QCOMPARE(table.Field(1, int(TModuleField::Name)), QStringLiteral("Hall"));
}

void TestLanRecords::nameThatReadsLikeAMacHidesNothing()
{
    TFoundModules table;
    // Duplicates are found by the MAC itself, so a name whose text equals another module's MAC
    // text does not hide that module.
    QVERIFY(table.TakeAnswer(Answer(1, "00-1A-2B-3C-4D-02")));
    QVERIFY(table.TakeAnswer(Answer(2)));
    QCOMPARE(table.Count(), 2);
}

void TestLanRecords::floodOfDistinctModulesIsCapped()
{
    TFoundModules table;
    table.BeginSearch();
    for (int i = 0; i < kMaxModulesPerSearch + 50; ++i) {
        QByteArray r = Answer(uint8_t(i));
        // Byte 4 carries the high bits of i, so all kMaxModulesPerSearch + 50 MACs are distinct
        // and none is dropped as a repeat.
        r[4] = char(i >> 8);
        // Records past the cap are still accepted as answers, but they are not added.
        QVERIFY(table.TakeAnswer(r));
    }
    QCOMPARE(table.Count(), kMaxModulesPerSearch);
    // The next search may add its own modules again, up to the same cap.
    table.BeginSearch();
    QByteArray fresh = Answer(7);
    // Changing byte 3 gives a MAC outside the flood's range, so this record is new and not a
    // repeat.
    fresh[3] = char(0x77);
    QVERIFY(table.TakeAnswer(fresh));
    // The cap counts per search from BeginSearch, not in total, so the table can grow past
    // kMaxModulesPerSearch.
    QCOMPARE(table.Count(), kMaxModulesPerSearch + 1);
}

void TestLanRecords::missingModuleGivesDefaults()
{
    TFoundModules table;
    table.TakeAnswer(Answer(1));
    // 0, one past the count and a negative number all lie outside the table, and each gives the
    // same per-field defaults.
    for (int n : {0, 2, -1}) {
        QCOMPARE(table.Field(n, 0), QStringLiteral("00-00-00-00-00-00"));
        QCOMPARE(table.Field(n, 1), QStringLiteral("0.0.0.0"));
        QCOMPARE(table.Field(n, 4), QString());
        QCOMPARE(table.Field(n, 6), QStringLiteral("TCP Module"));
        QCOMPARE(table.Field(n, 7), QStringLiteral("0"));
    }
}

void TestLanRecords::configAnswerTakesFirstRealRecord()
{
    TModuleConfig answer{};
    // A record whose status is 0xFF is not an answer by itself, and 75 bytes are too few for one
    // record.
    QVERIFY(!TakeConfigAnswer(ConfigAnswer(0xFF), answer));
    QVERIFY(!TakeConfigAnswer(ConfigAnswer(0).left(75), answer));
    // Whole records are scanned in order: the 0xFF one is skipped and the first other one (0x30)
    // is kept, even though a record with status 0 follows it.
    QVERIFY(TakeConfigAnswer(ConfigAnswer(0xFF) + ConfigAnswer(0x30) + ConfigAnswer(0), answer));
    QCOMPARE(answer[ConfigAt::Status], uint8_t(0x30));
    QCOMPARE(ConfigIPText(answer), QStringLiteral("10.77.0.5"));
    QCOMPARE(ConfigMACText(answer), QStringLiteral("00-1A-2B-3C-4D-5E"));
}

void TestLanRecords::configResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("result");
    // Each row maps a status byte to a result number. Both rows with 0x20 set give 2, even with
    // 0x10 also set; the other non-zero statuses give 1.
    QTest::newRow("0 configured") << 0x00 << 0;
    QTest::newRow("0x30 conflict first") << 0x30 << 2;
    QTest::newRow("0x20 conflict") << 0x20 << 2;
    QTest::newRow("0x10 failure") << 0x10 << 1;
    QTest::newRow("0x01 other") << 0x01 << 1;
}

void TestLanRecords::configResult()
{
    QFETCH(int, status);
    QFETCH(int, result);
    QCOMPARE(int(ConfigResultOf(uint8_t(status))), result);
}

void TestLanRecords::configRequestRecord()
{
    TConfigRequest request;
    request.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // A tag of exactly kModuleNameSize characters fills the whole tag field with no terminator of
    // its own.
    request.tag = QString(kModuleNameSize, 'T');
    request.ip = {192, 168, 0, 100};
    request.gateway = {192, 168, 0, 1};
    request.mask = {255, 255, 255, 0};
    TModuleConfig r = BuildConfigRecord(request);
    // The first 26 bytes hold the request's MAC, IP, gateway and mask in that order, then bytes
    // the request does not set.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data()), 26).toHex().toUpper(),
             QByteArray("001A2B3C4D5E"
                        "C0A80064"
                        "C0A80001"
                        "FFFFFF00"
                        "00"
                        "000000000000"
                        "15"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data()) + ConfigAt::Tag, 33),
             QByteArray(kModuleNameSize, 'T') + '\0'); // byte 74 is the status, not a terminator

    // With autoIP set, the builder sets the DHCP byte to 1, sets the mode to 0x14 instead of 0x15,
    // and zeroes IP and mask whatever the request holds.
    request.autoIP = true;
    request.tag = QStringLiteral("Hall");
    r = BuildConfigRecord(request);
    QCOMPARE(r[ConfigAt::DHCP], uint8_t(1));
    QCOMPARE(r[ConfigAt::Mode], uint8_t(0x14));
    QCOMPARE(ConfigIPText(r), QStringLiteral("0.0.0.0"));
    QCOMPARE(ConfigMaskText(r), QStringLiteral("0.0.0.0"));
    // A short tag is followed by a zero byte, here at Tag + 4 after "Hall".
    QCOMPARE(r[ConfigAt::Tag + 4], uint8_t(0));

    // The checksum includes the 0xFF status: sum of 0..74, low 8 bits.
    TModuleConfig sent{};
    sent[0] = 0x80;
    sent[ConfigAt::Status] = 0xFF;
    // 0x80 + 0xFF = 0x17F, and its low 8 bits give 0x7F; leaving out the status byte would give
    // 0x80.
    QCOMPARE(ConfigChecksum(sent), uint8_t(0x7F));
}

void TestLanRecords::handlerDropsOwnAndStrayDatagrams()
{
    TSharedFlags flags;
    TCOMControl link(flags);
    // LocalIP may come back empty, so the own-address check below runs only when one is known.
    const QString own = TCOMControl::LocalIP();

    TLanTestAccess::Stop(link);
    link.UDPDataReceived(Answer(1), kForeign, kSearchPort);
    QCOMPARE(link.ModuleCount(), 0); // between exchanges: traced and dropped

    TLanTestAccess::Expect(link, kSearchPort);
    if (!own.isEmpty()) {
        // A datagram from this computer's own address is ignored even on the expected port.
        link.UDPDataReceived(Answer(1), own, kSearchPort);
        QCOMPARE(link.ModuleCount(), 0);
    }
    // While a search is expected, an answer from a foreign source on any other port is dropped,
    // and so is a configuration record arriving on the configuration port.
    link.UDPDataReceived(Answer(1), kForeign, 40000);
    link.UDPDataReceived(ConfigAnswer(0), kForeign, kConfigPort); // a config record during a search
    QVERIFY(!TLanTestAccess::AnswerReceived(link));
    // The dropped configuration record left the stored record at its zeroed start.
    QCOMPARE(ConfigIPText(link.ConfigRecord()), QStringLiteral("0.0.0.0"));

    link.UDPDataReceived(Answer(1), kForeign, kSearchPort);
    QVERIFY(TLanTestAccess::AnswerReceived(link));
    QCOMPARE(link.ModuleCount(), 1);

    TLanTestAccess::Expect(link, kConfigPort);
    // During a configuration exchange a 0xFF-status record does not end the wait; the 0x30 record
    // does and is stored.
    link.UDPDataReceived(ConfigAnswer(0xFF), kForeign, kConfigPort);
    QVERIFY(!TLanTestAccess::AnswerReceived(link));
    link.UDPDataReceived(ConfigAnswer(0x30), kForeign, kConfigPort);
    QVERIFY(TLanTestAccess::AnswerReceived(link));
    QCOMPARE(link.ConfigRecord()[ConfigAt::Status], uint8_t(0x30));
}

void TestLanRecords::handlerTracesEveryDatagram()
{
    TSharedFlags flags;
    TCOMControl link(flags);
    QStringList traces;
    // Only frame-trace messages are collected; the other parameters of the message signal are
    // ignored.
    connect(&link, &TCOMControl::message, this, [&](int number, int, int, const QString &text) {
        if (number == Msg::FrameTrace)
            traces << text;
    });
    TLanTestAccess::Expect(link, kSearchPort); // this computer's address is taken then
    link.UDPDataReceived(QByteArray(3, 'x'), kForeign, 30600);
    // A datagram with an empty remote address produces no trace, so only the first datagram
    // appears.
    link.UDPDataReceived(QByteArray(3, 'x'), QString(), 30600);
    QCOMPARE(traces.size(), 1);
    QCOMPARE(
        traces[0],
        QStringLiteral("Remote: [10.77.0.2] : Port[30600]\r\nLocal: [%1]\r\nNumber of bytes: 3")
            .arg(TCOMControl::LocalIP()));
}

void TestLanRecords::handlerSurvivesGarbage()
{
    TSharedFlags flags;
    TCOMControl link(flags);
    auto *random = QRandomGenerator::global();
    for (quint16 port : {kSearchPort, kConfigPort}) {
        TLanTestAccess::Expect(link, port);
        for (int i = 0; i < 3000; ++i) {
            // Sizes run from 0 up to four times the largest datagram, so empty and oversized input
            // are both fed in.
            const int size = int(random->bounded(4 * kMaxDatagramSize));
            QByteArray datagram(size, Qt::Uninitialized);
            for (char &c : datagram)
                c = char(random->bounded(256));
            if (i % 3 == 0) // whole records, so the parser really runs
                datagram.truncate(datagram.size() - datagram.size() % kModuleAnswerSize);
            link.UDPDataReceived(datagram, kForeign, port);
        }
    }
    // Random records must never push the table past the per-search cap.
    QVERIFY(link.ModuleCount() <= kMaxModulesPerSearch);
}

// The tests need no windows, so the test main runs without a GUI application.
QTEST_GUILESS_MAIN(TestLanRecords)
#include "tst_lanrecords.moc"
