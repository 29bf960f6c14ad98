// The log's words for frames, replies, blocks, failed waits and the link's own lines, and the
// log's bound (in exchanges) and filter (every spelling of a port).
#include "exchangelog.h"
#include "exchangetext.h"

#include <QTest>

using TDirection = TLinkExchange::TDirection;

namespace {
// Time-out and fault rows carry no bytes of their own. The request hex gives them the frame they
// waited on, and attempts gives the "of N" count.
TLinkExchange Exchange(TDirection direction, const char *hex, int attempt = 1, int block = 0,
                       int attempts = 5, const char *request = "")
{
    return {direction, QByteArray::fromHex(hex),    attempt, block,
            attempts,  QByteArray::fromHex(request)};
}

// The space inside the hex is skipped by QByteArray::fromHex, which ignores non-hex characters.
// meaningInWords also strips spaces before converting.
const char *const kRouteFrame = "a55b020303000500000000 00f3";

// A zero-filled 270-byte packet with the header, the command at byte 2, and the data length
// little-endian in bytes 6 and 7. For example, 256 is stored as 0x00, 0x01.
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
    void linkLines_data();
    void linkLines();
    void logBoundCountsExchanges();
    void filterMatchesEverySpelling_data();
    void filterMatchesEverySpelling();
    void filterRunsOverTheLog();
};

void TestExchangeText::meaningInWords_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<bool>("failure");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QByteArray>("request");
    // attempts defaults to 5 and request to none, which fits rows that describe a frame or reply
    // on its own.
    const auto row = [](const char *name, TDirection d, const char *hex, int attempt,
                        const char *meaning, bool failure, int attempts = 5,
                        const char *request = "") {
        QTest::newRow(name) << int(d) << QByteArray(hex) << attempt << QString(meaning) << failure
                            << attempts << QByteArray(request);
    };
    row("route", TDirection::Sent, kRouteFrame, 1, "Route input 3 → output 5", false);
    // For a sent frame the attempt appears only from the second try on. Time-out and fault rows
    // name the attempt even when it is the first.
    row("route again", TDirection::Sent, kRouteFrame, 2, "Route input 3 → output 5, attempt 2 of 5",
        false);
    row("route refused", TDirection::Received, "a55b0203ff0000000000 0000fc", 1, "Reply: refused",
        true);
    row("route done", TDirection::Received, "a55b020300000000000000 00fb", 1, "Reply: done", false);
    row("read route", TDirection::Sent, "a55b020102000000000000 00fb", 1, "Read route of output 2",
        false);
    row("routed", TDirection::Received, "a55b020102000600000000 00f5", 1,
        "Reply: output 2 from input 6", false);
    row("output connected", TDirection::Received, "a55b010502000000000000 00f8", 1,
        "Reply: output 2 connected", false);
    row("input absent", TDirection::Received, "a55b01040300ff0000000000f9", 1,
        "Reply: input 3 not connected", false);
    row("input query", TDirection::Sent, "a55b010408000000000000 00f4", 1,
        "Query input 8 connection", false);
    row("power query", TDirection::Sent, "a55b1001fe0000002dd2d32e f1", 1, "Query power", false);
    row("power on", TDirection::Received, "a55b1001fe00ff0000000000 f2", 1, "Reply: power on",
        false);
    // The meaning is still read from the bytes, but a bad checksum adds "(invalid frame)" and
    // marks the entry as a failure.
    row("bad checksum", TDirection::Received, "a55b1001fe00ff000000000000", 1,
        "Reply: power on (invalid frame)", true);
    row("set keys", TDirection::Sent, "a55b010ff000000000000000 00", 1, "Lock panel keys", false);
    // A wait that ended without a reply names the frame it waited on and its attempt.
    row("route unanswered", TDirection::TimedOut, "", 2,
        "Route input 3 → output 5: no answer, attempt 2 of 5", true, 5, kRouteFrame);
    row("background read unanswered", TDirection::TimedOut, "", 1,
        "Read route of output 2: no answer, attempt 1 of 1", true, 1,
        "a55b020102000000000000 00fb");
    row("link failed", TDirection::Fault, "", 1, "Query power: link failed, attempt 1 of 5", true,
        5, "a55b1001fe0000002dd2d32e f1");
    // With no request bytes, a time-out has no frame to name and falls back to the bare wording.
    row("time-out of nothing", TDirection::TimedOut, "", 2, "No answer, attempt 2 of 5", true);
}

void TestExchangeText::meaningInWords()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, hex);
    QFETCH(int, attempt);
    QFETCH(QString, meaning);
    QFETCH(bool, failure);
    QFETCH(int, attempts);
    QFETCH(QByteArray, request);
    // replace edits the fetched arrays in place, which is harmless because each row's data is
    // fetched anew.
    const TLinkExchange e = Exchange(TDirection(direction), hex.replace(' ', "").constData(),
                                     attempt, 0, attempts, request.replace(' ', "").constData());
    QCOMPARE(ExchangeText::Meaning(e), meaning);
    QCOMPARE(ExchangeText::IsFailure(e), failure);
}

void TestExchangeText::blocksAreNumbered()
{
    // The block number comes from the exchange's block field, and the byte count from bytes 6 and
    // 7 of the packet. Command 0x03 reads as EDID and 0x80 as firmware.
    TLinkExchange edid{TDirection::Received, BlockPacket(0x03, 256), 1, 3, 5, {}};
    QCOMPARE(ExchangeText::Meaning(edid), QStringLiteral("EDID block 3 of 256 bytes"));
    TLinkExchange firmware{TDirection::Sent, BlockPacket(0x80, 200), 2, 7, 5, {}};
    QCOMPARE(ExchangeText::Meaning(firmware),
             QStringLiteral("Firmware block 7 of 200 bytes, attempt 2 of 5"));
    TLinkExchange ask = Exchange(TDirection::Sent, "a55b0305aa0000000000000000", 1, 4);
    QCOMPARE(ExchangeText::Meaning(ask), QStringLiteral("Ask for EDID block 4"));
    // Hex text is upper case with single spaces between bytes and none at the end.
    QCOMPARE(ExchangeText::Hex(QByteArray::fromHex("a55b0a")), QStringLiteral("A5 5B 0A"));
}

void TestExchangeText::linkLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tcp up") << ExchangeText::LinkUp(TControlMode::cmLAN, "127.0.0.1:8000")
                            << "Link up: TCP connection to 127.0.0.1:8000";
    QTest::newRow("serial down") << ExchangeText::LinkDown(TControlMode::cmCOM, "/dev/ttyUSB0",
                                                           "No such device")
                                 << "Link down: serial line /dev/ttyUSB0 (No such device)";
    QTest::newRow("not opened")
        << ExchangeText::LinkNotOpened("cannot connect to 127.0.0.1:1: connection refused")
        << "Link not opened: cannot connect to 127.0.0.1:1: connection refused";
}

void TestExchangeText::linkLines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(line, expected);
}

void TestExchangeText::logBoundCountsExchanges()
{
    TExchangeLog log;
    // A fixed date and time make the line's timestamp predictable. when is bumped by 1 ms before
    // the first loop entry, hence the .001.
    const QDateTime start(QDate(2024, 3, 7), QTime(9, 5));
    qint64 when = start.toMSecsSinceEpoch();
    log.AddLinkLine(ExchangeText::LinkUp(TControlMode::cmLAN, "127.0.0.1:8000"), false, when);
    // Each exchange a frame and its reply; the first one's frame is tried twice.
    log.Add(Exchange(TDirection::Sent, kRouteFrame), when);
    log.Add(Exchange(TDirection::TimedOut, "", 1, 0, 5, kRouteFrame), when);
    for (int i = 0; i < TExchangeLog::kCapacity; ++i) {
        ++when;
        log.Add(Exchange(TDirection::Sent, kRouteFrame, i == 0 ? 2 : 1), when);
        log.Add(Exchange(TDirection::Received, "a55b020300000000000000 00fb"), when);
    }
    QCOMPARE(log.ExchangeCount(), TExchangeLog::kCapacity);
    // Of the 2 × kCapacity + 3 entries added, the three oldest are gone: the link line, the first
    // send and its time-out.
    QCOMPARE(int(log.Entries().size()), 2 * TExchangeLog::kCapacity);
    // The link line went with the oldest exchange; the log starts at a frame sent.
    QCOMPARE(log.Entries().front().meaning,
             QStringLiteral("Route input 3 \u2192 output 5, attempt 2 of 5"));
    QCOMPARE(log.Entries().front().Line(),
             QStringLiteral("2024-03-07 09:05:00.001 send     Route input 3 \u2192 output 5, "
                            "attempt 2 of 5  [A5 5B 02 03 03 00 05 00 00 00 00 00 F3]"));
    // Serials number every entry from 1. The link line, first send and time-out took serials 1 to
    // 3, so the first entry left is serial 4.
    QCOMPARE(log.FirstSerial(), qint64(4));

    // Lines of the link alone are bounded too.
    TExchangeLog links;
    // kLineLimit + 3 link lines push out the three oldest, leaving "Link up: 3" at the front.
    for (int i = 0; i < TExchangeLog::kLineLimit + 3; ++i)
        links.AddLinkLine(QStringLiteral("Link up: %1").arg(i), false, when);
    QCOMPARE(int(links.Entries().size()), TExchangeLog::kLineLimit);
    QCOMPARE(links.Entries().front().meaning, QStringLiteral("Link up: 3"));
}

// Matching ignores case and whether a word and its number are joined or split by one or more
// blanks. A number must end where the line's number ends ("output 21" misses "output 2"), and the
// word must not sit inside a longer word ("in 3" misses "Setting3").
void TestExchangeText::filterMatchesEverySpelling_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("matches");
    QTest::newRow("spaced finds joined") << "Getting Output2 ..."
                                         << "output 2" << true;
    QTest::newRow("joined finds spaced") << "Reply: output 2 connected"
                                         << "OUTPUT2" << true;
    QTest::newRow("two blanks") << "Query input 8 connection"
                                << "Input  8" << true;
    QTest::newRow("other port") << "Reply: output 2 connected"
                                << "output 3" << false;
    QTest::newRow("not a prefix of 12") << "Reply: output 2 connected"
                                        << "output 21" << false;
    QTest::newRow("hex") << "send  x  [A5 5B 02 03 03]"
                         << "02 03 03" << true;
    QTest::newRow("word inside a word") << "Setting3"
                                        << "in 3" << false;
}

void TestExchangeText::filterMatchesEverySpelling()
{
    QFETCH(QString, line);
    QFETCH(QString, filter);
    QFETCH(bool, matches);
    TLogEntry entry;
    entry.meaning = line;
    // Only the entry's meaning is set, so these rows test matching against the meaning text alone.
    QCOMPARE(TExchangeLog::Matches(entry, filter), matches);
}

void TestExchangeText::filterRunsOverTheLog()
{
    TExchangeLog log;
    const qint64 when = QDateTime::currentMSecsSinceEpoch();
    log.Add(Exchange(TDirection::Sent, kRouteFrame), when);
    log.Add(Exchange(TDirection::Received, "a55b010502000000000000 00f8"), when);
    // "Output2" matches only the reply about output 2, since the route frame names output 5. "02
    // 03 03" matches only the route frame's hex. With no filter, both lines are returned.
    QCOMPARE(log.Lines(QStringLiteral("Output2")).size(), 1);
    QCOMPARE(log.Lines(QStringLiteral("02 03 03")).size(), 1);
    QCOMPARE(log.Lines().size(), 2);
}

QTEST_MAIN(TestExchangeText)
#include "tst_exchangetext.moc"
