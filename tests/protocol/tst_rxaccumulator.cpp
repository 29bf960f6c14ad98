// The assembly of one reply from the batches a transport delivers, fed with hex tables.
#include "rxaccumulator.h"

#include <QTest>

namespace {
// Two different 13-byte replies: the tests use one as the awaited reply and the other as stray
// bytes that must not end up in it.
const QByteArray kRouteReply = QByteArray::fromHex("a55b0203060002000000000000");
const QByteArray kReadReply = QByteArray::fromHex("a55b0201020006000000000000");

// Returns how many bytes of the batch the accumulator took; the rows show that bytes it does not
// take are not kept for later.
int Feed(TRxAccumulator &rx, const QByteArray &batch)
{
    return rx.Feed(reinterpret_cast<const uint8_t *>(batch.constData()), int(batch.size()));
}

// Only the first kFrameSize bytes are copied, so for a block packet only its header is compared.
QByteArray FrameBytes(const TRxAccumulator &rx)
{
    const TCommandFrame f = rx.Frame();
    return QByteArray(reinterpret_cast<const char *>(f.bytes.data()), kFrameSize);
}

// A block packet: a 13-byte header, the data checksum and 256 data bytes.
QByteArray BlockPacket()
{
    QByteArray b = QByteArray::fromHex("a55b0305aa000001000000000000");
    // The data bytes count 0, 1, 2 and so on from kBlockDataOffset to the packet's end; the block
    // row below feeds 13 + 200 + 57 = 270 bytes for the whole packet.
    for (int i = 0; i < kBlockPacketSize - kBlockDataOffset; ++i)
        b += char(i);
    return b;
}
} // namespace

class TestRxAccumulator : public QObject {
    Q_OBJECT
private slots:
    void assemblesOneReply_data();
    void assemblesOneReply();
    void expectForgetsAHalfReply();
    void idleDropsTheRestOfAReply();
    void answerOfAnotherRequestIsDropped_data();
    void answerOfAnotherRequestIsDropped();
};

// "taken" is what each batch's Feed returns, and "position" is how many bytes are held while the
// reply is still short.
void TestRxAccumulator::assemblesOneReply_data()
{
    QTest::addColumn<QList<QByteArray>>("before"); // fed while nothing is expected
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<QByteArray>>("batches");
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("frame"); // the first 13 bytes once complete

    const QByteArray r = kRouteReply;
    QTest::newRow("whole reply in one batch")
        << QList<QByteArray>{} << kFrameSize << QList<QByteArray>{r} << QList<int>{13} << true << 0
        << r;
    QTest::newRow("split 4 + 4 + 5")
        << QList<QByteArray>{} << kFrameSize << QList<QByteArray>{r.left(4), r.mid(4, 4), r.mid(8)}
        << QList<int>{4, 4, 5} << true << 0 << r;
    QTest::newRow("one byte at a time, still short")
        << QList<QByteArray>{} << kFrameSize
        << QList<QByteArray>{r.left(1), r.mid(1, 1), r.mid(2, 1)} << QList<int>{1, 1, 1} << false
        << 3 << QByteArray();
    // Bytes fed before Expect are refused (0 taken), so a stray reply and a stray partial header
    // leave nothing behind.
    QTest::newRow("bytes before Expect are dropped")
        << QList<QByteArray>{kReadReply, QByteArray::fromHex("a55b02")} << kFrameSize
        << QList<QByteArray>{r} << QList<int>{13} << true << 0 << r;
    // The batch holds 20 bytes, but only the 13 of the reply are taken; the 7 after it are
    // dropped.
    QTest::newRow("surplus in the same batch")
        << QList<QByteArray>{} << kFrameSize << QList<QByteArray>{r + kReadReply.left(7)}
        << QList<int>{13} << true << 0 << r;
    // The second batch holds 4 + 13 bytes; only the 4 that finish the reply are taken.
    QTest::newRow("surplus in the batch that completes a split reply")
        << QList<QByteArray>{} << kFrameSize << QList<QByteArray>{r.left(9), r.mid(9) + kReadReply}
        << QList<int>{9, 4} << true << 0 << r;
    // Once the reply is complete, later batches take nothing and leave the finished frame as it
    // was.
    QTest::newRow("surplus in a later batch")
        << QList<QByteArray>{} << kFrameSize << QList<QByteArray>{r, kReadReply, r.left(2)}
        << QList<int>{13, 0, 0} << true << 0 << r;
    const QByteArray block = BlockPacket();
    // The last batch holds the packet's remaining 57 bytes plus a 13-byte reply; 13 + 200 + 57
    // fills the packet, and the reply behind it is dropped.
    QTest::newRow("block packet in three batches with surplus")
        << QList<QByteArray>{} << kBlockPacketSize
        << QList<QByteArray>{block.left(13), block.mid(13, 200), block.mid(213) + r}
        << QList<int>{13, 200, 57} << true << 0 << block.left(13);
    QTest::newRow("block packet, header only")
        << QList<QByteArray>{} << kBlockPacketSize << QList<QByteArray>{block.left(13)}
        << QList<int>{13} << false << 13 << QByteArray();
    // A length of 100000 is cut to kCapacity: of the 600 bytes fed, only kCapacity are taken, and
    // the reply counts as complete.
    QTest::newRow("a length beyond the buffer is capped")
        << QList<QByteArray>{} << 100000 << QList<QByteArray>{QByteArray(600, char(0x5A))}
        << QList<int>{TRxAccumulator::kCapacity} << true << 0 << QByteArray(13, char(0x5A));
}

void TestRxAccumulator::assemblesOneReply()
{
    QFETCH(QList<QByteArray>, before);
    QFETCH(int, length);
    QFETCH(QList<QByteArray>, batches);
    QFETCH(QList<int>, taken);
    QFETCH(bool, complete);
    QFETCH(int, position);
    QFETCH(QByteArray, frame);

    TRxAccumulator rx;
    for (const QByteArray &b : before)
        QCOMPARE(Feed(rx, b), 0);
    QVERIFY(!rx.Complete());
    rx.Expect(length);
    QList<int> took;
    QByteArray fed;
    for (const QByteArray &b : batches) {
        took << Feed(rx, b);
        fed += b;
    }
    QCOMPARE(took, taken);
    QCOMPARE(rx.Complete(), complete);
    // In every row, a complete reply ends the expectation and an incomplete one keeps it.
    QCOMPARE(rx.Expecting(), !complete);
    QCOMPARE(rx.Position(), position);
    if (!complete)
        return;
    QCOMPARE(FrameBytes(rx), frame);
    // Data() must hold the first min(length, kCapacity) bytes of all the batches joined, e.g.
    // kCapacity bytes of 0x5A in the capped row.
    const int kept = std::min(length, int(TRxAccumulator::kCapacity));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rx.Data()), kept), fed.left(kept));
}

// A second Expect sets the position back to 0 and forgets the 6 bytes already held, so the next 13
// bytes form a whole reply on their own.
void TestRxAccumulator::expectForgetsAHalfReply()
{
    TRxAccumulator rx;
    rx.Expect(kFrameSize);
    QCOMPARE(Feed(rx, kReadReply.left(6)), 6);
    rx.Expect(kFrameSize);
    QCOMPARE(rx.Position(), 0);
    QCOMPARE(Feed(rx, kRouteReply), kFrameSize);
    QVERIFY(rx.Complete());
    QCOMPARE(FrameBytes(rx), kRouteReply);
}

// Idle ends a reply halfway: the other 7 bytes are refused, nothing completes, and the position
// returns to 0.
void TestRxAccumulator::idleDropsTheRestOfAReply()
{
    TRxAccumulator rx;
    rx.Expect(kFrameSize);
    QCOMPARE(Feed(rx, kRouteReply.left(6)), 6);
    rx.Idle();
    QCOMPARE(Feed(rx, kRouteReply.mid(6)), 0);
    QVERIFY(!rx.Complete());
    QVERIFY(!rx.Expecting());
    QCOMPARE(rx.Position(), 0);
}

// With ExpectAnswer, only a reply that answers the given request completes; "dropped" counts the
// foreign replies thrown away before it.
void TestRxAccumulator::answerOfAnotherRequestIsDropped_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<QByteArray>>("batches");
    QTest::addColumn<QByteArray>("frame"); // the accepted reply; empty while none is
    QTest::addColumn<int>("dropped");

    // Route read of output 2 (answer names output 2 in byte 4, input 6 in byte 6) and its late
    // neighbours: the same read of output 3, a route set, a refusal.
    const QByteArray read2 = QByteArray::fromHex("a55b0201020000000000000000");
    const QByteArray answer2 = kReadReply;
    const QByteArray answer3 = QByteArray::fromHex("a55b0201030006000000000000");
    const QByteArray refused2 = QByteArray::fromHex("a55b0201ff0000000000000000");
    const QByteArray routeSet = kRouteReply;
    const QByteArray power = QByteArray::fromHex("a55b1001fe00ff002dd2d32e00");
    const QByteArray powerQuery = QByteArray::fromHex("a55b1001fe0000002dd2d32e00");

    QTest::newRow("own answer") << read2 << QList<QByteArray>{answer2} << answer2 << 0;
    QTest::newRow("late answer of a route set, then own")
        << read2 << QList<QByteArray>{routeSet, answer2} << answer2 << 1;
    QTest::newRow("late answer and own in one batch")
        << read2 << QList<QByteArray>{routeSet + answer2} << answer2 << 1;
    // A foreign reply split over batches, with the own reply starting in the same batch as its
    // tail, still counts as one drop.
    QTest::newRow("late answer split across the own one")
        << read2
        << QList<QByteArray>{routeSet.left(5), routeSet.mid(5) + answer2.left(3), answer2.mid(3)}
        << answer2 << 1;
    // answer3 differs from answer2 only in the output byte, and that alone makes it foreign: it is
    // dropped and nothing completes.
    QTest::newRow("same command for another output")
        << read2 << QList<QByteArray>{answer3} << QByteArray() << 1;
    QTest::newRow("another output, then own")
        << read2 << QList<QByteArray>{answer3, answer2} << answer2 << 1;
    QTest::newRow("a refusal is the request's own answer")
        << read2 << QList<QByteArray>{refused2} << refused2 << 0;
    QTest::newRow("power answer for the power query")
        << powerQuery << QList<QByteArray>{answer2, power} << power << 1;
    // Only 7 bytes of an older reply arrive before the own answer; they count as one drop, and the
    // own answer right behind them is still found.
    QTest::newRow("tail of an older answer, own answer right behind")
        << read2 << QList<QByteArray>{routeSet.mid(6) + answer2} << answer2 << 1;
    // Bytes after the accepted answer are not counted as dropped, so Dropped stays 0.
    QTest::newRow("surplus after the own answer stays dropped")
        << read2 << QList<QByteArray>{answer2 + answer3} << answer2 << 0;
}

void TestRxAccumulator::answerOfAnotherRequestIsDropped()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<QByteArray>, batches);
    QFETCH(QByteArray, frame);
    QFETCH(int, dropped);

    TRxAccumulator rx;
    rx.ExpectAnswer(TCommandFrame::fromBytes(reinterpret_cast<const uint8_t *>(request.constData()),
                                             kFrameSize));
    for (const QByteArray &b : batches)
        Feed(rx, b);
    QCOMPARE(rx.Complete(), !frame.isEmpty());
    if (!frame.isEmpty())
        QCOMPARE(FrameBytes(rx), frame);
    // Dropped counts whole foreign replies or their tails, one each, as the rows' numbers show.
    QCOMPARE(rx.Dropped(), dropped);
}

QTEST_GUILESS_MAIN(TestRxAccumulator)
#include "tst_rxaccumulator.moc"
