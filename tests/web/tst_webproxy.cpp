// matrix-web behind Debian's nginx with TLS, under the sub-path /matrix/, with the site
// configuration people copy: the panel loads in headless chromium, its events come through the
// proxy, a write without the token is refused and the panel asks for it, and with the token a
// tap reaches the matrix. A write that nginx relays from 127.0.0.1 is not a local client's:
// it needs the token even from a service that takes anonymous writes on loopback.
#include "nginxproxy.h"
#include "panelview.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace WebTest;

namespace {
constexpr int kPollMs = 300;
constexpr int kLoadMs = 10000;
constexpr int kCommandMs = 5000;
const QSize kPhone{390, 844};
const QHostAddress kLocal(QHostAddress::LocalHost);
// Where nginx serves each service.
const QByteArray kGuardedPath = "matrix";
const QByteArray kOpenPath = "open";

// Opens an event socket from the page, as the panel does, and keeps what comes in window.probe.
const char *const kOpenEventProbe = R"(
const url = new URL('api/v1/events', location.href);
url.protocol = 'wss:';
window.probe = { socket: new WebSocket(url.href), events: [] };
window.probe.socket.onmessage = (m) => window.probe.events.push(JSON.parse(m.data).event);
)";
} // namespace

class tst_WebProxy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void panelLoadsUnderTheSubPathAndFollowsEvents();
    void panelAsksForTheTokenAndThenRoutes();
    void relayedWritesNeedTheToken_data();
    void relayedWritesNeedTheToken();

private:
    bool Pressed(int output, int input) { return PanelPressed(FBrowser, output, input); }
    QString Link() { return PanelLink(FBrowser); }
    bool TokenAsked()
    {
        return FBrowser.Run(QStringLiteral("return !document.getElementById('token-form').hidden;"))
            .toBool();
    }
    // True once nginx has logged `line` ("METHOD /path STATUS"); it logs a request after its
    // answer has gone, so a client may have the answer a moment before the line is there.
    bool Logged(const QByteArray &line) const { return FProxy.AccessLog().contains(line); }
    static bool Started(TWebProcess &web, quint16 port, const QStringList &arguments);

    QTemporaryDir FDir;
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    quint16 FSimPort = 0;
    TWebProcess FGuarded; // takes writes with its token only
    quint16 FGuardedPort = 0;
    QByteArray FToken;
    TWebProcess FOpen; // takes anonymous writes from 127.0.0.1 itself
    quint16 FOpenPort = 0;
    TNginxProxy FProxy;
    TBrowser FBrowser;
};

// Started on 127.0.0.1:`port` and settled on the matrix's state.
bool tst_WebProxy::Started(TWebProcess &web, quint16 port, const QStringList &arguments)
{
    if (!web.Start(arguments + QStringList{QStringLiteral("--listen"),
                                           QStringLiteral("127.0.0.1:%1").arg(port)}))
        return false;
    THttpClient probe(kLocal, port);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kLoadMs)
        if (Settled(probe.Request("GET", "/api/v1/status").json()))
            return true;
    return false;
}

void tst_WebProxy::initTestCase()
{
    // Every part is Debian's and CI has them all: a missing one is a failure, not a skip.
    for (const auto &[program, package] :
         {QPair{kNginx, "nginx"}, QPair{kOpenssl, "openssl"}, QPair{kChromium, "chromium"},
          QPair{kChromeDriver, "chromium-driver"}})
        QVERIFY2(QFileInfo(program).isExecutable(),
                 qPrintable(QStringLiteral("%1 is not installed (Debian package %2)")
                                .arg(program, QLatin1String(package))));
    const QString failure = MakeSelfSignedCertificate(FDir.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    FSimPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(FSimPort));
    QVERIFY(FSim->start());
    const QString matrix = QStringLiteral("127.0.0.1:%1").arg(FSimPort);
    FGuardedPort = FreePort();
    const QString tokenPath = FDir.filePath(QStringLiteral("token"));
    QVERIFY(Started(FGuarded, FGuardedPort,
                    {QStringLiteral("--tcp"), matrix, QStringLiteral("--token-file"), tokenPath,
                     QStringLiteral("--poll"), QString::number(kPollMs)}));
    QFile token(tokenPath);
    QVERIFY(token.open(QIODevice::ReadOnly));
    FToken = token.readAll().trimmed();
    FOpenPort = FreePort();
    QVERIFY(
        Started(FOpen, FOpenPort,
                {QStringLiteral("--tcp"), matrix, QStringLiteral("--poll"), QStringLiteral("0")}));

    const QString proxyFailure =
        FProxy.Start(FDir.path(), {{kGuardedPath, FGuardedPort}, {kOpenPath, FOpenPort}});
    QVERIFY2(proxyFailure.isEmpty(), qPrintable(proxyFailure));
    const QString browserFailure = FBrowser.Start(kPhone.width(), kPhone.height(),
                                                  {QStringLiteral("--ignore-certificate-errors")});
    QVERIFY2(browserFailure.isEmpty(), qPrintable(browserFailure));
}

void tst_WebProxy::init()
{
    for (int n = 1; n <= 8; ++n)
        FSim->sim()->setRoute(n, n);
    FSim->sim()->clearReceived();
}

void tst_WebProxy::panelLoadsUnderTheSubPathAndFollowsEvents()
{
    FBrowser.Open(FProxy.Url(QString::fromLatin1(kGuardedPath)));
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), kLoadMs);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(8, 8), kLoadMs);
    QTRY_VERIFY(Logged("GET /matrix/panel.js 200"));
    QTRY_VERIFY(Logged("GET /matrix/api/v1/tags 200"));
    // Nothing asked for outside the sub-path (the panel's own files and API included).
    for (const QByteArray &line : FProxy.AccessLog())
        QVERIFY2(line.isEmpty() || line.contains(" /matrix/") || line.contains(" /favicon.ico "),
                 line.constData());

    // A second event socket beside the panel's, opened by the page as the panel opens its own,
    // to see the events themselves; nginx logs an upgrade once it has ended.
    FBrowser.Run(QString::fromLatin1(kOpenEventProbe));
    const auto events = [this] {
        return FBrowser.Run(QStringLiteral("return window.probe.events.join(' ');")).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(events().startsWith(QStringLiteral("status")), kLoadMs);
    // The panel learns the state from its event socket only: a front-panel change shows.
    FSim->sim()->setRoute(7, 2);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(7, 2), kPollMs * 10);
    QVERIFY(!Pressed(7, 7));
    QVERIFY2(events().contains(QStringLiteral("route")), qPrintable(events()));
    FBrowser.Run(QStringLiteral("window.probe.socket.close();"));
    QTRY_VERIFY(Logged("GET /matrix/api/v1/events 101"));
}

void tst_WebProxy::panelAsksForTheTokenAndThenRoutes()
{
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(8, 8) && Pressed(4, 4), kPollMs * 10);
    QVERIFY(!TokenAsked());
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o4-i6")));
    QTRY_VERIFY_WITH_TIMEOUT(TokenAsked(), kCommandMs);
    QTRY_VERIFY(Logged("PUT /matrix/api/v1/outputs/4/input 401"));
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());

    QVERIFY(FBrowser.Type(QStringLiteral("#token"), QString::fromUtf8(FToken)));
    QVERIFY(FBrowser.Click(QStringLiteral("#token-form button[type=submit]")));
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(6, 4)},
                              kCommandMs);
    QTRY_VERIFY(Logged("PUT /matrix/api/v1/outputs/4/input 200"));
    // The change comes back to the page as an event through the proxy.
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(4, 6), kCommandMs);
    QVERIFY(!TokenAsked());
}

void tst_WebProxy::relayedWritesNeedTheToken_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    QTest::newRow("open service, 127.0.0.1 directly") << false << false << false << 200;
    QTest::newRow("open service, relayed from 127.0.0.1") << true << false << false << 401;
    QTest::newRow("guarded service, relayed, no token") << true << true << false << 401;
    QTest::newRow("guarded service, relayed, token") << true << true << true << 200;
}

void tst_WebProxy::relayedWritesNeedTheToken()
{
    QFETCH(bool, throughProxy);
    QFETCH(bool, guarded);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    const quint16 servicePort = guarded ? FGuardedPort : FOpenPort;
    const QByteArray prefix = throughProxy ? '/' + (guarded ? kGuardedPath : kOpenPath) : "";
    THttpClient client(kLocal, throughProxy ? FProxy.Port() : servicePort, throughProxy);
    THeaderList headers;
    if (withToken)
        headers.append({"Authorization", "Bearer " + FToken});
    const THttpAnswer answer =
        client.Request("PUT", prefix + "/api/v1/outputs/3/input", Route(5), headers);
    QCOMPARE(client.Encrypted(), throughProxy);
    QCOMPARE(answer.status, status);
    if (status == 401) {
        QVERIFY2(answer.head.toLower().contains("\r\nwww-authenticate: bearer"),
                 answer.head.constData());
        QTest::qWait(kPollMs);
        QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
    } else {
        QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(5, 3)});
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tst_WebProxy test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webproxy.moc"
