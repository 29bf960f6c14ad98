// The 32-byte management frame: request completion, reply validity, trace text, shown texts.
#include "ldcdframe.h"
#include "moduleinfo.h"

#include <QtTest>

namespace {
// Copies exactly kLDCDFrameSize bytes out of the frame, so the hex comparisons below see the whole
// frame and nothing past it.
QByteArray Bytes(const TLDCDFrame &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data()), kLDCDFrameSize);
}

TLDCDFrame QueryReply(uint8_t major, uint8_t minor)
{
    TLDCDFrame r = CompleteLDCDRequest(MakeLDCDQuery());
    r[LDCDAt::Param1] = major;
    r[LDCDAt::Param2] = minor;
    r[LDCDAt::DHCP] = 1;
    r[LDCDAt::IP] = 10;
    r[LDCDAt::IP + 1] = 77;
    r[LDCDAt::IP + 2] = 0;
    r[LDCDAt::IP + 3] = 5;
    r[LDCDAt::Status] = 0;
    // The checksum covers the bytes set above, so it must be computed last; any later edit makes
    // the reply invalid again.
    r[LDCDAt::Checksum] = LDCDChecksum(r);
    return r;
}
} // namespace

class TestLDCDFrame : public QObject {
    Q_OBJECT
private slots:
    void requestsArePinned();
    void replyValidity_data();
    void replyValidity();
    void traceText();
    void shownTexts();
};

// Pins every byte of both completed requests as literal hex. Each is 32 bytes: 16 header bytes, 14
// body bytes, then status FF and the checksum.
void TestLDCDFrame::requestsArePinned()
{
    QCOMPARE(Bytes(CompleteLDCDRequest(MakeLDCDReset())).toHex().toUpper(),
             QByteArray("5C219E7A03D4B8614FE2970BC63A58ED"
                        "FF000000C0A80064"
                        "000000000000"
                        "FF67"));
    QCOMPARE(Bytes(CompleteLDCDRequest(MakeLDCDQuery())).toHex().toUpper(),
             QByteArray("5C219E7A03D4B8614FE2970BC63A58ED"
                        "01"
                        "00000000000000000000000000"
                        "FF9D"));
    // Whatever the caller put in header, status and checksum is overwritten.
    TLDCDFrame dirty{};
    // Filling with 0xAA ensures that any field CompleteLDCDRequest failed to overwrite would show
    // up as AA rather than pass as a zero.
    dirty.fill(0xAA);
    const TLDCDFrame done = CompleteLDCDRequest(dirty);
    QCOMPARE(Bytes(done).left(16), QByteArray::fromHex("5C219E7A03D4B8614FE2970BC63A58ED"));
    // Requests always carry status 0xFF. The replyValidity rows show that a reply with that status
    // is refused even when its checksum is right.
    QCOMPARE(done[LDCDAt::Status], uint8_t(0xFF));
    QCOMPARE(done[LDCDAt::Checksum], LDCDChecksum(done));
}

// A byte of -1 leaves the reply untouched. fixChecksum recomputes the checksum after the change,
// so that only the rule the row aims at can fail.
void TestLDCDFrame::replyValidity_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("fixChecksum");
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << -1 << 0 << false << true;
    QTest::newRow("wrong header, right checksum") << 3 << 0x00 << true << false;
    QTest::newRow("status 0xFF, right checksum") << int(LDCDAt::Status) << 0xFF << true << false;
    QTest::newRow("wrong checksum") << int(LDCDAt::Checksum) << 0x00 << false << false;
    // Byte 26 is changed and the checksum is repaired, and the reply must still pass: validity
    // must not depend on that byte.
    QTest::newRow("reserved bytes are not read") << 26 << 0x42 << true << true;
}

void TestLDCDFrame::replyValidity()
{
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(bool, fixChecksum);
    QFETCH(bool, valid);
    // The reply is checked against this request, which is how a changed header byte (row "wrong
    // header") is caught.
    const TLDCDFrame request = CompleteLDCDRequest(MakeLDCDQuery());
    TLDCDFrame reply = QueryReply(2, 10);
    if (byte >= 0)
        reply[size_t(byte)] = uint8_t(value);
    if (fixChecksum)
        reply[LDCDAt::Checksum] = LDCDChecksum(reply);
    QCOMPARE(IsValidLDCDReply(reply, request), valid);
}

// The trace text is pinned character for character, including the label spellings, the trailing
// space after the last header byte, the \r\n line breaks and the closing row of slashes.
void TestLDCDFrame::traceText()
{
    const TLDCDFrame f = CompleteLDCDRequest(MakeLDCDReset());
    QCOMPARE(LDCDTraceText(QStringLiteral("send LDCD:   "), f),
             QStringLiteral("send LDCD:   \r\n"
                            "header:5C 21 9E 7A 03 D4 B8 61 4F E2 97 0B C6 3A 58 ED \r\n"
                            "command:FF\r\n"
                            "param1:00; param2:00\r\n"
                            "DHCP:00\r\n"
                            "IPAddr:C0 A8 00 64\r\n"
                            "ReveiveOK:FF\r\n"
                            "CheckSum:67\r\n"
                            "///////////////////////////////////////"));
}

// Param1 and Param2 are shown in decimal joined by a dot (2 and 10 give "Ver2.10"). DHCP 1 reads
// as Auto and 0 as Static. The four IP bytes are shown in dotted decimal.
void TestLDCDFrame::shownTexts()
{
    const TLDCDFrame r = QueryReply(2, 10);
    QCOMPARE(ModuleVersionText(r), QStringLiteral("Version: Ver2.10"));
    QCOMPARE(ModuleDHCPText(r), QStringLiteral("DHCP: Auto IP"));
    QCOMPARE(ModuleIPText(r), QStringLiteral("IP Address: 10.77.0.5"));
    TLDCDFrame s = r;
    s[LDCDAt::DHCP] = 0;
    QCOMPARE(ModuleDHCPText(s), QStringLiteral("DHCP: Static IP"));
}

QTEST_GUILESS_MAIN(TestLDCDFrame)
#include "tst_ldcdframe.moc"
