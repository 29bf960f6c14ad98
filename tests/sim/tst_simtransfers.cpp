// EDID read and download, firmware parts, reboot silence and management frames, in raw bytes.
#include "simclient.h"
#include "simframes.h"
#include "simulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mxsim;

namespace {

// Returns n bytes of (i*31 + seed) & 0xFF; the seed keeps data sets that are used together apart.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

// Builds a kMgmtLen management request: the header, the command in byte 16, the IPv4 address in
// bytes 20..23 and 0xFF in byte 30, then fixMgmtSum sets byte 31.
QByteArray mgmtRequest(uint8_t command, std::array<uint8_t, 4> ip = {0, 0, 0, 0})
{
    QByteArray f(kMgmtLen, '\0');
    for (int i = 0; i < 16; ++i)
        f[i] = char(kMgmtHeader[size_t(i)]);
    f[16] = char(command);
    for (int i = 0; i < 4; ++i)
        f[20 + i] = char(ip[size_t(i)]);
    f[30] = char(0xFF);
    fixMgmtSum(f);
    return f;
}

// A simulator thread plus a raw client already connected to its TCP port.
struct Fixture {
    SimulatorThread thread;
    RawClient c;
    // The comma expression sets tcpPort to 0 on the copy before handing it to the thread, so every
    // fixture listens on a free port whatever the caller's options hold.
    explicit Fixture(SimOptions o = {}) : thread((o.tcpPort = 0, o))
    {
        // If start fails the client stays unconnected, and status then reports 0x7E.
        if (thread.start())
            c.connectTo(thread.sim()->tcpPort());
    }
    Simulator *sim() { return thread.sim(); }
    // Byte 4 of the answer; 0x7E when none came.
    uint8_t status(const QByteArray &bytes, int replyLen = 13)
    {
        const QByteArray r = c.exchange(bytes, replyLen);
        // An answer of 4 bytes or fewer has no status byte, so 0x7E is reported.
        return r.size() > 4 ? uint8_t(r[4]) : uint8_t(0x7E);
    }
};

} // namespace

class TstSimTransfers : public QObject {
    Q_OBJECT
private slots:
    void edidRead()
    {
        Fixture f;
        QVERIFY(f.c.socket.state() == QAbstractSocket::ConnectedState);
        // F003 opens the read for display 3; the block below matches displayEdid[2].
        QVERIFY(f.status(makeFrame(0x03, 0x05, 0xF003)) != 0xFF);
        QByteArray b = f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen);
        QCOMPARE(b.size(), kBlockLen);
        QVERIFY(frameSumOk(b));
        QCOMPARE(b.left(4), QByteArray::fromHex("A55B0305"));
        // With the default block size the whole 256-byte EDID fits in one block, so the first
        // block is already marked 0x56 and P2 is 256.
        QCOMPARE(uint8_t(b[4]), uint8_t(0x56)); // 256 bytes: a single, last block
        QCOMPARE(param(b, 2), uint16_t(256));
        QCOMPARE(uint8_t(b[13]), negSum(b.mid(14, 256)));
        QCOMPARE(b.mid(14, 256), f.sim()->state().displayEdid[2]);

        // Smaller blocks: 0xAA then 0x56; "again" repeats; a bad data checksum, a short block
        // and a "last" marker first, each on demand.
        f.sim()->editConfig([](SimConfig &c) { c.edidReadBlockSize = 100; });
        // These counters count edid-block requests from the moment each rule is added: the 2nd
        // gets a bad data sum, the 5th is cut to 200 bytes, and the 7th is forced to marker 0x56.
        QVERIFY(f.sim()->addFault(QStringLiteral("edid-block@2=datasum")));
        QVERIFY(f.sim()->addFault(QStringLiteral("edid-block@5=short:200")));
        QVERIFY(f.sim()->addFault(QStringLiteral("edid-block@7=marker:56")));
        const QByteArray edid = f.sim()->state().displayEdid[0];
        QVERIFY(f.status(makeFrame(0x03, 0x05, 0xF001)) != 0xFF);
        // With 100-byte blocks, block 1 holds EDID bytes 0..99 marked 0xAA, and zeros fill bytes
        // 114..269.
        b = f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen); // 1
        QCOMPARE(uint8_t(b[4]), uint8_t(0xAA));
        QCOMPARE(b.mid(14, 100), edid.left(100));
        QCOMPARE(b.mid(114), QByteArray(156, '\0'));
        // Only the data checksum in byte 13 is wrong; the frame checksum still holds.
        b = f.c.exchange(makeFrame(0x03, 0x05, kMarkNext), kBlockLen); // 2: bad data checksum
        QVERIFY(frameSumOk(b) && uint8_t(b[13]) != negSum(b.mid(14, 100)));
        // kMarkAgain resends block 2's data (bytes 100..199). It is the third request, so the @2
        // fault does not fire again.
        b = f.c.exchange(makeFrame(0x03, 0x05, kMarkAgain), kBlockLen); // 3: again, good
        QVERIFY(uint8_t(b[13]) == negSum(b.mid(14, 100)) && b.mid(14, 100) == edid.mid(100, 100));
        // 256 - 200 = 56 bytes are left, so this block is marked 0x56 with P2 = 56.
        b = f.c.exchange(makeFrame(0x03, 0x05, kMarkNext), kBlockLen); // 4: last, 56 bytes
        QCOMPARE(uint8_t(b[4]), uint8_t(0x56));
        QCOMPARE(param(b, 2), uint16_t(56));
        QCOMPARE(b.mid(14, 56), edid.mid(200, 56));
        // The fifth request is cut to 200 bytes; waiting 400 ms gives the rest time to arrive if
        // it were sent.
        QCOMPARE(f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen, 400).size(), 200); // 5
        QCOMPARE(uint8_t(f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen)[4]),
                 uint8_t(0xAA)); // 6
        QCOMPARE(uint8_t(f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen)[4]),
                 uint8_t(0x56)); // 7
        // Output 9, and an output without a display, are refused; so is a block request then.
        QCOMPARE(f.status(makeFrame(0x03, 0x05, 0xF009)), uint8_t(0xFF));
        // Output 2 gets connection 0xFF, after which its read and the 03:04 command are refused.
        // With no read open, a block request gets only a 13-byte frame.
        f.sim()->setOutputConnection(2, 0xFF);
        QCOMPARE(f.status(makeFrame(0x03, 0x05, 0xF002)), uint8_t(0xFF));
        QCOMPARE(f.status(makeFrame(0x03, 0x04, 2, 1)), uint8_t(0xFF));
        QCOMPARE(f.c.exchange(makeFrame(0x03, 0x05, kMarkMore), kBlockLen).size(), 13);
    }

    void edidDownload()
    {
        Fixture f;
        const QByteArray edid = pattern(256, 1);
        // A download opening is answered 0xAA. F004 targets input 4, which is inputEdid[3].
        QCOMPARE(f.status(makeFrame(0x03, 0x07, 0xF004)), uint8_t(0xAA));
        QByteArray bad = makeBlock(0x03, 0x07, kMarkLast, edid);
        // Byte 20 is data byte 6, so only the data checksum breaks: that block is refused, and the
        // unchanged block is accepted with 0x00.
        bad[20] = char(bad[20] + 1); // data checksum no longer matches
        QCOMPARE(f.status(bad), uint8_t(0xFF));
        QCOMPARE(f.status(makeBlock(0x03, 0x07, kMarkLast, edid)), uint8_t(0x00));
        auto s = f.sim()->state();
        QCOMPARE(s.inputEdid[3].memory, edid);
        QCOMPARE(s.inputEdid[3].source, EdidSource::Download);
        // Only the targeted input's memory changes.
        QVERIFY(s.inputEdid[2].memory.isEmpty());

        // 300 bytes to user memory 2 with the first ack dropped: the repetition is acknowledged
        // again and not stored twice.
        QVERIFY(f.sim()->addFault(QStringLiteral("edid-dl-block@1=drop")));
        const QByteArray data = pattern(300, 2);
        // F200 targets user memory 2 (userMemory[1]); 300 bytes go as a 256-byte block and a
        // 44-byte block.
        QCOMPARE(f.status(makeFrame(0x03, 0x07, 0xF200)), uint8_t(0xAA));
        const QByteArray b1 = makeBlock(0x03, 0x07, kMarkMore, data.left(256));
        // The first acknowledgement is dropped. Resending the same block is acknowledged, and
        // userMemory holds exactly the 300 bytes, so it was not stored twice.
        QVERIFY(f.c.exchange(b1, 13, 300).isEmpty());
        QCOMPARE(f.status(b1), uint8_t(0x00));
        QCOMPARE(f.status(makeBlock(0x03, 0x07, kMarkLast, data.mid(256))), uint8_t(0x00));
        QCOMPARE(f.sim()->state().userMemory[1], data);

        // All inputs; then a download whose opening is not answered 0xAA takes no blocks.
        QCOMPARE(f.status(makeFrame(0x03, 0x06, 0xF0FE)), uint8_t(0xAA));
        QCOMPARE(f.status(makeBlock(0x03, 0x06, kMarkLast, edid)), uint8_t(0x00));
        for (const auto &e : f.sim()->state().inputEdid)
            QCOMPARE(e.memory, edid);
        // The opening is now answered 0x00 instead of 0xAA; the block that follows is refused and
        // user memory 1 stays empty.
        QVERIFY(f.sim()->addFault(QStringLiteral("edid-dl-open=status:00")));
        QCOMPARE(f.status(makeFrame(0x03, 0x07, 0xF100)), uint8_t(0x00));
        QCOMPARE(f.status(makeBlock(0x03, 0x07, kMarkLast, edid)), uint8_t(0xFF));
        QVERIFY(f.sim()->state().userMemory[0].isEmpty());

        // The other EDID commands record what was asked.
        QVERIFY(f.status(makeFrame(0x03, 0x08, kOff)) != 0xFF);
        QVERIFY(f.status(makeFrame(0x03, 0x02, 0xF003, 2)) != 0xFF);
        QVERIFY(f.status(makeFrame(0x03, 0x04, 5, 6)) != 0xFF);
        QVERIFY(f.status(makeFrame(0x03, 0x0A, 7)) != 0xFF);
        s = f.sim()->state();
        QCOMPARE(s.lastEdidPreStep, uint16_t(0x00F0));
        QCOMPARE(s.inputEdid[1].source, EdidSource::Mode);
        QCOMPARE(s.inputEdid[1].modeWord, uint16_t(0xF003));
        QCOMPARE(s.inputEdid[5].source, EdidSource::Copy);
        QCOMPARE(s.inputEdid[5].copyFrom, 5);
        QCOMPARE(s.inputEdid[5].memory, s.displayEdid[4]);
        QCOMPARE(s.inputEdid[6].source, EdidSource::Default);
    }

    void firmwareParts()
    {
        QTemporaryDir dir;
        SimOptions o;
        // The firmware folder is set inside a temporary folder so completed parts are written
        // there and removed afterwards.
        o.config.firmwareDir = dir.path();
        Fixture f(o);
        // A plain (slave) part: blocks of 14 + n bytes, part number in P3, block number in P4.
        const QByteArray image = pattern(300, 3);
        // The first fw-block after this rule is answered 0x01 and not stored.
        QVERIFY(f.sim()->addFault(QStringLiteral("fw-block@1=status:01")));
        // The part is opened with sub 02, P1 = 3 and P3/P4 = 1/5; the stored name later reads
        // Part_2.3.1.5.
        QCOMPARE(f.status(makeFrame(0x20, 0x02, 3, 0, 1, 5)), uint8_t(0xAA));
        const QByteArray b0 = makeBlock(0x20, 0x02, kMarkMore, image.left(256), 3, 0, 0);
        QCOMPARE(b0.size(), 270);
        QCOMPARE(f.status(b0), uint8_t(0x01)); // not accepted (fault), not stored
        // Block number 5 is out of sequence while block 0 is still expected, so it is refused with
        // 0xFF.
        QCOMPARE(f.status(makeBlock(0x20, 0x02, kMarkMore, image.left(256), 3, 5, 0)),
                 uint8_t(0xFF)); // wrong block no.
        QCOMPARE(f.status(b0), uint8_t(0x00));
        QCOMPARE(f.status(b0), uint8_t(0x00)); // a repetition of the last block: acknowledged again
        const QByteArray b1 = makeBlock(0x20, 0x02, kMarkLast, image.mid(256), 3, 1, 0);
        // 300 - 256 = 44 data bytes, giving a 58-byte block.
        QCOMPARE(b1.size(), 14 + 44);
        QCOMPARE(f.status(b1), uint8_t(0x00));
        auto s = f.sim()->state();
        QCOMPARE(s.firmwareParts.size(), 1);
        QCOMPARE(s.firmwareParts[0].name(), QStringLiteral("Part_2.3.1.5"));
        QCOMPARE(s.firmwareParts[0].image, image);
        QVERIFY(s.firmwareParts[0].complete);
        // The completed image is written as its part name plus .bin.
        QFile written(QDir(dir.path()).filePath(QStringLiteral("Part_2.3.1.5.bin")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), image);

        // A staged (main) part: 270-byte blocks, only after the two prepare frames.
        const QByteArray main = pattern(512, 4);
        // The opening is answered 0xAA, but the first block is refused until the two prepare
        // frames 0x0080 and 0x0010 have been answered 0x00.
        QCOMPARE(f.status(makeFrame(0x20, 0x01, 1, 0, 2, 0)), uint8_t(0xAA));
        const QByteArray m0 = makeBlock(0x20, 0x01, kMarkMore, main.left(256), 1, 0);
        QCOMPARE(f.status(m0), uint8_t(0xFF));
        QCOMPARE(f.status(makeFrame(0x20, 0x01, 0x0080)), uint8_t(0x00));
        QCOMPARE(f.status(makeFrame(0x20, 0x01, 0x0010)), uint8_t(0x00));
        // The new @1 rule counts from its own addition, so it drops the next block; resending it
        // is acknowledged.
        QVERIFY(f.sim()->addFault(QStringLiteral("fw-block@1=drop")));
        QVERIFY(f.c.exchange(m0, 13, 300).isEmpty());
        QCOMPARE(f.status(m0), uint8_t(0x00));
        QCOMPARE(f.status(makeBlock(0x20, 0x01, kMarkLast, main.mid(256), 1, 1)), uint8_t(0x00));
        s = f.sim()->state();
        QCOMPARE(s.firmwareParts.size(), 2);
        QCOMPARE(s.firmwareParts[1].image, main);
        QVERIFY(s.firmwareParts[1].staged && s.firmwareParts[1].complete);

        // A refused part (0x44) takes no blocks.
        QVERIFY(f.sim()->addFault(QStringLiteral("fw-open=status:44")));
        // The open fault makes the opening answer 0x44, and the block that follows is refused.
        QCOMPARE(f.status(makeFrame(0x20, 0x02, 2, 0, 1, 0)), uint8_t(0x44));
        QCOMPARE(f.status(makeBlock(0x20, 0x02, kMarkLast, image, 2, 0, 0)), uint8_t(0xFF));
    }

    void rebootSilence()
    {
        Fixture f;
        // After a reboot command the simulator stays silent for 400 ms. A probe 200 ms in gets no
        // answer; after 300 ms more one is answered, and reboots counts 1.
        f.sim()->setRebootSilenceMs(400);
        const QByteArray alive = makeFrame(0x01, 0x01);
        QCOMPARE(f.status(makeFrame(0x80, 0x02, kOn)), uint8_t(0x00));
        QVERIFY(f.c.exchange(alive, 13, 200).isEmpty());
        QTest::qWait(300);
        const QByteArray r = f.c.exchange(alive, 13);
        QVERIFY(frameSumOk(r) && r.left(4) == alive.left(4) && uint8_t(r[4]) != 0xFF);
        QCOMPARE(f.sim()->state().reboots, 1);
        // With the hang fault the simulator does not answer even after a wait longer than the
        // silence period.
        QVERIFY(f.sim()->addFault(QStringLiteral("reboot=hang")));
        QCOMPARE(f.status(makeFrame(0x80, 0x02, kOn)), uint8_t(0x00));
        QTest::qWait(500);
        QVERIFY(f.c.exchange(alive, 13, 300).isEmpty());
    }

    void management()
    {
        Fixture f;
        // The module values set here show up in the answer: byte 17 is the major version (02),
        // byte 18 the minor (0A), byte 19 dhcp (01), and bytes 20..23 are 10.0.0.5.
        f.sim()->editState([](DeviceState &s) {
            s.modules[0].ip = {10, 0, 0, 5};
            s.modules[0].dhcp = 1;
            s.modules[0].fwMajor = 2;
            s.modules[0].fwMinor = 10;
        });
        QByteArray r = f.c.exchange(mgmtRequest(0x01), kMgmtLen);
        QCOMPARE(r.size(), kMgmtLen);
        QVERIFY(isMgmtHeaderPrefix(r.left(16)));
        // Byte 31 is the management checksum, and byte 30 is a status byte that reads 0x00 here.
        QCOMPARE(uint8_t(r[31]), mgmtSum(r));
        QCOMPARE(r.mid(17, 7), QByteArray::fromHex("020A010A000005"));
        QCOMPARE(uint8_t(r[30]), uint8_t(0x00));

        // A 13-byte frame in between, then the reset to 192.168.0.100 static.
        QVERIFY(f.status(makeFrame(0x02, 0x01, 1)) != 0xFF);
        r = f.c.exchange(mgmtRequest(0xFF, {192, 168, 0, 100}), kMgmtLen);
        QCOMPARE(r.mid(19, 5), QByteArray::fromHex("00C0A80064"));
        const auto m = f.sim()->state().modules[0];
        QCOMPARE(ModuleState::ipText(m.ip), QStringLiteral("192.168.0.100"));
        QCOMPARE(m.dhcp, uint8_t(0));

        // Faults: wrong header, receive status 0xFF, bad checksum, no answer.
        for (const char *rule :
             {"mgmt@1=header", "mgmt@2=status:FF", "mgmt@3=badsum", "mgmt@4=drop"})
            QVERIFY(f.sim()->addFault(QLatin1String(rule)));
        r = f.c.exchange(mgmtRequest(0x01), kMgmtLen);
        // The header fault leaves the checksum valid, status:FF sets byte 30 with a valid
        // checksum, badsum breaks byte 31, and drop sends nothing.
        QVERIFY(!isMgmtHeaderPrefix(r.left(16)) && uint8_t(r[31]) == mgmtSum(r));
        r = f.c.exchange(mgmtRequest(0x01), kMgmtLen);
        QVERIFY(uint8_t(r[30]) == 0xFF && uint8_t(r[31]) == mgmtSum(r));
        r = f.c.exchange(mgmtRequest(0x01), kMgmtLen);
        QVERIFY(r.size() == kMgmtLen && uint8_t(r[31]) != mgmtSum(r));
        QVERIFY(f.c.exchange(mgmtRequest(0x01), kMgmtLen, 300).isEmpty());
        const auto rx = f.sim()->received();
        // The first record received is the first management request, logged as kind Mgmt.
        QCOMPARE(rx.first().kind, RxRecord::Kind::Mgmt);
        QCOMPARE(rx.first().bytes, mgmtRequest(0x01));
    }
};

QTEST_GUILESS_MAIN(TstSimTransfers)
#include "tst_simtransfers.moc"
