// The simulator's own frame code against the protocol's worked values.
#include "devicestate.h"
#include "edidgen.h"
#include "faultplan.h"
#include "simframes.h"

#include <QSet>
#include <QTest>

using namespace mxsim;

// Checks the simulator's frame, block, checksum, EDID, fault-rule and state-dump helpers against
// fixed byte values.
class TstSimFrames : public QObject {
    Q_OBJECT
private slots:
    void workedFrames()
    {
        // The bytes are A5 5B, then command, sub, P1 as a little-endian word, then P2, P3 and P4,
        // then a checksum. Bytes 0..11 here sum to 0x107; its low byte 0x07 negated is 0xF9, so
        // all 13 bytes sum to 0 mod 256.
        QCOMPARE(makeFrame(0x02, 0x03, 1, 1),
                 QByteArray::fromHex("A5 5B 02 03 01 00 01 00 00 00 00 00 F9"));
        // A5+5B+01+01+FE is 0x200, whose low byte is 0, so the checksum byte is 00.
        QCOMPARE(makeFrame(0x01, 0x01, 0x00FE),
                 QByteArray::fromHex("A5 5B 01 01 FE 00 00 00 00 00 00 00 00"));
        // P3 and P4 land in bytes 8..11. The sum 0x40F has low byte 0x0F, and its negation gives
        // F1.
        QCOMPARE(makeFrame(0x10, 0x01, 0x00FE, 0, 0xD22D, 0x2ED3),
                 QByteArray::fromHex("A5 5B 10 01 FE 00 00 00 2D D2 D3 2E F1"));
        // This frame's bytes sum to 0 mod 256; raising the last byte by one makes the sum 1, and
        // the frame is rejected.
        QVERIFY(frameSumOk(QByteArray::fromHex("A55B0101FE0000000000000000")));
        QVERIFY(!frameSumOk(QByteArray::fromHex("A55B0101FE0000000000000001")));
        // P1 = 0xF0FE puts FE in byte 4 and F0 in byte 5.
        const QByteArray dl = makeFrame(0x03, 0x06, 0xF0FE);
        // P1 is stored little-endian, and param reads it back from the same two bytes.
        QCOMPARE(uint8_t(dl[4]), uint8_t(0xFE));
        QCOMPARE(uint8_t(dl[5]), uint8_t(0xF0));
        QCOMPARE(param(dl, 1), uint16_t(0xF0FE));
    }

    void checksums()
    {
        // 'a'+'b'+'c' = 0x61+0x62+0x63 = 0x126. The low byte is 0x26 (plainSum), and its
        // two's-complement negation is 0xDA (negSum).
        QCOMPARE(negSum("abc"), uint8_t(0xDA));
        QCOMPARE(plainSum("abc"), uint8_t(0x26));
        // The frame is built as a management request is: the header in bytes 0..15, a command in
        // byte 16 and 0xFF in byte 30, then fixMgmtSum fills byte 31.
        QByteArray m(kMgmtLen, '\0');
        for (int i = 0; i < 16; ++i)
            m[i] = char(kMgmtHeader[size_t(i)]);
        m[16] = 1;
        m[30] = char(0xFF);
        fixMgmtSum(m);
        unsigned sum = 0;
        for (int i = 0; i < 31; ++i)
            sum += uint8_t(m[i]);
        QCOMPARE(uint8_t(m[31]), uint8_t(sum & 0xFF)); // plain sum, not negated
        // A four-byte start of the header is enough to match; changing its last byte fails the
        // match.
        QVERIFY(isMgmtHeaderPrefix(QByteArray::fromHex("5C219E7A")));
        QVERIFY(!isMgmtHeaderPrefix(QByteArray::fromHex("5C219E7B")));
    }

    void blocks()
    {
        // i*7 wraps through char, so the payload has no runs of repeated bytes that could hide a
        // misplaced copy.
        QByteArray data(44, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        // A padded block is kBlockLen (270) bytes. P1 carries the marker (56 00) and P2 the data
        // length (2C 00 = 44). The frame checksum covers bytes 0..12, byte 13 is negSum of the
        // data, the data starts at 14, and zeros fill the rest after 14+44 = 58.
        const QByteArray b = makeBlock(0x03, 0x07, kMarkLast, data);
        QCOMPARE(b.size(), kBlockLen);
        QCOMPARE(b.left(8), QByteArray::fromHex("A55B0307"
                                                "5600"
                                                "2C00"));
        QVERIFY(frameSumOk(b));
        QCOMPARE(uint8_t(b[13]), negSum(data));
        QCOMPARE(b.mid(14, 44), data);
        QCOMPARE(b.mid(58), QByteArray(270 - 58, '\0'));
        QVERIFY(blockDataSumOk(b));
        QCOMPARE(blockData(b), data);
        // Plain firmware blocks are not padded: 14 + n bytes, part and block number in P3/P4.
        const QByteArray fw = makeBlock(0x20, 0x02, kMarkMore, QByteArray(256, 'x'), 3, 7, 0);
        QCOMPARE(fw.size(), 270);
        QCOMPARE(param(fw, 3), uint16_t(3));
        QCOMPARE(param(fw, 4), uint16_t(7));
        QCOMPARE(makeBlock(0x20, 0x02, kMarkLast, QByteArray(1, 'y'), 3, 8, 0).size(), 15);
    }

    void displayEdids()
    {
        QSet<QByteArray> seen;
        // Each of the eight displays gets its own EDID. A set of distinct byte arrays that ends
        // with eight entries proves no two are equal.
        for (int k = 1; k <= 8; ++k) {
            // 256 bytes are two 128-byte EDID blocks. The first starts with the standard EDID
            // header, byte 126 counts one extension, and byte 128 is that extension's tag.
            const QByteArray e = generateDisplayEdid(k);
            QCOMPARE(e.size(), 256);
            QCOMPARE(e.left(8), QByteArray::fromHex("00FFFFFFFFFFFF00"));
            QVERIFY(edidBlockSumsOk(e));
            QCOMPARE(uint8_t(e[126]), uint8_t(1));
            QCOMPARE(uint8_t(e[128]), uint8_t(0x02));
            seen.insert(e);
        }
        QCOMPARE(seen.size(), 8);
        // A default DeviceState keeps display k's EDID at index k-1.
        QCOMPARE(DeviceState().displayEdid[2], generateDisplayEdid(3));
    }

    void faultSyntax()
    {
        QString err;
        // The rule syntax is step, then @count, then = and actions. "02:03" is the command step
        // with its command and sub, and @3 fires only on the third match.
        auto r = FaultPlan::parse(QStringLiteral("02:03@3=drop"), &err);
        QVERIFY2(r, qPrintable(err));
        QCOMPARE(r->step, FaultStep::Command);
        QCOMPARE(r->cmd, 0x02);
        QCOMPARE(r->sub, 0x03);
        QVERIFY(!r->fires(2) && r->fires(3) && !r->fires(4));
        // "2+" fires from the second match on, and the actions are separated by commas.
        r = FaultPlan::parse(QStringLiteral("edid-block@2+=datasum,delay:10"));
        QVERIFY(r && r->step == FaultStep::EdidBlock && r->actions.size() == 2);
        QVERIFY(!r->fires(1) && r->fires(2) && r->fires(9));
        // With no @ the rule fires from the first match. split's two numbers land in a and b.
        r = FaultPlan::parse(QStringLiteral("any=split:3:5"));
        QVERIFY(r && r->fires(1) && r->actions[0].a == 3 && r->actions[0].b == 5);
        // With "2,4" the rule fires on the fourth match but not the third; the status argument is
        // read as hex, so 44 is 0x44.
        r = FaultPlan::parse(QStringLiteral("fw-block@2,4=status:44"));
        QVERIFY(r && !r->fires(3) && r->fires(4) && r->actions[0].a == 0x44);
        // These are rejected: a missing action, an unknown action, an unknown step, a zero count,
        // a non-numeric count, an action used as a step, and delay without its argument.
        for (const char *bad : {"02:03", "02:03=explode", "nothing=drop", "02:03@0=drop",
                                "02:03@x=drop", "delay=delay", "02:03=delay"})
            QVERIFY2(!FaultPlan::parse(QLatin1String(bad)), bad);

        FaultPlan plan;
        // Each match call advances the counters of the rules it concerns. The first command is
        // any's first (it fires); 02:01 is any's second and not 02:03; the next 02:03 is 02:03's
        // second, so Drop fires.
        QVERIFY(plan.add(QStringLiteral("02:03@2=drop")));
        QVERIFY(plan.add(QStringLiteral("any@1=delay:5")));
        QCOMPARE(plan.match(FaultStep::Command, 0x02, 0x03, true).size(), 1); // any@1
        QCOMPARE(plan.match(FaultStep::Command, 0x02, 0x01, true).size(), 0); // any@2, 02:03 not
        QCOMPARE(plan.match(FaultStep::Command, 0x02, 0x03, true)[0].type, FaultAction::Type::Drop);
        // "any" covers only the stream steps, so a UDP search matches nothing.
        QCOMPARE(plan.match(FaultStep::UdpSearch).size(), 0); // any: streams only
    }

    void stateDump()
    {
        DeviceState s;
        // The arrays are zero-based while the dump's names are one-based: routes[4] prints as
        // route.5, and inputConn[2] prints as input.3 in two hex digits.
        s.routes[4] = 3;
        s.inputConn[2] = 0x01;
        const QString d = s.dump();
        QVERIFY(d.contains(QLatin1String("\nroute.5=3\n")));
        QVERIFY(d.contains(QLatin1String("\ninput.3.connection=01\n")));
        // A default state starts with power on and gives module 1 its default MAC.
        QVERIFY(d.startsWith(QLatin1String("power=on\n")));
        QVERIFY(d.contains(QLatin1String("\nmodule.1.mac=02-4D-58-00-00-01\n")));
    }
};

QTEST_GUILESS_MAIN(TstSimFrames)
#include "tst_simframes.moc"
