// matrix-web's HTTP front against hostile and impolite clients: heads judged before bodies,
// every buffer, wait and count bounded, the answers of pipelined requests in order. Hostile
// clients are separate processes (tests/web/hostile.py) from addresses of their own on
// 127.0.0.0/8; the service's resident memory is read from /proc while they run, and the matrix
// must go on being served through it all.
#include "webfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>

using namespace WebTest;

namespace {
const QHostAddress kLocal(QHostAddress::LocalHost);
// Small limits, so that time-outs and caps show within seconds.
constexpr int kHeaderMs = 2000;
constexpr int kIdleMs = 3000;
constexpr int kPingMs = 400;
constexpr int kPerClient = 4;
constexpr int kConnections = 40;
constexpr int kTokenReserve = 4;
constexpr qint64 kMaxResidentKiB = 64 * 1024;
// What hostile traffic may leave behind once its clients are gone.
constexpr qint64 kLeftoverKiB = 8 * 1024;

qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// One hostile client process.
std::unique_ptr<QProcess> Hostile(quint16 port, const QStringList &arguments, int source)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("python3"));
    process->setArguments(
        QStringList{QStringLiteral(MX_SOURCE_DIR "/tests/web/hostile.py")} + arguments +
        QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--source"),
                    QStringLiteral("127.0.0.%1").arg(source)});
    process->start();
    return process;
}

QByteArray LastLine(QProcess &process)
{
    process.waitForFinished(30000);
    return process.readAllStandardOutput().trimmed().split('\n').last();
}

// Sends `bytes` on a fresh connection and reads until `until` is in the input, the connection
// ends or `ms` pass.
QByteArray Exchange(quint16 port, const QByteArray &bytes, const QByteArray &until, int ms = 3000)
{
    QTcpSocket socket;
    socket.connectToHost(kLocal, port);
    socket.waitForConnected(2000);
    socket.write(bytes);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !got.contains(until)) {
        if (!socket.waitForReadyRead(50) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        got += socket.readAll();
    }
    return got + socket.readAll();
}
} // namespace

class tst_WebFront : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headIsJudgedBeforeTheBody_data();
    void headIsJudgedBeforeTheBody();
    void continueIsAnsweredBeforeTheBody();
    void pipelinedAnswersComeInOrder();
    void idleAndSlowConnectionsAreClosed();
    void connectionCapsRefuseAtOnceAndServeTokenHolders();
    void webSocketsAreBoundedAndKeptAlive();
    void fiftyHostileClientsLeaveMemoryBounded();

private:
    QByteArray Head(const QByteArray &method, const QByteArray &path, const QByteArray &headers)
    {
        return method + ' ' + path +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(FWebPort) + "\r\n" + headers +
               "\r\n";
    }
    QByteArray Bearer() const { return "Authorization: Bearer " + FToken + "\r\n"; }

    QTemporaryDir FDir;
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    TWebProcess FWeb;
    quint16 FWebPort = 0;
    QByteArray FToken;
};

void tst_WebFront::initTestCase()
{
    const quint16 simPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(simPort));
    QVERIFY(FSim->start());
    FWebPort = FreePort();
    const QString tokenPath = FDir.filePath(QStringLiteral("token"));
    QStringList arguments{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                          QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FWebPort),
                          QStringLiteral("--token-file"), tokenPath, QStringLiteral("--poll"),
                          QStringLiteral("500"),
                          // Every client is capped by its own address here, loopback too.
                          QStringLiteral("--trusted-proxy"), QStringLiteral("none")};
    for (const QString &limit :
         {QStringLiteral("header-ms=%1").arg(kHeaderMs), QStringLiteral("idle-ms=%1").arg(kIdleMs),
          QStringLiteral("send-ms=1000"), QStringLiteral("per-client=%1").arg(kPerClient),
          QStringLiteral("connections=%1").arg(kConnections),
          QStringLiteral("token-reserve=%1").arg(kTokenReserve),
          QStringLiteral("ws-ping-ms=%1").arg(kPingMs),
          QStringLiteral("ws-pong-ms=%1").arg(kPingMs)})
        arguments << QStringLiteral("--limit") << limit;
    QVERIFY(FWeb.Start(arguments));
    QFile token(tokenPath);
    QVERIFY(token.open(QIODevice::ReadOnly));
    FToken = token.readAll().trimmed();
    THttpClient probe(kLocal, FWebPort);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(probe.Request("GET", "/api/v1/status").json()), 10000);
}

void tst_WebFront::headIsJudgedBeforeTheBody_data()
{
    QTest::addColumn<QByteArray>("request"); // a head only: no body is ever sent
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header"); // a header the answer must carry, in lower case
    const QByteArray put = "PUT", route = "/api/v1/outputs/1/input";
    const QByteArray huge = "Content-Length: 209715200\r\n";
    QTest::newRow("200 MiB body, with token")
        << Head(put, route, huge + Bearer()) << 413 << QByteArray("connection: close");
    QTest::newRow("200 MiB body, no token") << Head(put, route, huge) << 413 << QByteArray();
    QTest::newRow("no token") << Head(put, route, "Content-Length: 11\r\n") << 401
                              << QByteArray("www-authenticate: bearer");
    QTest::newRow("wrong token") << Head(put, route,
                                         "Content-Length: 11\r\nAuthorization: "
                                         "Bearer nope\r\n")
                                 << 401 << QByteArray("www-authenticate: bearer");
    QTest::newRow("request line too long")
        << Head("GET", "/" + QByteArray(10000, 'a'), {}) << 414 << QByteArray();
    QTest::newRow("header too large")
        << Head("GET", "/api/v1/status", "X-Big: " + QByteArray(20000, 'b') + "\r\n") << 431
        << QByteArray();
    QByteArray many;
    for (int i = 0; i < 100; ++i)
        many += "X-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("too many headers") << Head("GET", "/api/v1/status", many) << 431 << QByteArray();
    QTest::newRow("wrong method") << Head("POST", "/api/v1/status", "Content-Length: 2\r\n") << 405
                                  << QByteArray("allow: get, head");
    QTest::newRow("wrong method, page")
        << Head("DELETE", "/", {}) << 405 << QByteArray("allow: get, head");
    QTest::newRow("HEAD") << Head("HEAD", "/api/v1/status", {}) << 200
                          << QByteArray("content-length: ");
    QTest::newRow("HEAD of the page")
        << Head("HEAD", "/", {}) << 200 << QByteArray("content-security-policy");
    QTest::newRow("chunked and length")
        << Head(put, route, "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") << 400
        << QByteArray();
    QTest::newRow("no CORS by default")
        << Head("GET", "/api/v1/status",
                "Origin: http://127.0.0.1:" + QByteArray::number(FWebPort) + "\r\n")
        << 200 << QByteArray("content-type");
}

void tst_WebFront::headIsJudgedBeforeTheBody()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    const QByteArray answer = Exchange(FWebPort, request, "\r\n\r\n");
    QCOMPARE(answer.left(12), "HTTP/1.1 " + QByteArray::number(status));
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n")).toLower();
    QVERIFY2(head.contains(header), head.constData());
    QVERIFY(!head.contains("access-control-allow-origin"));
    if (request.startsWith("HEAD")) {
        // Nothing after the head, though Content-Length tells the size of the GET's body.
        QCOMPARE(answer.size(), answer.indexOf("\r\n\r\n") + 4);
        QVERIFY(!head.contains("content-length: 0\r"));
    }
}

void tst_WebFront::continueIsAnsweredBeforeTheBody()
{
    FSim->sim()->clearReceived();
    QTcpSocket socket;
    socket.connectToHost(kLocal, FWebPort);
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray body = Route(5);
    // The scheme's name in lower case is the same scheme.
    socket.write(Head("PUT", "/api/v1/outputs/2/input",
                      "authorization: bearer " + FToken + "\r\nExpect: 100-continue\r\n" +
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += socket.readAll()).contains("\r\n\r\n"), 2000);
    QCOMPARE(got, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write(body);
    QTRY_VERIFY_WITH_TIMEOUT((got += socket.readAll()).contains("HTTP/1.1 200"), 5000);
    QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(5, 2)});
}

void tst_WebFront::pipelinedAnswersComeInOrder()
{
    // The route waits for the (slow) matrix while the reads behind it could be answered at
    // once; they still come after it, in the order asked.
    QVERIFY(FSim->sim()->addFault(QStringLiteral("02:03=delay:300")));
    const QByteArray body = Route(7);
    QByteArray requests;
    requests += Head("PUT", "/api/v1/outputs/3/input",
                     Bearer() + "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
                body;
    requests += Head("GET", "/api/v1/link", {});
    requests += Head("GET", "/api/v1/tags", {});
    requests += Head("GET", "/api/v1/nothing", {});
    requests += Head("GET", "/api/v1/power", "Connection: close\r\n");
    QByteArray got = Exchange(FWebPort, requests, "\"known\"", 5000);
    FSim->sim()->clearFaults();
    QList<QByteArray> bodies;
    QList<int> statuses;
    THttpAnswer answer;
    while (TakeAnswer(got, &answer)) {
        statuses << answer.status;
        bodies << answer.body;
    }
    QCOMPARE(statuses, (QList<int>{200, 200, 200, 404, 200}));
    QVERIFY(bodies[0].contains("\"output\":3"));
    QVERIFY(bodies[1].contains("\"link\""));
    QVERIFY(bodies[2].contains("\"inputs\""));
    QVERIFY(bodies[4].contains("\"on\""));
}

void tst_WebFront::idleAndSlowConnectionsAreClosed()
{
    // A head sent a byte at a time is cut off after the head time-out.
    const auto slow = Hostile(FWebPort,
                              {QStringLiteral("slow"), QStringLiteral("--seconds"),
                               QString::number(kHeaderMs * 3 / 1000)},
                              20);
    // A keep-alive connection is closed after the idle time, not before.
    QTcpSocket idle;
    idle.connectToHost(kLocal, FWebPort);
    QVERIFY(idle.waitForConnected(2000));
    idle.write(Head("GET", "/api/v1/link", {}));
    QByteArray answer;
    QTRY_VERIFY2_WITH_TIMEOUT((answer += idle.readAll()).contains("200 OK"), answer.constData(),
                              2000);
    QTest::qWait(kIdleMs / 2);
    QCOMPARE(idle.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, kIdleMs * 2);
    QCOMPARE(LastLine(*slow), QByteArray("closed yes"));
}

void tst_WebFront::connectionCapsRefuseAtOnceAndServeTokenHolders()
{
    // A keep-alive client with the token, connected before the crowd.
    THttpClient regular(kLocal, FWebPort);
    QCOMPARE(regular.Request("GET", "/api/v1/link").status, 200);

    // Connections that send nothing, from addresses of their own.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    const auto open = [&crowd, this](int source, int count) {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(source)));
            socket->connectToHost(kLocal, FWebPort);
            socket->waitForConnected(2000);
            crowd.push_back(std::move(socket));
        }
    };
    const auto connected = [&crowd] {
        return std::count_if(crowd.begin(), crowd.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        });
    };
    // One address may hold kPerClient connections; more are refused at once.
    open(30, kPerClient + 6);
    QTRY_COMPARE_WITH_TIMEOUT(connected(), qsizetype(kPerClient), 1000);
    // More addresses fill every connection not kept for token holders (the regular client holds
    // one).
    for (int source = 31; connected() < kConnections - kTokenReserve - 1; ++source)
        open(source,
             std::min<int>(kPerClient, int(kConnections - kTokenReserve - 1 - connected())));
    QTest::qWait(100);
    QCOMPARE(connected(), qsizetype(kConnections - kTokenReserve - 1));
    THttpClient stranger(kLocal, FWebPort);
    const THttpAnswer refused = stranger.Request("GET", "/api/v1/link");
    QCOMPARE(refused.status, 503);
    QCOMPARE(refused.code(), QStringLiteral("connection_limit"));
    QVERIFY(refused.head.toLower().contains("retry-after: "));
    THttpClient holder(kLocal, FWebPort);
    QCOMPARE(
        holder.Request("GET", "/api/v1/link", {}, {{"Authorization", "Bearer " + FToken}}).status,
        200);
    // At the cap itself a new connection is closed at once, and those open are still served.
    open(50, kTokenReserve);
    QTRY_COMPARE_WITH_TIMEOUT(crowd.back()->state(), QAbstractSocket::UnconnectedState, 1000);
    QCOMPARE(regular.Request("GET", "/api/v1/link").status, 200);
    QCOMPARE(
        holder.Request("GET", "/api/v1/link", {}, {{"Authorization", "Bearer " + FToken}}).status,
        200);
    // Connections that never send a request go after the head time-out; then everyone is
    // served again.
    QTRY_COMPARE_WITH_TIMEOUT(connected(), qsizetype(0), kHeaderMs * 2);
    THttpClient later(kLocal, FWebPort);
    QCOMPARE(later.Request("GET", "/api/v1/link").status, 200);
}

void tst_WebFront::webSocketsAreBoundedAndKeptAlive()
{
    // A message that never ends is cut off at the limit.
    const auto endless = Hostile(
        FWebPort, {QStringLiteral("wsmessage"), QStringLiteral("--seconds"), QStringLiteral("3")},
        50);
    const QList<QByteArray> sent = LastLine(*endless).split(' ');
    QCOMPARE(sent.value(3), QByteArray("101"));
    QVERIFY2(sent.value(1).toLongLong() < 1024 * 1024, sent.value(1).constData());

    // A client that answers pings stays past the idle time; one that does not is closed.
    QWebSocket polite;
    QSignalSpy politeClosed(&polite, &QWebSocket::disconnected);
    polite.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(FWebPort)));
    QTRY_COMPARE_WITH_TIMEOUT(polite.state(), QAbstractSocket::ConnectedState, 3000);
    QTcpSocket silent; // a raw WebSocket that never reads its pings
    silent.connectToHost(kLocal, FWebPort);
    QVERIFY(silent.waitForConnected(2000));
    silent.write(Head("GET", "/api/v1/events",
                      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(silent.peek(12) == "HTTP/1.1 101", 3000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, kPingMs * 6);
    QTest::qWait(kIdleMs + kPingMs);
    QCOMPARE(politeClosed.count(), 0);
    QCOMPARE(polite.state(), QAbstractSocket::ConnectedState);
}

void tst_WebFront::fiftyHostileClientsLeaveMemoryBounded()
{
    const qint64 pid = FWeb.Process().processId();
    const qint64 idle = ResidentKiB(pid);
    QVERIFY(idle > 0);
    // Fifty clients from fifty addresses, five of each kind, among them 200 MiB and 1 GiB
    // bodies and WebSocket messages that never end.
    const QList<QStringList> kinds{
        {QStringLiteral("body"), QStringLiteral("--size"), QStringLiteral("209715200")},
        {QStringLiteral("chunked"), QStringLiteral("--size"), QStringLiteral("1073741824")},
        {QStringLiteral("body"), QStringLiteral("--size"), QStringLiteral("1073741824")},
        {QStringLiteral("headers")},
        {QStringLiteral("line")},
        {QStringLiteral("noread")},
        {QStringLiteral("wsmessage")},
        {QStringLiteral("wsping")},
        {QStringLiteral("slow")},
        {QStringLiteral("hold"), QStringLiteral("--size"), QStringLiteral("4")},
    };
    constexpr int kClients = 50;
    constexpr int kSeconds = 8;
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(Hostile(FWebPort,
                                  kinds[i % kinds.size()] + QStringList{QStringLiteral("--seconds"),
                                                                        QString::number(kSeconds)},
                                  100 + i));
    // Meanwhile the matrix is served: reads and routes go through, and memory stays bounded.
    THttpClient client(kLocal, FWebPort);
    qint64 peak = idle;
    int routed = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSeconds * 1000) {
        peak = std::max(peak, ResidentKiB(pid));
        const THttpAnswer answer =
            client.Request("PUT", "/api/v1/outputs/8/input", Route(routed % 8 + 1),
                           {{"Authorization", "Bearer " + FToken}});
        QCOMPARE(answer.status, 200);
        QCOMPARE(client.Request("GET", "/api/v1/status").status, 200);
        ++routed;
        QTest::qWait(100);
    }
    for (auto &process : clients) {
        // Finished already, or within the time.
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(20000));
        QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    }
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the service's quarantine keeps what it freed, so the figures are
    // taken in the normal build; the attack itself runs in both for the memory-error checks.
    QVERIFY2(peak < kMaxResidentKiB, qPrintable(QStringLiteral("peak %1 KiB").arg(peak)));
    QTRY_VERIFY2_WITH_TIMEOUT(
        ResidentKiB(pid) < idle + kLeftoverKiB,
        qPrintable(QStringLiteral("idle %1 KiB, now %2 KiB").arg(idle).arg(ResidentKiB(pid))),
        kIdleMs * 2);
#endif
    qInfo("resident: idle %lld KiB, peak %lld KiB, %d routes while under attack", idle, peak,
          routed);
}

QTEST_GUILESS_MAIN(tst_WebFront)
#include "tst_webfront.moc"
