// Firmware part transfers and the reboot wait, against the simulated matrix over TCP and the pty.
#include "fwsimfixture.h"

namespace {
constexpr uint16_t kPartNumber = 3;
TCommandFrame PlainOpening()
{
    // Builds the opening for a plain transfer with sub-command 0x02. Every data block repeats this
    // frame's first parameter in its word at offset 8.
    return MakeFrame(0x20, 0x02, kPartNumber, 0, 1, 5);
}
TCommandFrame StagedOpening()
{
    // The staged opening uses sub-command 0x01. TransferStagedPart follows it with prepare frames
    // and pads each block. In these tests only this kind of transfer leads on to the reboot wait.
    return MakeFrame(0x20, 0x01, 1, 0, 2, 0);
}

// Looks up the part the simulator stored by comparing frame bytes 2 to 11 of the opening with each
// part's opening key. It returns that part's image and, when asked, whether the part is complete.
// If no part matches, it returns an empty array and leaves *complete untouched, so callers start
// the flag at false.
QByteArray SimImage(const TFwSimFixture &f, const TCommandFrame &opening, bool *complete = nullptr)
{
    const QByteArray key = opening.toByteArray().mid(2, 10);
    for (const mxsim::FirmwarePart &p : f.sim->state().firmwareParts) {
        if (p.opening == key) {
            if (complete)
                *complete = p.complete;
            return p.image;
        }
    }
    return {};
}
} // namespace

class TestFwTransfer : public QObject {
    Q_OBJECT
private slots:
    void blocksAndMarkers_data();
    void blocksAndMarkers();
    void progressOfThousandBytes_data();
    void progressOfThousandBytes();
    void openingAnswers_data();
    void openingAnswers();
    void prepareAnswers_data();
    void prepareAnswers();
    void rejectedBlockEndsWithSendFailed();
    void refusedBlockEndsPartWithoutSendFailed();
    void lostAckIsAnsweredOnRepeat();
    void onlyStagedMainPartAwaitsReboot_data();
    void onlyStagedMainPartAwaitsReboot();
    void rebootNeverBackTimesOut();
    void closingStopsTheTransfer();
};

void TestFwTransfer::blocksAndMarkers_data()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<bool>("staged");
    QTest::addColumn<int>("size");
    // Each block takes two entries, its marker word and then its data length. A list of 2k entries
    // therefore means k blocks.
    QTest::addColumn<QList<int>>("expected"); // marker, data length per block
    const QList<int> one256{0x56, 256};
    // For 257 bytes: the first 256 go in a block marked 0xAA, and the last byte goes alone in the
    // final block marked 0x56.
    const QList<int> split257{0xAA, 256, 0x56, 1};
    QTest::newRow("tcp plain 256") << TSimWire::Tcp << false << 256 << one256;
    QTest::newRow("tcp plain 257") << TSimWire::Tcp << false << 257 << split257;
    QTest::newRow("pty plain 257") << TSimWire::Pty << false << 257 << split257;
    QTest::newRow("pty staged 256") << TSimWire::Pty << true << 256 << one256;
    QTest::newRow("tcp staged 257") << TSimWire::Tcp << true << 257 << split257;
    // 1000 = 3 × 256 + 232, so there are three full 0xAA blocks and then a 232-byte final block.
    QTest::newRow("pty plain 1000")
        << TSimWire::Pty << false << 1000 << QList<int>{0xAA, 256, 0xAA, 256, 0xAA, 256, 0x56, 232};
    // An empty image still sends one final 0x56 block that carries no data.
    QTest::newRow("tcp plain empty") << TSimWire::Tcp << false << 0 << QList<int>{0x56, 0};
}

void TestFwTransfer::blocksAndMarkers()
{
    QFETCH(TSimWire, wire);
    QFETCH(bool, staged);
    QFETCH(int, size);
    QFETCH(QList<int>, expected);
    TFwSimFixture f(wire);
    QVERIFY(f.connect());
    const QByteArray image = TestImage(size);
    f.link.setSendData(image);
    const TCommandFrame opening = staged ? StagedOpening() : PlainOpening();
    TCommandReply reply;
    if (staged)
        f.link.TransferStagedPart(opening, reply);
    else
        f.link.TransferPart(opening, reply);
    QVERIFY(reply.Ok);

    const QList<QByteArray> blocks = f.blocks();
    QCOMPARE(blocks.size(), expected.size() / 2);
    int offset = 0;
    for (int k = 0; k < blocks.size(); ++k) {
        const QByteArray &b = blocks[k];
        const int n = expected[2 * k + 1];
        // A plain block is a 14-byte header followed by exactly n data bytes. A staged block is
        // always 270 bytes, whatever n is.
        QCOMPARE(b.size(), staged ? 270 : 14 + n);
        // Bytes 0 to 3 hold the frame start, the command byte 0x20 and the sub-command of the
        // transfer kind.
        QCOMPARE(b.left(4), QByteArray::fromHex("A55B20") + char(staged ? 0x01 : 0x02));
        QCOMPARE(WordAt(b, 4), uint16_t(expected[2 * k]));
        QCOMPARE(WordAt(b, 6), uint16_t(n));
        QCOMPARE(WordAt(b, 8), opening.param(1));
        // Block numbers count from 0 in the order the blocks are sent.
        QCOMPARE(WordAt(b, 10), uint16_t(k));
        // Byte 12 is the sum checksum of the 12 header bytes before it. Byte 13 is the sum
        // checksum of the n data bytes only, so staged padding is not included.
        QCOMPARE(uint8_t(b[12]), SumChecksum(b.left(12)));
        QCOMPARE(uint8_t(b[13]), SumChecksum(b.mid(14, n)));
        QCOMPARE(b.mid(14, n), image.mid(offset, n));
        if (staged)
            QCOMPARE(b.mid(14 + n), QByteArray(270 - 14 - n, '\0'));
        offset += n;
    }
    bool complete = false;
    // The simulator's reassembled copy must equal the image byte for byte, and must be marked
    // complete.
    QCOMPARE(SimImage(f, opening, &complete), image);
    QVERIFY(complete);
    QCOMPARE(f.noticesOf(Msg::TransferDone).size(), 1);
    // The last progress notice always reports 100, even for the empty image.
    QCOMPARE(f.noticesOf(Msg::FirmwareProgress).last().lParam, 100);
}

void TestFwTransfer::progressOfThousandBytes_data()
{
    AddWireRows();
}

void TestFwTransfer::progressOfThousandBytes()
{
    QFETCH(TSimWire, wire);
    TFwSimFixture f(wire);
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(1000));
    TCommandReply reply;
    f.link.TransferPart(PlainOpening(), reply);
    QVERIFY(reply.Ok);
    QList<int> percents;
    for (const TNotice &n : f.noticesOf(Msg::FirmwareProgress)) {
        // Each progress notice names the transfer in wParam: the plain sub-command 0x02 joined
        // with kPartNumber.
        QCOMPARE(n.wParam, int(MakeWord16(0x02, kPartNumber)));
        percents << n.lParam;
    }
    // The percentages are truncated after each block of the 1000 bytes: 256 gives 25.6, so 25; 512
    // gives 51; 768 gives 76; 1000 gives 100.
    QCOMPARE(percents, (QList<int>{25, 51, 76, 100}));
    const QList<TNotice> done = f.noticesOf(Msg::TransferDone);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].wParam, 0);
    QCOMPARE(done[0].lParam, 0);
    // TransferDone comes after the last progress notice, and for a plain part both its parameters
    // are zero.
    QCOMPARE(f.notices.last().number, Msg::TransferDone);
}

void TestFwTransfer::openingAnswers_data()
{
    QTest::addColumn<bool>("staged");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("notice");
    QTest::addColumn<bool>("ok");
    // A refusal status of 0x44 sends a PartRefused notice but leaves reply.Ok true. Any other
    // rejecting status gives DataInvalid and Ok false.
    QTest::newRow("plain refused") << false << "fw-open=status:44" << Msg::PartRefused << true;
    QTest::newRow("plain not ready") << false << "fw-open=status:01" << Msg::DataInvalid << false;
    QTest::newRow("staged refused") << true << "fw-open=status:44" << Msg::PartRefused << true;
    // For the staged opening, even a status of 00 is treated as not ready.
    QTest::newRow("staged accepted-not-ready")
        << true << "fw-open=status:00" << Msg::DataInvalid << false;
}

void TestFwTransfer::openingAnswers()
{
    QFETCH(bool, staged);
    QFETCH(QString, fault);
    QFETCH(int, notice);
    QFETCH(bool, ok);
    TFwSimFixture f(TSimWire::Tcp, {fault});
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(600));
    const TCommandFrame opening = staged ? StagedOpening() : PlainOpening();
    TCommandReply reply;
    if (staged)
        f.link.TransferStagedPart(opening, reply);
    else
        f.link.TransferPart(opening, reply);
    QCOMPARE(reply.Ok, ok);
    // After a failed opening, no data block goes out.
    QVERIFY(f.blocks().isEmpty());
    QCOMPARE(f.framesWith(0x20, opening[3]).size(), 1); // no prepare step either
    const QList<TNotice> found = f.noticesOf(notice);
    QCOMPARE(found.size(), 1);
    if (notice == Msg::PartRefused) {
        // "Write to Part_a.b.c.d failed": sub-command, part number, then the version bytes.
        QCOMPARE(found[0].wParam, int(MakeWord16(opening[3], LowByte(opening.param(1)))));
        QCOMPARE(found[0].lParam,
                 int(MakeWord16(LowByte(opening.param(3)), LowByte(opening.param(4)))));
    }
    // The last reply's status byte holds the status from the fault string. For
    // "fw-open=status:44", right(2) gives "44", which is read as hex 0x44.
    QCOMPARE(f.link.LastReply().frame[4], uint8_t(fault.right(2).toInt(nullptr, 16)));
    QVERIFY(f.noticesOf(Msg::TransferDone).isEmpty());
}

void TestFwTransfer::prepareAnswers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("prepares"); // prepare frames that reach the matrix
    QTest::addColumn<int>("notice");
    QTest::addColumn<bool>("ok");
    QTest::newRow("first not zero") << "fw-prepare@1=status:01" << 1 << Msg::DataInvalid << false;
    // A prepare answer of 0xAA fails the transfer just as 0x01 does.
    QTest::newRow("first ready is not zero")
        << "fw-prepare@1=status:AA" << 1 << Msg::DataInvalid << false;
    QTest::newRow("second not zero") << "fw-prepare@2=status:01" << 2 << Msg::DataInvalid << false;
    QTest::newRow("first refused") << "fw-prepare@1=status:44" << 1 << Msg::PartRefused << true;
}

void TestFwTransfer::prepareAnswers()
{
    QFETCH(QString, fault);
    QFETCH(int, prepares);
    QFETCH(int, notice);
    QFETCH(bool, ok);
    TFwSimFixture f(TSimWire::Pty, {fault});
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(600));
    TCommandReply reply;
    f.link.TransferStagedPart(StagedOpening(), reply);
    QCOMPARE(reply.Ok, ok);
    QVERIFY(f.blocks().isEmpty());
    const QList<QByteArray> frames = f.framesWith(0x20, 0x01);
    // The 0x20/0x01 frames are the opening followed by each prepare frame that reached the matrix.
    // A failed prepare stops any further prepares.
    QCOMPARE(frames.size(), 1 + prepares);
    // The first prepare frame carries the word 0x0080 followed by six zero bytes. The second
    // prepare carries 0x0010.
    QCOMPARE(WordAt(frames[1], 4), uint16_t(0x0080));
    QCOMPARE(frames[1].mid(6, 6), QByteArray(6, '\0'));
    if (prepares > 1)
        QCOMPARE(WordAt(frames[2], 4), uint16_t(0x0010));
    QCOMPARE(f.noticesOf(notice).size(), 1);
    // A staged part that fails during prepare never starts the reboot wait.
    QVERIFY(f.noticesOf(Msg::RebootProgress).isEmpty());
}

void TestFwTransfer::rejectedBlockEndsWithSendFailed()
{
    TFwSimFixture f(TSimWire::Tcp, {"fw-block@2+=status:01"});
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(600));
    TCommandReply reply;
    f.link.TransferPart(PlainOpening(), reply);
    QVERIFY(!reply.Ok);
    const QList<QByteArray> blocks = f.blocks();
    // Block 0 is accepted. Block 1 is then rejected on every try, so six block frames arrive in
    // all: one first block plus five tries of the second.
    QCOMPARE(blocks.size(), 1 + 5);
    for (int k = 1; k < blocks.size(); ++k)
        QCOMPARE(blocks[k], blocks[1]); // the same packet, block number 1, every time
    QCOMPARE(WordAt(blocks[1], 10), uint16_t(1));
    QCOMPARE(f.noticesOf(Msg::SendFailed).size(), 1);
    // Only block 0 was acknowledged, so progress was reported once.
    QCOMPARE(f.noticesOf(Msg::FirmwareProgress).size(), 1);
    QVERIFY(f.noticesOf(Msg::TransferDone).isEmpty());
}

void TestFwTransfer::refusedBlockEndsPartWithoutSendFailed()
{
    TFwSimFixture f(TSimWire::Pty, {"fw-block@1+=status:44"});
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(600));
    TCommandReply reply;
    f.link.TransferPart(PlainOpening(), reply);
    QVERIFY(reply.Ok);
    // The refusal status 0x44 stays in the reply frame, while Ok remains true.
    QCOMPARE(reply.frame[4], uint8_t(0x44));
    // Five block frames reach the matrix, and each refusal posts its own PartRefused notice. No
    // progress is reported, because no block was accepted.
    QCOMPARE(f.blocks().size(), 5);
    QCOMPARE(f.noticesOf(Msg::PartRefused).size(), 5);
    QVERIFY(f.noticesOf(Msg::SendFailed).isEmpty());
    QVERIFY(f.noticesOf(Msg::TransferDone).isEmpty());
    QVERIFY(f.noticesOf(Msg::FirmwareProgress).isEmpty());
}

void TestFwTransfer::lostAckIsAnsweredOnRepeat()
{
    TFwSimFixture f(TSimWire::Tcp, {"fw-block@2=drop", "fw-block@3=badsum"});
    QVERIFY(f.connect());
    const QByteArray image = TestImage(700);
    f.link.setSendData(image);
    TCommandReply reply;
    f.link.TransferPart(PlainOpening(), reply);
    QVERIFY(reply.Ok);
    const QList<QByteArray> blocks = f.blocks();
    QCOMPARE(blocks.size(), 5); // block 1 three times, then block 2
    // Block 1's first answer was dropped and its second had a bad checksum, so it is sent a third
    // time. It is accepted then, before block 2 goes out.
    QCOMPARE(WordAt(blocks[3], 10), uint16_t(1));
    QCOMPARE(WordAt(blocks[4], 10), uint16_t(2));
    QCOMPARE(SimImage(f, PlainOpening()), image);
    // A lost or damaged answer to a block is handled by resending the block, without raising a
    // TimeOut notice.
    QVERIFY(f.noticesOf(Msg::TimeOut).isEmpty());
    QCOMPARE(f.noticesOf(Msg::TransferDone).size(), 1);
}

void TestFwTransfer::onlyStagedMainPartAwaitsReboot_data()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<bool>("staged");
    QTest::newRow("tcp staged main") << TSimWire::Tcp << true;
    QTest::newRow("pty staged main") << TSimWire::Pty << true;
    QTest::newRow("tcp plain") << TSimWire::Tcp << false;
}

void TestFwTransfer::onlyStagedMainPartAwaitsReboot()
{
    QFETCH(TSimWire, wire);
    QFETCH(bool, staged);
    TFwSimFixture f(wire);
    QVERIFY(f.connect());
    f.link.setSendData(TestImage(300));
    TCommandReply reply;
    const TCommandFrame opening = staged ? StagedOpening() : PlainOpening();
    if (staged)
        f.link.TransferStagedPart(opening, reply);
    else
        f.link.TransferPart(opening, reply);
    QVERIFY(reply.Ok);

    const QList<TNotice> reboot = f.noticesOf(Msg::RebootProgress);
    const QList<QByteArray> alive = f.framesWith(0x01, 0x01);
    if (!staged) {
        QVERIFY(reboot.isEmpty());
        QVERIFY(alive.isEmpty());
        return;
    }
    // The staged part's done notice names the part, then the moving line starts.
    const QList<TNotice> done = f.noticesOf(Msg::TransferDone);
    QCOMPARE(done.size(), 1);
    // wParam joins the staged sub-command 0x01 with part 1. lParam joins the opening's version
    // parameters 2 and 0.
    QCOMPARE(done[0].wParam, int(MakeWord16(0x01, 0x01)));
    QCOMPARE(done[0].lParam, int(MakeWord16(0x02, 0x00)));
    // The wait posts one moving-line notice per poll. Its text cycles through the four spinner
    // characters in order, and its lParam is 1 until the final line.
    QVERIFY(reboot.size() > 100);
    const QString moving = QStringLiteral("System rebooting, please wait ...");
    const QStringList spinner{"/", "-", "\\", "|"};
    for (int k = 0; k < reboot.size() - 1; ++k) {
        QCOMPARE(reboot[k].text, moving + spinner[k % 4]);
        QCOMPARE(reboot[k].lParam, 1);
    }
    // The closing line reports success with lParam 0.
    QCOMPARE(reboot.last().text, QString("System reboot ok"));
    QCOMPARE(reboot.last().lParam, 0);
    QCOMPARE(alive.size(), 1);
    // A single alive frame, command 0x01 with sub-command 0x01 and no parameters, was enough to
    // see the matrix back.
    QCOMPARE(alive[0], QByteArray::fromHex("A55B01010000000000000000FE"));
}

void TestFwTransfer::rebootNeverBackTimesOut()
{
    TFwSimFixture f(TSimWire::Pty, {"alive=drop"});
    QVERIFY(f.connect());
    TCommandReply reply;
    // Ok is set to true beforehand, so the check below proves that AwaitReboot itself clears it on
    // failure.
    reply.Ok = true;
    f.link.AwaitReboot(reply);
    QVERIFY(!reply.Ok);
    // With every alive frame dropped, the wait gives up after five of them. It posts one TimeOut
    // and ends the moving line with "System reboot failed".
    QCOMPARE(f.framesWith(0x01, 0x01).size(), 5);
    QCOMPARE(f.noticesOf(Msg::TimeOut).size(), 1);
    const QList<TNotice> reboot = f.noticesOf(Msg::RebootProgress);
    QCOMPARE(reboot.last().text, QString("System reboot failed"));
    QCOMPARE(reboot.last().lParam, 0);
}

void TestFwTransfer::closingStopsTheTransfer()
{
    TFwSimFixture f(TSimWire::Tcp);
    QVERIFY(f.connect());
    // Sets AppClosing on the first progress notice, which arrives after block 0 has been
    // acknowledged.
    QObject::connect(&f.link, &TCOMControl::message, &f.link,
                     [&f](int n, int, int, const QString &) {
                         if (n == Msg::FirmwareProgress)
                             f.flags.AppClosing = true;
                     });
    f.link.setSendData(TestImage(1000));
    TCommandReply reply;
    f.link.TransferPart(PlainOpening(), reply);
    // The transfer stops before block 1 and reports neither completion nor failure.
    QCOMPARE(f.blocks().size(), 1);
    QVERIFY(f.noticesOf(Msg::TransferDone).isEmpty());
    QVERIFY(f.noticesOf(Msg::SendFailed).isEmpty());
}

QTEST_GUILESS_MAIN(TestFwTransfer)
#include "tst_fwtransfer.moc"
