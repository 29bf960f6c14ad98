// The UDP side of the network modules, on 127.0.0.1 with free ports only: nothing is broadcast.
#include "simframes.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace mxsim;

namespace {

SimOptions udpOptions()
{
    // Port 0 makes the simulator bind free ports; the tests read the chosen ones back through
    // udpSearchPort() and udpConfigPort().
    SimOptions o;
    o.tcp = false;
    o.udp = true;
    o.udpAddress = QHostAddress(QHostAddress::LocalHost);
    o.udpSearchPort = 0;
    o.udpConfigPort = 0;
    // A second module makes every search answer two records, and its dhcp of 1 shows up later at
    // byte 54 of its answer.
    ModuleState second;
    second.mac = QByteArray::fromHex("024D58000002");
    second.ip = {10, 1, 2, 3};
    second.mask = {255, 255, 0, 0};
    second.name = QString(32, QLatin1Char('N')); // exactly 32 characters, no closing zero
    second.dhcp = 1;
    o.initial.modules.append(second);
    return o;
}

// Returns once atLeast datagrams are in or ms has passed; the inner loop drains everything
// pending, so the list can hold more than atLeast.
QList<QNetworkDatagram> collect(QUdpSocket &s, int atLeast, int ms)
{
    QList<QNetworkDatagram> got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && got.size() < atLeast) {
        if (!s.hasPendingDatagrams())
            s.waitForReadyRead(int(qMax<qint64>(1, ms - t.elapsed())));
        while (s.hasPendingDatagrams())
            got << s.receiveDatagram();
    }
    return got;
}

// The record holds the MAC at 0–5, the address at 6–9, the gateway at 10–13 and the mask at 14–17;
// byte 18 is the auto flag and the tag at 42 becomes the module's name.
QByteArray configRequest(const QByteArray &mac, std::array<uint8_t, 4> ip,
                         std::array<uint8_t, 4> gw, std::array<uint8_t, 4> mask, bool autoIp,
                         const QByteArray &tag)
{
    QByteArray r(kModuleConfigLen, '\0');
    r.replace(0, 6, mac);
    for (int i = 0; i < 4; ++i) {
        r[6 + i] = char(ip[size_t(i)]);
        r[10 + i] = char(gw[size_t(i)]);
        r[14 + i] = char(mask[size_t(i)]);
    }
    r[18] = char(autoIp ? 1 : 0);
    r[25] = char(autoIp ? 0x14 : 0x15);
    r.replace(42, int(tag.size()), tag);
    // 0xFF in the status byte marks the record as a request, since records with any other status
    // are treated as answers and ignored.
    r[74] = char(0xFF);
    // The checksum goes last so it covers every byte set above; a record changed after this gets
    // no answer (see broken below).
    fixConfigSum(r);
    return r;
}

} // namespace

class TstSimUdp : public QObject {
    Q_OBJECT
private slots:
    void search()
    {
        SimulatorThread t(udpOptions());
        QString err;
        QVERIFY2(t.start(&err), qPrintable(err));
        Simulator *s = t.sim();
        // A non-zero port other than 30600 shows that a free port was bound.
        QVERIFY(s->udpSearchPort() != 0 && s->udpSearchPort() != 30600);
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress::LocalHost, 0));

        pc.writeDatagram(QByteArray(1, 0x23), QHostAddress::LocalHost, s->udpSearchPort());
        auto got = collect(pc, 2, 2000);
        QCOMPARE(got.size(), 2);
        const QByteArray a = got[0].data();
        QCOMPARE(a.size(), kModuleAnswerLen);
        // Answers come from the search port itself, not from another socket.
        QCOMPARE(got[0].senderPort(), int(s->udpSearchPort()));
        QCOMPARE(a.left(18), QByteArray::fromHex("024D58000001"
                                                 "C0A80064"
                                                 "C0A80001"
                                                 "FFFFFF00"));
        QCOMPARE(a.mid(18, 4), QByteArray::fromHex("1F400001")); // values A, B big-endian
        QCOMPARE(a.mid(22, 11), QByteArray("Matrix-Sim\0", 11));
        // Byte 54 follows each module's dhcp value: 0 for the first, 1 for the one added in
        // udpOptions.
        QCOMPARE(uint8_t(a[54]), uint8_t(0));
        const QByteArray b = got[1].data();
        QCOMPARE(b.mid(22, 32), QByteArray(32, 'N'));
        QCOMPARE(uint8_t(b[54]), uint8_t(1));

        // Packed, repeated, with a 56-byte datagram first; anything but the 1-byte probe is
        // ignored.
        s->editConfig([](SimConfig &c) {
            c.udpPack = true;
            c.udpRepeat = 2;
            c.udpJunkFirst = 56;
        });
        // The two-byte datagram is ignored, so only the probe that follows produces the three
        // datagrams: 56 junk bytes, then a + b twice.
        pc.writeDatagram(QByteArray("##"), QHostAddress::LocalHost, s->udpSearchPort());
        pc.writeDatagram(QByteArray(1, 0x23), QHostAddress::LocalHost, s->udpSearchPort());
        got = collect(pc, 3, 2000);
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].data().size(), 56);
        QCOMPARE(got[1].data(), a + b);
        QCOMPARE(got[2].data(), a + b);
        // With udpRepeat at 2, no third copy follows.
        QVERIFY(collect(pc, 1, 200).isEmpty());

        // The fault silences the next search answer, but the request is still recorded.
        QVERIFY(s->addFault(QStringLiteral("udp-search@1=drop")));
        pc.writeDatagram(QByteArray(1, 0x23), QHostAddress::LocalHost, s->udpSearchPort());
        QVERIFY(collect(pc, 1, 300).isEmpty());
        const auto rx = s->received();
        // Four records: the first probe, the ignored "##", the second probe and the dropped one,
        // so ignored and unanswered datagrams are logged too.
        QCOMPARE(rx.size(), 4);
        QCOMPARE(rx[0].kind, RxRecord::Kind::Udp);
        QCOMPARE(rx[0].endpoint, QStringLiteral("udp:%1").arg(s->udpSearchPort()));
    }

    void configure()
    {
        SimulatorThread t(udpOptions());
        QVERIFY(t.start());
        Simulator *s = t.sim();
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress::LocalHost, 0));
        // An empty result means no answer within 600 ms, which is how the refused requests below
        // are checked.
        auto ask = [&](const QByteArray &req) {
            pc.writeDatagram(req, QHostAddress::LocalHost, s->udpConfigPort());
            const auto got = collect(pc, 1, 600);
            return got.isEmpty() ? QByteArray() : got[0].data();
        };
        const QByteArray mac2 = QByteArray::fromHex("024D58000002");

        // Static addresses for module 2.
        QByteArray r =
            ask(configRequest(mac2, {10, 1, 9, 9}, {10, 1, 0, 1}, {255, 255, 0, 0}, false, "Hall"));
        QCOMPARE(r.size(), kModuleConfigLen);
        QCOMPARE(r.mid(6, 12), QByteArray::fromHex("0A010909"
                                                   "0A010001"
                                                   "FFFF0000"));
        // A successful answer repeats the MAC at 19–24, sets status to 0 and carries a fresh
        // checksum in byte 75.
        QCOMPARE(r.mid(19, 6), mac2);
        QCOMPARE(uint8_t(r[74]), uint8_t(0));
        QCOMPARE(uint8_t(r[75]), configSum(r));
        auto m = s->state().modules[1];
        QCOMPARE(ModuleState::ipText(m.ip), QStringLiteral("10.1.9.9"));
        QCOMPARE(m.name, QStringLiteral("Hall"));
        QCOMPARE(m.dhcp, uint8_t(0));

        // Auto IP: an address of the simulator's choice in the same subnet.
        r = ask(configRequest(mac2, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, true, "Hall"));
        QCOMPARE(r.mid(6, 2), QByteArray::fromHex("0A01"));
        QVERIFY(r.mid(6, 4) != QByteArray::fromHex("0A010909"));
        QCOMPARE(s->state().modules[1].dhcp, uint8_t(1));

        // Conflict status configured: answered, nothing changed. Unknown MAC, bad checksum,
        // and records that are answers (status not 0xFF) get no answer.
        s->editConfig([](SimConfig &c) { c.udpConfigStatus = 0x20; });
        const QByteArray mac1 = QByteArray::fromHex("024D58000001");
        r = ask(configRequest(mac1, {192, 168, 0, 7}, {192, 168, 0, 1}, {255, 255, 255, 0}, false,
                              "X"));
        QCOMPARE(r.size(), kModuleConfigLen);
        QCOMPARE(uint8_t(r[74]), uint8_t(0x20));
        // The module keeps its existing address instead of taking 192.168.0.7.
        QCOMPARE(r.mid(6, 4), QByteArray::fromHex("C0A80064"));
        QVERIFY(ask(configRequest(QByteArray::fromHex("AABBCCDDEEFF"), {1, 2, 3, 4}, {}, {}, false,
                                  "X"))
                    .isEmpty());
        QByteArray broken = configRequest(mac1, {1, 2, 3, 4}, {}, {}, false, "X");
        // Adding one to the checksum byte leaves it out of step with the rest, so this record is
        // ignored.
        broken[75] = char(broken[75] + 1);
        QVERIFY(ask(broken).isEmpty());
        QByteArray answerLike = configRequest(mac1, {1, 2, 3, 4}, {}, {}, false, "X");
        // The checksum is refreshed after status 0 is set, so status is the only reason for the
        // silence.
        answerLike[74] = 0;
        fixConfigSum(answerLike);
        QVERIFY(ask(answerLike).isEmpty());
        // The fault replaces the configured 0x20 with 0x10 for one answer, and the checksum is
        // still recomputed.
        QVERIFY(s->addFault(QStringLiteral("udp-config@1=status:10")));
        r = ask(configRequest(mac1, {1, 2, 3, 4}, {}, {}, false, "X"));
        QCOMPARE(r.size(), kModuleConfigLen);
        QCOMPARE(uint8_t(r[74]), uint8_t(0x10));
        QCOMPARE(uint8_t(r[75]), configSum(r));
    }
};

QTEST_GUILESS_MAIN(TstSimUdp)
#include "tst_simudp.moc"
