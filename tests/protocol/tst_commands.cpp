// Frame layout, checksums, the reply rule and the command set, pinned as literal bytes.
#include "commands.h"

#include <QTest>

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void workedFrames_data();
    void workedFrames();
    void sumChecksumOfText();
    void replyValidity_data();
    void replyValidity();
    void wordsAreLittleEndian();
    void makeWord16PacksHighThenLow();
};

// Builds expected frame bytes from hex text.
static QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Rows with 13 bytes pin the checksum too. Rows with 12 bytes leave the checksum to the modulo-256
// check in workedFrames.
void TestCommands::workedFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    auto row = [](const char *name, const TCommandFrame &f, const char *bytes) {
        QTest::newRow(name) << f.toByteArray() << hex(bytes);
    };
    row("route 1 to 1", Cmd::Route(1, 1), "a55b02030100010000000000f9");
    // A5 + 5B = 0x100 and 01 + 01 + FE = 0x100, so the body already sums to zero modulo 256 and
    // the checksum byte is 00.
    row("device type sums to zero", Cmd::DeviceType(), "a55b0101fe0000000000000000");
    row("power query", Cmd::PowerState(), "a55b1001fe0000002dd2d32ef1");
    row("power on", Cmd::SetPower(true), "a55b10020f0000002dd2d32e");
    row("route 3 to 5", Cmd::Route(3, 5), "a55b02030300050000000000");
    row("read route 4", Cmd::ReadRoute(4), "a55b02010400000000000000");
    row("edid download all", Cmd::DownloadEdidAll(), "a55b0306fef0000000000000");
    row("edid user2 memory", Cmd::DownloadEdidUser(2), "a55b030700f2000000000000");
    row("edid mode 6 on input 4", Cmd::EdidModeInput(Cmd::EdidModeWord(6), 4),
        "a55b030206f0040000000000");
    row("reboot", Cmd::Reboot(), "a55b80020f00000000000000");
    row("alive check", Cmd::AliveCheck(), "a55b01010000000000000000");
}

void TestCommands::workedFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Rows without a checksum byte pin bytes 0..11; every frame must sum to 0 modulo 256.
    QCOMPARE(frame.left(expected.size()), expected);
    // Summing as unsigned bytes keeps header bytes such as A5 from counting as negative chars.
    int sum = 0;
    for (char b : frame)
        sum += uint8_t(b);
    QCOMPARE(sum % 256, 0);
}

void TestCommands::sumChecksumOfText()
{
    // 0x61 + 0x62 + 0x63 = 0x126. Its low byte is 0x26, and 0x26 + 0xDA = 0x100, so the checksum
    // is the byte that brings the sum to zero modulo 256. Empty text gives 0.
    QCOMPARE(SumChecksum(QByteArray("abc")), uint8_t(0xDA));
    QCOMPARE(SumChecksum(QByteArray()), uint8_t(0x00));
}

void TestCommands::replyValidity_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("answersRequest");
    // Built with the same command bytes and words as Cmd::Route(1, 1), so left unchanged it is an
    // exact echo of the request.
    const TCommandFrame good = MakeFrame(0x02, 0x03, 0x0001, 0x0001);
    // Each row copies the good frame and changes one thing. Every change except the bad-checksum
    // row recomputes byte 12, so only the rule the row targets is broken.
    auto mutate = [&](auto change) {
        TCommandFrame f = good;
        change(f);
        return f.toByteArray();
    };
    QTest::newRow("echo") << good.toByteArray() << true << true;
    QTest::newRow("bad checksum") << mutate([](TCommandFrame &f) { f[12] ^= 1; }) << false << true;
    QTest::newRow("refused 0xFF") << mutate([](TCommandFrame &f) {
        f[4] = 0xFF;
        f[12] = FrameChecksum(f);
    }) << false << true;
    QTest::newRow("answer to another command") << mutate([](TCommandFrame &f) {
        f[3] = 0x01;
        f[12] = FrameChecksum(f);
    }) << false << false;
    QTest::newRow("wrong header") << mutate([](TCommandFrame &f) {
        f[1] = 0x5C;
        f[12] = FrameChecksum(f);
    }) << false << false;
    // Changing byte 6 keeps the frame valid: the reply rule does not compare that parameter byte
    // with the request.
    QTest::newRow("other parameters still answer") << mutate([](TCommandFrame &f) {
        f[6] = 0x07;
        f[12] = FrameChecksum(f);
    }) << true << true;
}

void TestCommands::replyValidity()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(bool, answersRequest);
    const TCommandFrame request = Cmd::Route(1, 1);
    // The frame is read from exactly kFrameSize bytes of the row's data.
    const TCommandFrame f =
        TCommandFrame::fromBytes(reinterpret_cast<const uint8_t *>(reply.constData()), kFrameSize);
    QCOMPARE(IsValidReply(f, request), valid);
    // During a block exchange a refused status is still a frame that answers: "send it again".
    QCOMPARE(IsReplyTo(f, request), answersRequest);
}

// Parameter word n occupies bytes 2 + 2n and 3 + 2n, low byte first: word 1 lands in bytes 4 and
// 5, word 4 in bytes 10 and 11.
void TestCommands::wordsAreLittleEndian()
{
    TCommandFrame f;
    InitFrame(f);
    f.setParam(1, 0xF0FE);
    f.setParam(4, 0x2ED3);
    QCOMPARE(f[4], uint8_t(0xFE));
    QCOMPARE(f[5], uint8_t(0xF0));
    QCOMPARE(f[10], uint8_t(0xD3));
    QCOMPARE(f[11], uint8_t(0x2E));
    QCOMPARE(f.param(1), uint16_t(0xF0FE));
}

void TestCommands::makeWord16PacksHighThenLow()
{
    // Only the low 8 bits of each argument are kept: 0x1FF gives high byte FF and 0x302 gives low
    // byte 02, so the result is 0xFF02.
    QCOMPARE(MakeWord16(0x20, 0x01), uint16_t(0x2001));
    QCOMPARE(MakeWord16(0x1FF, 0x302), uint16_t(0xFF02));
    QCOMPARE(LowByte(0xABCD), uint8_t(0xCD));
    QCOMPARE(HighByte(0xABCD), uint8_t(0xAB));
}

QTEST_APPLESS_MAIN(TestCommands)
#include "tst_commands.moc"
