// The log's words for frames, replies, blocks and failed waits, and the log's bound and filter.
#include "exchangelog.h"
#include "exchangetext.h"

#include <QTest>

using TDirection = TLinkExchange::TDirection;

namespace {
TLinkExchange Exchange(TDirection direction, const char *hex, int attempt = 1, int block = 0)
{
    return {direction, QByteArray::fromHex(hex), attempt, block};
}

QByteArray BlockPacket(uint8_t command, int dataBytes)
{
    QByteArray packet(270, '\0');
    packet[0] = char(0xA5);
    packet[1] = char(0x5B);
    packet[2] = char(command);
    packet[6] = char(dataBytes & 0xFF);
    packet[7] = char(dataBytes >> 8);
    return packet;
}
} // namespace

class TestExchangeText : public QObject {
    Q_OBJECT
private slots:
    void meaningInWords_data();
    void meaningInWords();
    void blocksAreNumbered();
    void logKeepsTheNewestWithinItsBound();
    void filterIgnoresLetterCase();
};

void TestExchangeText::meaningInWords_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<bool>("failure");
    const auto row = [](const char *name, TDirection d, const char *hex, int attempt,
                        const char *meaning, bool failure) {
        QTest::newRow(name) << int(d) << QByteArray(hex) << attempt << QString(meaning) << failure;
    };
    row("route", TDirection::Sent, "a55b020303000500000000 00f3", 1, "route input 3 to output 5",
        false);
    row("route again", TDirection::Sent, "a55b0203030005000000 0000f3", 2,
        "route input 3 to output 5, attempt 2", false);
    row("route refused", TDirection::Received, "a55b0203ff0000000000 0000fc", 1, "reply: refused",
        true);
    row("route done", TDirection::Received, "a55b020300000000000000 00fb", 1, "reply: done", false);
    row("read route", TDirection::Sent, "a55b020102000000000000 00fb", 1, "read route of output 2",
        false);
    row("routed", TDirection::Received, "a55b020102000600000000 00f5", 1,
        "reply: Output2 from input 6", false);
    row("output connected", TDirection::Received, "a55b010502000000000000 00f8", 1,
        "reply: Output2 connected", false);
    row("input absent", TDirection::Received, "a55b01040300ff0000000000f9", 1,
        "reply: Input3 not connected", false);
    row("power query", TDirection::Sent, "a55b1001fe0000002dd2d32e f1", 1, "query power", false);
    row("power on", TDirection::Received, "a55b1001fe00ff0000000000 f2", 1, "reply: power on",
        false);
    row("bad checksum", TDirection::Received, "a55b1001fe00ff000000000000", 1,
        "reply: power on (invalid frame)", true);
    row("set keys", TDirection::Sent, "a55b010ff000000000000000 00", 1, "lock panel keys", false);
    row("time-out", TDirection::TimedOut, "", 2, "time-out, attempt 2", true);
    row("fault", TDirection::Fault, "", 1, "link failed, attempt 1", true);
}

void TestExchangeText::meaningInWords()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, hex);
    QFETCH(int, attempt);
    QFETCH(QString, meaning);
    QFETCH(bool, failure);
    const TLinkExchange e =
        Exchange(TDirection(direction), hex.replace(' ', "").constData(), attempt);
    QCOMPARE(ExchangeText::Meaning(e), meaning);
    QCOMPARE(ExchangeText::IsFailure(e), failure);
}

void TestExchangeText::blocksAreNumbered()
{
    TLinkExchange edid{TDirection::Received, BlockPacket(0x03, 256), 1, 3};
    QCOMPARE(ExchangeText::Meaning(edid), QStringLiteral("EDID block 3 of 256 bytes"));
    TLinkExchange firmware{TDirection::Sent, BlockPacket(0x80, 200), 2, 7};
    QCOMPARE(ExchangeText::Meaning(firmware),
             QStringLiteral("firmware block 7 of 200 bytes, attempt 2"));
    TLinkExchange ask = Exchange(TDirection::Sent, "a55b0305aa0000000000000000", 1, 4);
    QCOMPARE(ExchangeText::Meaning(ask), QStringLiteral("ask for EDID block 4"));
    QCOMPARE(ExchangeText::Hex(QByteArray::fromHex("a55b0a")), QStringLiteral("A5 5B 0A"));
}

void TestExchangeText::logKeepsTheNewestWithinItsBound()
{
    TExchangeLog log;
    const QDateTime start(QDate(2024, 3, 7), QTime(9, 5));
    for (int i = 0; i < TExchangeLog::kCapacity + 10; ++i)
        log.Add(Exchange(TDirection::TimedOut, "", i + 1), start.addMSecs(i).toMSecsSinceEpoch());
    QCOMPARE(int(log.Entries().size()), TExchangeLog::kCapacity);
    QCOMPARE(log.Entries().front().meaning, QStringLiteral("time-out, attempt 11"));
    QCOMPARE(log.Entries().front().Line(),
             QStringLiteral("2024-03-07 09:05:00.010 time-out time-out, attempt 11"));
}

void TestExchangeText::filterIgnoresLetterCase()
{
    TExchangeLog log;
    const qint64 when = QDateTime::currentMSecsSinceEpoch();
    log.Add(Exchange(TDirection::Sent, "a55b020303000500000000 00f3"), when);
    log.Add(Exchange(TDirection::Received, "a55b010502000000000000 00f8"), when);
    QCOMPARE(log.Lines(QStringLiteral("OUTPUT2")).size(), 1);
    QCOMPARE(log.Lines(QStringLiteral("02 03 03")).size(), 1);
    QCOMPARE(log.Lines().size(), 2);
}

QTEST_MAIN(TestExchangeText)
#include "tst_exchangetext.moc"
