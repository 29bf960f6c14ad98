// matrix-web serving HTTPS and WSS itself (--cert, --key) with a certificate openssl makes for
// the test: requests and events go through TLS, and the front's limits hold there as they do in
// the clear: a handshake that never ends, or a session that never sends its request, is dropped
// when the head's time is up; a body over the limit is refused before it is read; a WebSocket
// message over the limit ends the socket.
#include "selfsigned.h"
#include "webfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>

using namespace WebTest;

namespace {
const QHostAddress kLocal(QHostAddress::LocalHost);
constexpr int kHeaderMs = 1500;
// A dropped connection goes this long after its time at most (the event loop, a busy machine).
constexpr int kLateMs = 1500;
constexpr int kWsMessage = 1024;
constexpr int kEventMs = 5000;
} // namespace

class tst_WebTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void httpsAnswersAndJudgesTheHeadFirst();
    void wssCarriesEventsAndCutsLongMessages();
    void stalledConnectionsAreDroppedOnTime_data();
    void stalledConnectionsAreDroppedOnTime();

private:
    THeaderList Bearer() const { return {{"Authorization", "Bearer " + FToken}}; }

    QTemporaryDir FDir;
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    TWebProcess FWeb;
    quint16 FWebPort = 0;
    QByteArray FToken;
};

void tst_WebTls::initTestCase()
{
    const QString failure = MakeSelfSignedCertificate(FDir.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const quint16 simPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(simPort));
    QVERIFY(FSim->start());
    FWebPort = FreePort();
    const QString tokenPath = FDir.filePath(QStringLiteral("token"));
    QVERIFY(FWeb.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FWebPort),
                        QStringLiteral("--cert"), FDir.filePath(QStringLiteral("cert.pem")),
                        QStringLiteral("--key"), FDir.filePath(QStringLiteral("key.pem")),
                        QStringLiteral("--token-file"), tokenPath, QStringLiteral("--poll"),
                        QStringLiteral("0"), QStringLiteral("--limit"),
                        QStringLiteral("header-ms=%1").arg(kHeaderMs), QStringLiteral("--limit"),
                        QStringLiteral("ws-message=%1").arg(kWsMessage)}));
    QVERIFY2(FWeb.Output().contains("https://127.0.0.1:"), FWeb.Output().constData());
    QFile token(tokenPath);
    QVERIFY(token.open(QIODevice::ReadOnly));
    FToken = token.readAll().trimmed();
    THttpClient probe(kLocal, FWebPort, true);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(probe.Request("GET", "/api/v1/status").json()), 10000);
    QVERIFY(probe.Encrypted());
}

void tst_WebTls::httpsAnswersAndJudgesTheHeadFirst()
{
    FSim->sim()->clearReceived();
    THttpClient client(kLocal, FWebPort, true);
    QCOMPARE(client.Request("PUT", "/api/v1/outputs/2/input", Route(7)).status, 401);
    QCOMPARE(client.Request("PUT", "/api/v1/outputs/2/input", Route(7), Bearer()).status, 200);
    QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(7, 2)});
    // The page comes over TLS too, on the same keep-alive session.
    const THttpAnswer page = client.Request("GET", "/");
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("panel.js"));
    QVERIFY(client.Encrypted());

    // A body over the limit is refused by its length, before a byte of it is sent.
    QSslSocket huge;
    huge.setPeerVerifyMode(QSslSocket::VerifyNone);
    huge.connectToHostEncrypted(kLocal.toString(), FWebPort);
    QVERIFY(huge.waitForEncrypted(kEventMs));
    huge.write("PUT /api/v1/outputs/1/input HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
               FToken + "\r\nContent-Length: 209715200\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(huge.bytesAvailable() >= 12, kEventMs);
    QCOMPARE(huge.peek(12), QByteArray("HTTP/1.1 413"));
}

void tst_WebTls::wssCarriesEventsAndCutsLongMessages()
{
    QWebSocket socket;
    connect(&socket, &QWebSocket::sslErrors, &socket, [&socket] { socket.ignoreSslErrors(); });
    QStringList events;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&events](const QString &text) {
        events << QJsonDocument::fromJson(text.toUtf8())[QStringLiteral("event")].toString();
    });
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    socket.open(QUrl(QStringLiteral("wss://127.0.0.1:%1/api/v1/events").arg(FWebPort)));
    QTRY_COMPARE_WITH_TIMEOUT(events.value(0), QStringLiteral("status"), kEventMs);

    THttpClient client(kLocal, FWebPort, true);
    QCOMPARE(client.Request("PUT", "/api/v1/outputs/6/input", Route(1), Bearer()).status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("route")), kEventMs);

    // Small control messages pass; one over the limit ends the socket.
    socket.sendTextMessage(QStringLiteral("{}"));
    QTest::qWait(kHeaderMs / 3);
    QCOMPARE(closed.count(), 0);
    socket.sendTextMessage(QString(kWsMessage * 2, QLatin1Char('x')));
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kEventMs);
}

void tst_WebTls::stalledConnectionsAreDroppedOnTime_data()
{
    QTest::addColumn<bool>("handshake");   // the TLS handshake is done before the stall
    QTest::addColumn<QByteArray>("bytes"); // then this is sent, and nothing more
    QTest::newRow("connects, says nothing") << false << QByteArray();
    // A record header for a ClientHello of 512 bytes, and only the start of it.
    QTest::newRow("half a ClientHello") << false << QByteArray::fromHex("1603010200010001fc0303");
    QTest::newRow("handshake, no request") << true << QByteArray();
    QTest::newRow("handshake, half a head")
        << true << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127");
}

void tst_WebTls::stalledConnectionsAreDroppedOnTime()
{
    QFETCH(bool, handshake);
    QFETCH(QByteArray, bytes);
    QSslSocket stalled;
    stalled.setPeerVerifyMode(QSslSocket::VerifyNone);
    QElapsedTimer clock;
    clock.start();
    if (handshake) {
        stalled.connectToHostEncrypted(kLocal.toString(), FWebPort);
        QVERIFY(stalled.waitForEncrypted(kEventMs));
    } else {
        stalled.connectToHost(kLocal, FWebPort);
        QVERIFY(stalled.waitForConnected(kEventMs));
    }
    if (!bytes.isEmpty())
        stalled.write(bytes);
    QVERIFY(stalled.waitForBytesWritten(kEventMs) || bytes.isEmpty());
    // Everyone else is served meanwhile.
    THttpClient other(kLocal, FWebPort, true);
    QCOMPARE(other.Request("GET", "/api/v1/status").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::UnconnectedState,
                              kHeaderMs + kLateMs);
    QVERIFY2(clock.elapsed() >= kHeaderMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(tst_WebTls)
#include "tst_webtls.moc"
