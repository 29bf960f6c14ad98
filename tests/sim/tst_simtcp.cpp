// The TCP endpoint driven by a raw socket: command set, refusals, faults, pacing, and the
// simulator both in its own thread and in the test's thread.
#include "simclient.h"
#include "simframes.h"
#include "simulator.h"

#include <QSignalSpy>

using namespace mxsim;

namespace {

SimOptions freePort()
{
    SimOptions o;
    o.tcpPort = 0;
    return o;
}

QByteArray power(uint16_t p1, uint8_t sub)
{
    return makeFrame(0x10, sub, p1, 0, kPowerP3, kPowerP4);
}

bool answers(const QByteArray &reply, const QByteArray &request)
{
    return reply.size() == 13 && frameSumOk(reply) && reply.left(4) == request.left(4);
}

} // namespace

class TstSimTcp : public QObject {
    Q_OBJECT
private slots:
    void commandSet()
    {
        SimulatorThread t(freePort());
        QString err;
        QVERIFY2(t.start(&err), qPrintable(err));
        RawClient c;
        QVERIFY(c.connectTo(t.sim()->tcpPort()));

        // Routing input 3 to output 5, then reading it back (byte 6).
        QByteArray req = makeFrame(0x02, 0x03, 3, 5);
        QByteArray r = c.exchange(req, 13);
        QVERIFY(answers(r, req));
        QVERIFY(uint8_t(r[4]) != 0xFF);
        req = makeFrame(0x02, 0x01, 5);
        r = c.exchange(req, 13);
        QVERIFY(answers(r, req));
        QCOMPARE(uint8_t(r[6]), uint8_t(3));
        QCOMPARE(t.sim()->state().routes[4], uint8_t(3));

        // The literal worked frames: type query, power query.
        r = c.exchange(QByteArray::fromHex("A55B0101FE0000000000000000"), 13);
        QVERIFY(answers(r, QByteArray::fromHex("A55B0101")));
        QCOMPARE(uint8_t(r[4]), uint8_t(1));
        r = c.exchange(QByteArray::fromHex("A55B1001FE0000002DD2D32EF1"), 13);
        QCOMPARE(uint8_t(r[6]), uint8_t(0xFF));
        r = c.exchange(makeFrame(0x01, 0x02, kWhole), 13);
        QCOMPARE(uint8_t(r[4]), uint8_t(8));
        QCOMPARE(uint8_t(r[6]), uint8_t(8));
        r = c.exchange(makeFrame(0x01, 0x03, kWhole), 13);
        QCOMPARE(uint8_t(r[4]), uint8_t(1));
        QCOMPARE(uint8_t(r[6]), uint8_t(10));

        // Connection states, including a weird value, and a switch.
        t.sim()->setInputConnection(3, 0x01);
        t.sim()->setOutputConnection(2, 0xFF);
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x01, 0x04, 3), 13)[6]), uint8_t(0x01));
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x01, 0x04, 4), 13)[6]), uint8_t(0x00));
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x01, 0x05, 2), 13)[6]), uint8_t(0xFF));
        QVERIFY(uint8_t(c.exchange(makeFrame(0x04, 0x03, kOff), 13)[4]) != 0xFF);
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x04, 0x04, kWhole), 13)[6]), uint8_t(0x00));
        QVERIFY(!t.sim()->state().ir);

        // Refusals: ports outside 1..8, bad switch values, unknown commands, no power key.
        for (const QByteArray &bad :
             {makeFrame(0x02, 0x03, 9, 1), makeFrame(0x02, 0x03, 1, 0), makeFrame(0x02, 0x01, 0),
              makeFrame(0x01, 0x04, 9), makeFrame(0x01, 0x0B, 0x0001),
              makeFrame(0x03, 0x02, 0xF010, 1), makeFrame(0x77, 0x01),
              makeFrame(0x10, 0x01, kWhole)}) {
            r = c.exchange(bad, 13);
            QVERIFY2(answers(r, bad) && uint8_t(r[4]) == 0xFF, qPrintable(hexUpper(bad)));
        }

        // Powered off: everything but the power commands is refused.
        QVERIFY(uint8_t(c.exchange(power(kOff, 0x02), 13)[4]) != 0xFF);
        QCOMPARE(uint8_t(c.exchange(power(kWhole, 0x01), 13)[6]), uint8_t(0x00));
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x02, 0x01, 1), 13)[4]), uint8_t(0xFF));
        QVERIFY(uint8_t(c.exchange(power(kOn, 0x02), 13)[4]) != 0xFF);
        QCOMPARE(uint8_t(c.exchange(makeFrame(0x02, 0x01, 1), 13)[6]), uint8_t(1));

        // A frame with a bad checksum gets no answer; junk before a frame is skipped.
        QByteArray broken = makeFrame(0x02, 0x01, 1);
        broken[12] = char(broken[12] + 1);
        QVERIFY(c.exchange(broken, 13, 300).isEmpty());
        r = c.exchange(QByteArray::fromHex("0011A5") + makeFrame(0x02, 0x01, 2), 13);
        QCOMPARE(uint8_t(r[6]), uint8_t(2));
        const auto rx = t.sim()->received();
        QCOMPARE(rx.at(rx.size() - 2).kind, RxRecord::Kind::Junk);
        QCOMPARE(rx.at(rx.size() - 2).bytes, QByteArray::fromHex("0011A5"));
        QCOMPARE(rx.last().bytes, makeFrame(0x02, 0x01, 2));
        QCOMPARE(t.sim()->receivedFrames().first(), makeFrame(0x02, 0x03, 3, 5));
    }

    void faults()
    {
        SimulatorThread t(freePort());
        QVERIFY(t.start());
        Simulator *s = t.sim();
        for (const char *f : {"02:01@1=drop", "02:01@2=badsum", "02:01@3=echo", "02:01@4=status:FF",
                              "02:01@5=delay:250", "02:01@6=split:3:40", "02:01@7=trailing:4",
                              "02:01@8=byte:6:07", "02:01@9=close"})
            QVERIFY2(s->addFault(QLatin1String(f)), f);
        RawClient c;
        QVERIFY(c.connectTo(s->tcpPort()));
        const QByteArray req = makeFrame(0x02, 0x01, 4);

        QVERIFY(c.exchange(req, 13, 300).isEmpty()); // 1 drop
        QByteArray r = c.exchange(req, 13);          // 2 bad checksum
        QVERIFY(r.size() == 13 && !frameSumOk(r) && r.left(4) == req.left(4));
        r = c.exchange(req, 13); // 3 wrong echo
        QVERIFY(frameSumOk(r) && uint8_t(r[3]) == (0x01 ^ 0x80));
        r = c.exchange(req, 13); // 4 refused
        QVERIFY(answers(r, req) && uint8_t(r[4]) == 0xFF);
        QElapsedTimer timer; // 5 delayed
        timer.start();
        r = c.exchange(req, 13);
        QVERIFY(answers(r, req));
        QVERIFY2(timer.elapsed() >= 240, qPrintable(QString::number(timer.elapsed())));
        c.socket.readAll(); // 6 split in three writes
        c.send(req);
        const QByteArray first = c.read(1);
        QVERIFY2(first.size() > 0 && first.size() <= 5, qPrintable(hexUpper(first)));
        r = first + c.read(13 - int(first.size()));
        QVERIFY(answers(r, req));
        r = c.exchange(req, 17); // 7 trailing bytes
        QCOMPARE(r.size(), 17);
        QVERIFY(answers(r.left(13), req));
        QCOMPARE(r.mid(13), QByteArray(4, char(0xEE)));
        r = c.exchange(req, 13); // 8 chosen byte 6
        QVERIFY(answers(r, req) && uint8_t(r[6]) == 7);
        c.send(req); // 9 connection closed
        QVERIFY(c.socket.state() == QAbstractSocket::UnconnectedState ||
                c.socket.waitForDisconnected(2000));
        RawClient again;
        QVERIFY(again.connectTo(s->tcpPort()));
        QVERIFY(answers(again.exchange(req, 13), req));
    }

    void pacing()
    {
        SimulatorThread t(freePort());
        QVERIFY(t.start());
        t.sim()->setBaudRate(2400); // 26 bytes over the line: about 108 ms
        RawClient c;
        QVERIFY(c.connectTo(t.sim()->tcpPort()));
        const QByteArray req = makeFrame(0x01, 0x01, kWhole);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(answers(c.exchange(req, 13), req));
        const qint64 paced = timer.elapsed();
        QVERIFY2(paced >= 100 && paced < 1000, qPrintable(QString::number(paced)));
        t.sim()->setBaudRate(0);
        timer.restart();
        QVERIFY(answers(c.exchange(req, 13), req));
        QVERIFY2(timer.elapsed() < paced, qPrintable(QString::number(timer.elapsed())));
    }

    void lineStartsWhenTheHostWrites()
    {
        // A serial line carries the host's bytes from the moment they are written. The simulator
        // here shares the test's thread and reads the request only after a long hold, as a
        // process woken late would. By then the whole exchange has crossed the line, so the
        // answer comes at once, not a line time after the late read.
        constexpr int kBaud = 2400;      // 26 bytes over the line: about 108 ms
        constexpr int kLateReadMs = 150; // the simulator's thread busy elsewhere
        constexpr int kLimitMs = 200;    // counted from the read, the line would end at 258 ms
        Simulator sim(freePort());
        QVERIFY(sim.start());
        sim.setBaudRate(kBaud);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                                3000));
        const QByteArray req = makeFrame(0x01, 0x01, kWhole);
        QElapsedTimer timer;
        timer.start();
        socket.write(req);
        socket.flush();
        QThread::msleep(kLateReadMs);
        QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 13; }, 3000));
        QVERIFY(answers(socket.read(13), req));
        QVERIFY2(timer.elapsed() >= kLateReadMs && timer.elapsed() < kLimitMs,
                 qPrintable(QString::number(timer.elapsed())));
    }

    void incompleteItems()
    {
        // An item still crossing a slow line is not stale however long it takes; one whose
        // sender fell silent is dropped, and the next item is answered as if it never came.
        SimulatorThread t(freePort());
        QVERIFY(t.start());
        t.sim()->editConfig([](SimConfig &c) { c.partialTimeoutMs = 150; });
        t.sim()->setBaudRate(300); // a frame takes 433 ms to cross
        RawClient c;
        QVERIFY(c.connectTo(t.sim()->tcpPort()));
        const QByteArray req = makeFrame(0x01, 0x01, kWhole);
        QVERIFY(answers(c.exchange(req, 13, 5000), req));

        t.sim()->setBaudRate(0);
        c.send(req.left(7));
        QVERIFY(c.read(1, 400).isEmpty());
        QVERIFY(answers(c.exchange(req, 13), req));
        const QList<RxRecord> got = t.sim()->received();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[1].kind, RxRecord::Kind::Junk);
        QCOMPARE(got[1].bytes, req.left(7));
    }

    void inTestThread()
    {
        // The program's waits pump the event loop; the simulator then runs in the same thread.
        Simulator sim(freePort());
        QVERIFY(sim.start());
        QSignalSpy spy(&sim, &Simulator::itemReceived);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; },
                                3000));
        const QByteArray req = makeFrame(0x02, 0x03, 8, 1);
        socket.write(req);
        QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 13; }, 3000));
        QVERIFY(answers(socket.read(13), req));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(sim.state().routes[0], uint8_t(8));
    }
};

QTEST_GUILESS_MAIN(TstSimTcp)
#include "tst_simtcp.moc"
