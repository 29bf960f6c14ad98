// EDID block read and download on the link, against the simulator over TCP and the pty.
#include "edidfixtures.h"
#include "edidsimrig.h"
#include "linktexts.h"
#include "notifications.h"

#include <QTest>

namespace {
// The P1 of each 03 05 block request (opening excluded), in order.
QList<uint16_t> blockRequests(const TEdidSimRig &rig)
{
    // Frames with bytes 2 and 3 equal to 03 05 are the opening and the block requests; the opening
    // is skipped because its P1 word has the top four bits set, which the 0xF000 mask finds.
    QList<uint16_t> p1s;
    for (const QByteArray &f : rig.frames())
        if (uint8_t(f[2]) == 0x03 && uint8_t(f[3]) == 0x05 && (wordOf(f, 4) & 0xF000) != 0xF000)
            p1s << wordOf(f, 4);
    return p1s;
}

// The largest record an E-EDID can be: 256 blocks of 128 bytes.
constexpr int kLargestRecord = 256 * 128;

// A record of `blocks` 128-byte blocks: a synthetic base block and extensions, every checksum
// right and the base block's extension count set.
QByteArray Record(int blocks)
{
    // Each extension is everything from byte 128 on of a synthetic record built from a different
    // seed (0x21, 0x22, …), so the blocks differ from each other.
    QByteArray r = EdidFixtures::synthetic().left(128);
    for (int n = 1; n < blocks; ++n)
        r += EdidFixtures::synthetic(uint8_t(0x20 + n)).mid(128);
    // Byte 126 of the base block holds the extension count; with 256 blocks it is 255, which still
    // fits one byte.
    r[126] = char(blocks - 1);
    // Byte 126 has changed, so the base checksum is computed again: bytes 0 to 126 are summed and
    // byte 127 set to the negated low byte; e.g. a sum of 0x1234 gives 0xCC, and 0x34 + 0xCC =
    // 0x100, so all 128 bytes add to 0 mod 256.
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += uint8_t(r[i]);
    r[127] = char(uint8_t(-sum));
    return r;
}
} // namespace

class TestEdidTransfer : public QObject {
    Q_OBJECT
private slots:
    void readGivesTheDisplaysEdid_data() { AddWireRows(); }
    void readGivesTheDisplaysEdid();
    void readOfSeveralBlocks_data() { AddWireRows(); }
    void readOfSeveralBlocks();
    void longRecordsReadWhole_data();
    void longRecordsReadWhole();
    void endlessReadStopsAtTheCap_data() { AddWireRows(); }
    void endlessReadStopsAtTheCap();
    void badBlockIsAskedAgain_data();
    void badBlockIsAskedAgain();
    void overlongLengthFieldIsNotAccepted();
    void lastMarkerFirstEndsTheRead();
    void shortBlockTimesOut();
    void downloadBlocks_data();
    void downloadBlocks();
    void downloadStoresWhatWasSent_data() { AddWireRows(); }
    void downloadStoresWhatWasSent();
    void droppedAckIsResentNotStoredTwice();
    void downloadRefusedOpeningSendsNothing();
    void fiveRefusedAcksStopTheDownload();

private:
    // Outcome messages from the link, filled by watch: time-out, send and access failures, invalid
    // data and transfer done.
    QList<int> FSeen;
    // Each test has its own rig, so when that rig's link is destroyed its connection goes too and
    // earlier tests' links do not feed FSeen.
    void watch(TEdidSimRig &rig)
    {
        FSeen.clear();
        connect(&rig.link, &TCOMControl::message, this, [this](int n, int, int, const QString &) {
            if (n == Msg::TimeOut || n == Msg::SendFailed || n == Msg::DataInvalid ||
                n == Msg::AccessFailed || n == Msg::TransferDone)
                FSeen << n;
        });
    }
};

void TestEdidTransfer::readGivesTheDisplaysEdid()
{
    QFETCH(TSimWire, wire);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    const QByteArray display = EdidFixtures::real("lg-gsm0001.bin");
    rig.sim->setDisplayEdid(3, display);
    watch(rig);

    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(3), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(rig.link.EDIDData(), display);
    QCOMPARE(FSeen, QList<int>{Msg::TransferDone});
    const QList<QByteArray> frames = rig.frames();
    // The opening is compared byte for byte, header A5 5B and last byte included, so any change in
    // how it is framed fails here.
    QCOMPARE(frames.first(), QByteArray::fromHex("A55B030503F000000000000005"));
    // A record that fits one block needs just a single More request after the opening.
    QCOMPARE(blockRequests(rig), (QList<uint16_t>{kMarkerMore}));
}

void TestEdidTransfer::readOfSeveralBlocks()
{
    QFETCH(TSimWire, wire);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    // With 100-byte blocks the default display record needs three requests: More for the first
    // block, Next for each after it.
    rig.sim->editConfig([](mxsim::SimConfig &c) { c.edidReadBlockSize = 100; });
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(5), reply);
    QVERIFY(reply.Ok);
    // Output 5 is held in displayEdid[4], the index one below the output number.
    QCOMPARE(rig.link.EDIDData(), rig.sim->state().displayEdid[4]);
    QCOMPARE(blockRequests(rig), (QList<uint16_t>{kMarkerMore, kMarkerNext, kMarkerNext}));
}

void TestEdidTransfer::longRecordsReadWhole_data()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("blockSize");
    const QByteArray real384 = EdidFixtures::real("csot-cso1600.bin");
    // Rows pair a record with the simulator's block size: 384 bytes in 256-byte blocks takes 2
    // requests, in 128-byte blocks 3; Record(4) is 512 bytes and takes 2; Record(256) is 32768
    // bytes and takes 128.
    QTest::newRow("384 bytes, tcp") << TSimWire::Tcp << real384 << 256;
    QTest::newRow("384 bytes, pty, 128-byte blocks") << TSimWire::Pty << real384 << 128;
    QTest::newRow("512 bytes, tcp") << TSimWire::Tcp << Record(4) << 256;
    QTest::newRow("512 bytes, pty") << TSimWire::Pty << Record(4) << 256;
    QTest::newRow("32 KiB, the largest there is") << TSimWire::Tcp << Record(256) << 256;
}

void TestEdidTransfer::longRecordsReadWhole()
{
    QFETCH(TSimWire, wire);
    QFETCH(QByteArray, record);
    QFETCH(int, blockSize);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    rig.sim->editConfig([&](mxsim::SimConfig &c) { c.edidReadBlockSize = blockSize; });
    rig.sim->setDisplayEdid(4, record);
    watch(rig);
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(4), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(rig.link.EDIDData(), record);
    QCOMPARE(FSeen, QList<int>{Msg::TransferDone});
    // Rounds up: (384 + 255) / 256 = 2 and (384 + 127) / 128 = 3.
    QCOMPARE(blockRequests(rig).size(), int(record.size() + blockSize - 1) / blockSize);
}

// A matrix that marks every block "more follow" would keep the read going for ever.
void TestEdidTransfer::endlessReadStopsAtTheCap()
{
    QFETCH(TSimWire, wire);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    constexpr int kBlock = 128;
    rig.sim->editConfig([](mxsim::SimConfig &c) { c.edidReadBlockSize = kBlock; });
    // Every block the simulator sends carries marker AA.
    QVERIFY(rig.sim->addFault("edid-block=marker:AA"));
    watch(rig);
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(2), reply);
    QVERIFY(!reply.Ok);
    QCOMPARE(FSeen, QList<int>{Msg::DataInvalid});
    // The text the user is shown for this outcome in LAN mode.
    QCOMPARE(FailureText(Msg::DataInvalid, 0, TControlMode::cmLAN, {}, {}),
             QStringLiteral("Data invalid!"));
    // Every block up to the cap was taken; the one past it ended the read.
    QCOMPARE(rig.link.EDIDData().size(), kLargestRecord);
    // 32768 / 128 = 256 blocks taken, plus the one request whose block went past the cap, gives
    // 257.
    QCOMPARE(blockRequests(rig).size(), kLargestRecord / kBlock + 1);
}

void TestEdidTransfer::badBlockIsAskedAgain_data()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<uint16_t>>("requests");
    // Before any block is accepted the read starts over (0x00AA); later it asks again (0x00FF).
    for (const auto &[name, wire] :
         {std::pair{"tcp", TSimWire::Tcp}, std::pair{"pty", TSimWire::Pty}}) {
        // At 100-byte blocks three good blocks are needed; a bad first block costs one more More,
        // a bad second block one Again, and the last row's two bad headers two Agains.
        QTest::addRow("%s, first block", name)
            << wire << "edid-block@1=datasum"
            << QList<uint16_t>{kMarkerMore, kMarkerMore, kMarkerNext, kMarkerNext};
        QTest::addRow("%s, second block", name)
            << wire << "edid-block@2=datasum"
            << QList<uint16_t>{kMarkerMore, kMarkerNext, kMarkerAgain, kMarkerNext};
    }
    QTest::newRow("second block twice, header checksum")
        << TSimWire::Tcp << "edid-block@2-3=badsum"
        << QList<uint16_t>{kMarkerMore, kMarkerNext, kMarkerAgain, kMarkerAgain, kMarkerNext};
}

void TestEdidTransfer::badBlockIsAskedAgain()
{
    QFETCH(TSimWire, wire);
    QFETCH(QString, fault);
    QFETCH(QList<uint16_t>, requests);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    rig.sim->editConfig([](mxsim::SimConfig &c) { c.edidReadBlockSize = 100; });
    QVERIFY(rig.sim->addFault(fault));
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(2), reply);
    // A block that was asked for again does not fail the read.
    QVERIFY(reply.Ok);
    QCOMPARE(blockRequests(rig), requests);
    // The good repetition is appended once.
    QCOMPARE(rig.link.EDIDData(), rig.sim->state().displayEdid[1]);
}

void TestEdidTransfer::overlongLengthFieldIsNotAccepted()
{
    // Length 0x0110 = 272 in a block whose checksums are right: more than the data area holds.
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // Fault given in the simulator's own syntax; the comment above gives the length it produces.
    QVERIFY(rig.sim->addFault("edid-block@1=byte:6:10"));
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(1), reply);
    QVERIFY(reply.Ok);
    // The block is refused and the read starts over with More; here one good block carries the
    // whole record, so two requests end it.
    QCOMPARE(blockRequests(rig), (QList<uint16_t>{kMarkerMore, kMarkerMore}));
    QCOMPARE(rig.link.EDIDData(), rig.sim->state().displayEdid[0]);
}

void TestEdidTransfer::lastMarkerFirstEndsTheRead()
{
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    rig.sim->editConfig([](mxsim::SimConfig &c) { c.edidReadBlockSize = 100; });
    // Marker 56 (the last-block marker in the download rows) on the very first block.
    QVERIFY(rig.sim->addFault("edid-block@1=marker:56"));
    watch(rig);
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(1), reply);
    QVERIFY(reply.Ok);
    // The read ends after that block with just its 100 bytes, and reports TransferDone rather than
    // an error.
    QCOMPARE(rig.link.EDIDData(), rig.sim->state().displayEdid[0].first(100));
    QCOMPARE(blockRequests(rig).size(), 1);
    QCOMPARE(FSeen, QList<int>{Msg::TransferDone});
}

void TestEdidTransfer::shortBlockTimesOut()
{
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // Each block is cut short, so no whole reply arrives and each request times out.
    QVERIFY(rig.sim->addFault("edid-block=short:200"));
    watch(rig);
    TCommandReply reply;
    rig.link.ReadEDID(Cmd::ReadEdid(1), reply);
    QVERIFY(!reply.Ok);
    QCOMPARE(FSeen, QList<int>{Msg::TimeOut});
    // Time-outs repeat the same request at once.
    QCOMPARE(blockRequests(rig), QList<uint16_t>(kAttempts, kMarkerMore));
    // Nothing from the short blocks is kept.
    QVERIFY(rig.link.EDIDData().isEmpty());
}

void TestEdidTransfer::downloadBlocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("markers");
    QTest::addColumn<QList<int>>("lengths");
    // Data is cut into 256-byte blocks; every block but the last is marked AA and the last 56, so
    // 512 bytes make two full blocks with no empty third, and 0 bytes still send one last block of
    // length 0.
    QTest::newRow("256 bytes: one last block") << 256 << QList<int>{0x56} << QList<int>{256};
    QTest::newRow("300 bytes: 256 + 44") << 300 << QList<int>{0xAA, 0x56} << QList<int>{256, 44};
    QTest::newRow("empty: one last block of 0") << 0 << QList<int>{0x56} << QList<int>{0};
    QTest::newRow("512 bytes: 256 + 256") << 512 << QList<int>{0xAA, 0x56} << QList<int>{256, 256};
}

void TestEdidTransfer::downloadBlocks()
{
    QFETCH(int, size);
    QFETCH(QList<int>, markers);
    QFETCH(QList<int>, lengths);
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    QByteArray data(size, Qt::Uninitialized);
    // Values i*7+3 wrap within a byte and differ from one position to the next, so a payload taken
    // from the wrong offset fails the compare.
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + 3);
    rig.link.setSendData(data);
    watch(rig);
    TCommandReply reply;
    rig.link.DownloadEDID(Cmd::DownloadEdidInput(6), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(FSeen, QList<int>{Msg::TransferDone});

    const QList<QByteArray> blocks = rig.blocks();
    QCOMPARE(blocks.size(), markers.size());
    int offset = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const QByteArray &b = blocks[i];
        // Every packet is kBlockPacketSize long: header A5 5B 03 07, marker word at 4, length at
        // 6, zero words at 8 and 10, payload sum at 13, payload from 14 and zero padding after it.
        QCOMPARE(b.size(), kBlockPacketSize);
        QCOMPARE(QByteArray(b.left(4)), QByteArray::fromHex("A55B0307"));
        QCOMPARE(int(wordOf(b, 4)), markers[i]);
        QCOMPARE(int(wordOf(b, 6)), lengths[i]);
        QCOMPARE(wordOf(b, 8), uint16_t(0));
        QCOMPARE(wordOf(b, 10), uint16_t(0));
        QCOMPARE(b.mid(14, lengths[i]), data.mid(offset, lengths[i]));
        QCOMPARE(uint8_t(b[13]), SumChecksum(data.mid(offset, lengths[i])));
        QCOMPARE(b.mid(14 + lengths[i]), QByteArray(kBlockPacketSize - 14 - lengths[i], 0));
        offset += lengths[i];
    }
    // Input 6 is held in inputEdid[5], and its memory is the data put back together in order.
    QCOMPARE(rig.sim->state().inputEdid[5].memory, data);
}

void TestEdidTransfer::downloadStoresWhatWasSent()
{
    QFETCH(TSimWire, wire);
    TEdidSimRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    const QByteArray record = EdidFixtures::real("samsung-sam0c01.bin");
    rig.link.setSendData(record);
    TCommandReply reply;
    // User 2 goes to the second user slot and leaves the first empty; the same reply is then
    // reused for the download to all inputs.
    rig.link.DownloadEDID(Cmd::DownloadEdidUser(2), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(rig.sim->state().userMemory[1], record);
    QVERIFY(rig.sim->state().userMemory[0].isEmpty());

    rig.link.DownloadEDID(Cmd::DownloadEdidAll(), reply);
    QVERIFY(reply.Ok);
    for (const mxsim::InputEdid &e : rig.sim->state().inputEdid)
        QCOMPARE(e.memory, record);
}

void TestEdidTransfer::droppedAckIsResentNotStoredTwice()
{
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Pty), qPrintable(rig.error));
    // The simulator stores the first block but drops its acknowledgement.
    QVERIFY(rig.sim->addFault("edid-dl-block@1=drop"));
    QByteArray data(300, 'e');
    rig.link.setSendData(data);
    TCommandReply reply;
    rig.link.DownloadEDID(Cmd::DownloadEdidInput(1), reply);
    QVERIFY(reply.Ok);
    // 300 bytes need two blocks; with the first one sent twice three packets go out, yet the
    // stored memory equals the data exactly once.
    QCOMPARE(rig.blocks().size(), 3); // the first block went twice
    QCOMPARE(rig.blocks()[0], rig.blocks()[1]);
    QCOMPARE(rig.sim->state().inputEdid[0].memory, data);
}

void TestEdidTransfer::downloadRefusedOpeningSendsNothing()
{
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // The opening is answered with status 01, so the download reports invalid data and no block is
    // sent.
    QVERIFY(rig.sim->addFault("edid-dl-open=status:01"));
    rig.link.setSendData(EdidFixtures::synthetic());
    watch(rig);
    TCommandReply reply;
    rig.link.DownloadEDID(Cmd::DownloadEdidInput(2), reply);
    QVERIFY(!reply.Ok);
    QCOMPARE(FSeen, QList<int>{Msg::DataInvalid});
    QVERIFY(rig.blocks().isEmpty());
}

void TestEdidTransfer::fiveRefusedAcksStopTheDownload()
{
    TEdidSimRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // From the second block on, every acknowledgement carries status 01.
    QVERIFY(rig.sim->addFault("edid-dl-block@2+=status:01"));
    rig.link.setSendData(QByteArray(300, 'x'));
    watch(rig);
    TCommandReply reply;
    rig.link.DownloadEDID(Cmd::DownloadEdidInput(2), reply);
    QVERIFY(!reply.Ok);
    QCOMPARE(FSeen, QList<int>{Msg::SendFailed});
    // The first block is accepted and the second is sent kAttempts times before the link gives up
    // with SendFailed.
    QCOMPARE(rig.blocks().size(), 1 + kAttempts);
    // The input's memory is left empty: the first block alone is never stored.
    QVERIFY(rig.sim->state().inputEdid[1].memory.isEmpty());
}

// No widgets here, so the guiless main with a core application is enough.
QTEST_GUILESS_MAIN(TestEdidTransfer)
#include "tst_edidtransfer.moc"
