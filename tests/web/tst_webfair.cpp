// matrix-web's link queue under load, end to end: anonymous clients that each keep a full line
// of commands waiting are served in turn, so the matrix receives their routes interleaved, each
// client's in its own order, every one once. The matrix runs at its real pace (57600 baud), so
// the lines really fill while the link works.
#include "webfixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <thread>

using namespace WebTest;

namespace {
const QHostAddress kLocal(QHostAddress::LocalHost);
constexpr int kBaud = 57600;
constexpr int kClients = 3;
constexpr int kCommands = 8; // each client's, sent at once on one connection
// While every client still has routes waiting, how far ahead of another one client may be: one
// for the client whose request came first and ran alone, one for the turn in progress.
constexpr int kMaxLead = 2;
constexpr int kAnswersMs = 20000;

// Client `c` (from 0) routes an output of its own to inputs 1, 2, ... in order.
int OutputOf(int client)
{
    return client + 1;
}
} // namespace

class tst_WebFair : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anonymousClientsAreServedInTurn();
    void answerGoesOutWhileTheNextJobRuns();
    void frontPanelChangeShowsUnderSteadyLoad();

private:
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    TWebProcess FWeb;
    quint16 FWebPort = 0;
};

void tst_WebFair::initTestCase()
{
    const quint16 simPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(simPort));
    QVERIFY(FSim->start());
    FSim->sim()->setBaudRate(kBaud);
    FWebPort = FreePort();
    // No token: clients on this computer may write anonymously, each address a client.
    QVERIFY(FWeb.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FWebPort),
                        QStringLiteral("--poll"), QStringLiteral("0")}));
    THttpClient probe(kLocal, FWebPort);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(probe.Request("GET", "/api/v1/status").json()), 10000);
}

void tst_WebFair::anonymousClientsAreServedInTurn()
{
    // Every client connected first, from an address of its own, then all send at once.
    std::array<QTcpSocket, kClients> clients;
    for (int c = 0; c < kClients; ++c) {
        QTcpSocket &socket = clients.at(std::size_t(c));
        QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(c + 2))));
        socket.connectToHost(kLocal, FWebPort);
        QVERIFY(socket.waitForConnected(2000));
    }
    FSim->sim()->clearReceived();
    for (int c = 0; c < kClients; ++c) {
        QByteArray pipeline;
        for (int input = 1; input <= kCommands; ++input)
            pipeline += RequestBytes(
                kLocal, FWebPort, "PUT",
                "/api/v1/outputs/" + QByteArray::number(OutputOf(c)) + "/input", Route(input));
        clients.at(std::size_t(c)).write(pipeline);
    }
    for (QTcpSocket &socket : clients)
        socket.flush();

    // Every command answered 200, each client's in order.
    for (QTcpSocket &socket : clients) {
        QByteArray buffer;
        QList<int> statuses;
        QElapsedTimer clock;
        clock.start();
        while (statuses.size() < kCommands && clock.elapsed() < kAnswersMs) {
            THttpAnswer answer;
            while (TakeAnswer(buffer, &answer))
                statuses << answer.status;
            if (statuses.size() < kCommands && socket.waitForReadyRead(100))
                buffer += socket.readAll();
        }
        QCOMPARE(statuses, QList<int>(kCommands, 200));
    }

    // The matrix received every route once, each client's in order, and the clients in turn.
    const QList<QByteArray> frames = RouteFrames(*FSim->sim());
    QCOMPARE(frames.size(), kClients * kCommands);
    QList<int> served(kClients);
    QStringList order;
    for (const QByteArray &frame : frames) {
        const int client = frame[6] - 1;
        QVERIFY(client >= 0 && client < kClients);
        QCOMPARE(frame, RouteFrame(served[client] + 1, OutputOf(client)));
        ++served[client];
        order << QString::number(client);
        const auto [least, most] = std::minmax_element(served.begin(), served.end());
        if (*least < kCommands)
            QVERIFY2(*most - *least <= kMaxLead, qPrintable(order.join(QLatin1Char(' '))));
    }
    qInfo("clients served in the order %s", qPrintable(order.join(QLatin1Char(' '))));
}

void tst_WebFair::answerGoesOutWhileTheNextJobRuns()
{
    // The first route's answer comes late, so that a salvo is queued behind it; the salvo's
    // routes are answered later still.
    constexpr int kFirstDelayMs = 100;
    constexpr int kSalvoDelayMs = 400;
    FSim->sim()->clearFaults();
    QVERIFY(FSim->sim()->addFault(QStringLiteral("02:03@1=delay:%1").arg(kFirstDelayMs)));
    QVERIFY(FSim->sim()->addFault(QStringLiteral("02:03@2+=delay:%1").arg(kSalvoDelayMs)));
    THttpClient first(kLocal, FWebPort);
    THttpClient salvo(kLocal, FWebPort);
    QElapsedTimer clock;
    clock.start();
    first.Send("PUT", "/api/v1/outputs/5/input", Route(2));
    QTest::qWait(kFirstDelayMs / 4);
    salvo.Send("POST", "/api/v1/salvo",
               R"({"routes":[{"output":6,"input":3},{"output":7,"input":4}]})");
    // The route's answer leaves as the salvo starts, not when it ends.
    QCOMPARE(first.Receive().status, 200);
    const qint64 answered = clock.elapsed();
    QVERIFY2(answered < kFirstDelayMs + kSalvoDelayMs, qPrintable(QString::number(answered)));
    QCOMPARE(salvo.Receive().status, 200);
    FSim->sim()->clearFaults();
}

void tst_WebFair::frontPanelChangeShowsUnderSteadyLoad()
{
    // A service of its own that follows the matrix every 100 ms, so that a round waits its
    // bound (three intervals) for the queue to empty, which it never does while the clients run.
    constexpr int kPollMs = 100;
    constexpr int kBusyClients = 8;
    constexpr int kLoadMs = 6000;
    constexpr int kFrontOutput = 8; // no client routes it
    TWebProcess web;
    const quint16 port = FreePort();
    QVERIFY(web.Start({QStringLiteral("--tcp"),
                       QStringLiteral("127.0.0.1:%1").arg(FSim->sim()->tcpPort()),
                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                       QStringLiteral("--poll"), QString::number(kPollMs)}));
    THttpClient probe(kLocal, port);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(probe.Request("GET", "/api/v1/status").json()), 10000);
    const int before =
        probe.Request("GET", "/api/v1/status").json()["routes"][kFrontOutput - 1].toInt();
    const int changed = before % mxsim::kPorts + 1;

    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kBusyClients; ++c)
        clients.emplace_back([&, c] {
            THttpClient client(kLocal, port);
            const QByteArray path = "/api/v1/outputs/" + QByteArray::number(c % 4 + 1) + "/input";
            for (int n = 0; !stop; ++n)
                failures += client.Request("PUT", path, Route(n % mxsim::kPorts + 1)).status != 200;
        });
    QTest::qWait(kPollMs);
    FSim->sim()->setRoute(kFrontOutput, changed); // at the front panel
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    while (!shown && clock.elapsed() < kLoadMs) {
        QTest::qWait(20);
        shown = probe.Request("GET", "/api/v1/status").json()["routes"][kFrontOutput - 1].toInt() ==
                changed;
    }
    const qint64 showed = clock.elapsed();
    stop = true;
    for (std::thread &client : clients)
        client.join();
    QVERIFY2(shown, "the change did not show while the clients kept the queue full");
    qInfo("shown after %lld ms", showed);
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(tst_WebFair)
#include "tst_webfair.moc"
