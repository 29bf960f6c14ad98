// The panel in headless chromium against matrix-web and the simulator: a tap routes, take mode
// sends one ordered salvo, a preset sends eight frames in order, front-panel changes and link
// loss show on the page; on a phone and on a desktop every target is large enough, nothing runs
// off the side and a failure's cause stays in sight; power off is asked for twice; the token is
// asked for when needed. Leaves a phone and a desktop screenshot in the build folder.
#include "panelview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

using namespace WebTest;

namespace {
constexpr int kPollMs = 300;
const QSize kPhone{390, 844};
const QSize kDesktop{1280, 800};
constexpr int kMinTarget = 44;
// A closed link is seen at once; the rest is the event, the page and webdriver on a busy machine.
constexpr int kLinkChangeMs = 5000;

// What breaks a layout, as a list of texts (empty when it holds): a target under 44 px, anything
// past the right edge, a cut name whose full text is nowhere to be read, an output whose eight
// inputs are not on one line with one per column (phone) or under the input they are (desktop).
const char *const kLayoutProblems = R"(
const problems = [];
const min = arguments[0], phone = innerWidth < 720;
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const where = (e) => e.id || e.className || e.tagName;
for (const e of document.querySelectorAll('button, input, select, a[href], label')) {
  if (!shown(e) || e.closest('[hidden]')) continue;
  const target = e.closest('label') || e;
  const r = target.getBoundingClientRect();
  if (r.width < min - 0.5 || r.height < min - 0.5)
    problems.push(`${where(target)} is ${r.width.toFixed(1)}x${r.height.toFixed(1)}`);
}
if (document.documentElement.scrollWidth > innerWidth)
  problems.push(`page is ${document.documentElement.scrollWidth} px wide`);
for (const e of document.querySelectorAll('body *')) {
  if (!shown(e)) continue;
  const r = e.getBoundingClientRect();
  if (r.right > innerWidth + 0.5 || r.left < -0.5) problems.push(`${where(e)} runs off the side`);
  if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).textOverflow === 'ellipsis'
      && !(e.closest('[title]') && e.closest('[title]').title.includes(e.textContent)))
    problems.push(`${where(e)} "${e.textContent}" is cut with no title`);
}
for (let o = 1; o <= 8; o++) {
  const tops = new Set();
  for (let i = 1; i <= 8; i++) {
    const r = document.getElementById(`x-o${o}-i${i}`).getBoundingClientRect();
    tops.add(Math.round(r.top));
    const head = document.querySelectorAll('#inputs .port')[i - 1].getBoundingClientRect();
    const middle = (r.left + r.right) / 2;
    if (!phone && (middle < head.left || middle > head.right))
      problems.push(`x-o${o}-i${i} is not under input ${i}`);
  }
  if (tops.size !== 1) problems.push(`output ${o}'s inputs take ${tops.size} lines`);
  if (phone && !shown(document.getElementById(`chosen-${o}`)))
    problems.push(`output ${o} does not say its input`);
}
return problems;
)";

// True when the element is wholly inside the window, wherever the page is scrolled to.
const char *const kInSight = R"(
const r = document.querySelector(arguments[0]).getBoundingClientRect();
return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight;
)";
const char *const kSettings = "[Pre-Setting name]\nSetting1=Morning\nSetting2=Evening\n"
                              "[Pre-Setting value]\nvalue2=8,7,6,5,4,3,2,1\n"
                              "[TCP control device list]\n"
                              "Device No.1=[Rack] - [Static IP] - [127.0.0.1] - [0.0.0.0] - "
                              "[255.0.0.0] - [02-4D-58-00-00-01] - [Same Subnet]\n"
                              "[Tag of Input - TCP:02-4D-58-00-00-01]\nIn1=Apple TV\nIn2=Blu-ray\n"
                              "In3=Laptop\nIn4=Camera\n"
                              "[Tag of Output - TCP:02-4D-58-00-00-01]\nOut1=Projector\n"
                              "Out2=Stage left\nOut3=Stage right\nOut5=Foyer\n";
} // namespace

class tst_WebBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { FSim->sim()->clearFaults(); }
    void tapRoutesWithTheExactFrame();
    void takeModeSendsOneOrderedSalvo();
    void presetSendsEightFramesInOrder();
    void frontPanelChangeShowsWithinThePollInterval();
    void linkLossShowsOfflineThenOnline();
    void tokenIsAskedForOnceAndKeptForTheSession();
    void layoutHolds_data();
    void layoutHolds();
    void failedCommandShowsItsCauseInSight();
    void powerOffIsConfirmedFirst();
    void signalPresenceAndSwitchesShow();
    void screenshots();

private:
    bool Pressed(int output, int input) { return PanelPressed(FBrowser, output, input); }
    bool Visible(const QString &css)
    {
        return FBrowser
            .Run(QStringLiteral("const e = document.querySelector('%1');"
                                "return !!e && e.getClientRects().length > 0;")
                     .arg(css))
            .toBool();
    }
    QString Link() { return PanelLink(FBrowser); }
    void Reset()
    {
        for (int n = 1; n <= 8; ++n)
            FSim->sim()->setRoute(n, n);
        QTRY_VERIFY_WITH_TIMEOUT(Pressed(8, 8) && Pressed(1, 1), kPollMs * 10);
        FSim->sim()->clearReceived();
    }

    QTemporaryDir FDir;
    quint16 FSimPort = 0;
    quint16 FWebPort = 0;
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    TWebProcess FWeb;
    TBrowser FBrowser;
};

void tst_WebBrowser::initTestCase()
{
    // CI has Debian's chromium: a missing one is a failure, not a skip.
    for (const QString &program : {kChromium, kChromeDriver})
        QVERIFY2(QFileInfo(program).isExecutable(),
                 qPrintable(program + QStringLiteral(" is not installed (Debian packages chromium "
                                                     "and chromium-driver)")));
    QFile settings(FDir.filePath(QStringLiteral("Settings.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(kSettings);
    settings.close();
    FSimPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(FSimPort));
    QVERIFY(FSim->start());
    FWebPort = FreePort();
    QVERIFY(FWeb.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(FSimPort),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FWebPort),
                        QStringLiteral("--settings"), settings.fileName(), QStringLiteral("--poll"),
                        QString::number(kPollMs)}));
    const QString failure = FBrowser.Start(kPhone.width(), kPhone.height());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    FBrowser.Open(QStringLiteral("http://127.0.0.1:%1/").arg(FWebPort));
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(8, 8), 10000);
}

void tst_WebBrowser::tapRoutesWithTheExactFrame()
{
    Reset();
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o5-i3")));
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(3, 5)}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(5, 3), 5000);
    QVERIFY(!Pressed(5, 5));
    QCOMPARE(FSim->sim()->state().routes[4], 3);
}

void tst_WebBrowser::takeModeSendsOneOrderedSalvo()
{
    Reset();
    QVERIFY(FBrowser.Click(QStringLiteral("#take-mode")));
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o2-i6")));
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o1-i4")));
    // Staged only: nothing goes out before Take.
    QTest::qWait(kPollMs);
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
    QVERIFY(FBrowser.Click(QStringLiteral("#take")));
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()),
                              (QList<QByteArray>{RouteFrame(6, 2), RouteFrame(4, 1)}), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(2, 6) && Pressed(1, 4), 5000);
    QVERIFY(FBrowser.Click(QStringLiteral("#take-mode")));
}

void tst_WebBrowser::presetSendsEightFramesInOrder()
{
    Reset();
    QVERIFY(FBrowser.Click(QStringLiteral("#preset-2")));
    QList<QByteArray> expected;
    for (int k = 1; k <= 8; ++k)
        expected << RouteFrame(9 - k, k);
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()), expected, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(1, 8) && Pressed(8, 1), 5000);
}

void tst_WebBrowser::frontPanelChangeShowsWithinThePollInterval()
{
    Reset();
    QElapsedTimer clock;
    clock.start();
    FSim->sim()->setRoute(7, 2);
    // One poll interval, plus the poll's own reads and the page's paint.
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(7, 2), kPollMs + 700);
    qInfo("front-panel change shown after %lld ms (poll %d ms)", clock.elapsed(), kPollMs);
}

void tst_WebBrowser::linkLossShowsOfflineThenOnline()
{
    FSim->sim()->stop();
    // The matrix comes back whatever this test finds, so that the tests after it have one.
    const auto restart = qScopeGuard([this] {
        if (!FSim->sim()->isRunning())
            FSim->sim()->start();
    });
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("offline"), kLinkChangeMs);
    QCOMPARE(FBrowser.Run(QStringLiteral("return document.getElementById('link').textContent;"))
                 .toString(),
             QStringLiteral("Matrix offline"));
    QVERIFY(FSim->sim()->start());
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 15000);
}

void tst_WebBrowser::tokenIsAskedForOnceAndKeptForTheSession()
{
    // A service on 127.0.0.2 is not on loopback's own address: its writes need the token.
    const QString tokenPath = FDir.filePath(QStringLiteral("token"));
    const quint16 port = FreePort(QHostAddress(QStringLiteral("127.0.0.2")));
    TWebProcess guarded;
    QVERIFY(guarded.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(FSimPort),
                           QStringLiteral("--listen"), QStringLiteral("127.0.0.2:%1").arg(port),
                           QStringLiteral("--token-file"), tokenPath, QStringLiteral("--poll"),
                           QString::number(kPollMs)}));
    QFile file(tokenPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString token = QString::fromUtf8(file.readAll().trimmed());
    FBrowser.Open(QStringLiteral("http://127.0.0.2:%1/").arg(port));
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 10000);
    Reset();

    QVERIFY(FBrowser.Click(QStringLiteral("#x-o4-i6")));
    QTRY_VERIFY_WITH_TIMEOUT(Visible(QStringLiteral("#token-form")), 5000);
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
    QVERIFY(FBrowser.Type(QStringLiteral("#token"), token));
    QVERIFY(FBrowser.Click(QStringLiteral("#token-form button[type=submit]")));
    // The refused route is sent once the token is given, without another tap.
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(6, 4)}, 5000);
    QVERIFY(!Visible(QStringLiteral("#token-form")));

    // Kept for the browser session: a reloaded page routes without asking.
    FBrowser.Reload();
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 10000);
    FSim->sim()->clearReceived();
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o4-i2")));
    QTRY_COMPARE_WITH_TIMEOUT(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(2, 4)}, 5000);
    QVERIFY(!Visible(QStringLiteral("#token-form")));

    FBrowser.Open(QStringLiteral("http://127.0.0.1:%1/").arg(FWebPort));
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 10000);
}

void tst_WebBrowser::layoutHolds_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("phone") << kPhone;
    QTest::newRow("desktop") << kDesktop;
}

void tst_WebBrowser::layoutHolds()
{
    QFETCH(QSize, size);
    FBrowser.Resize(size.width(), size.height());
    QTRY_COMPARE_WITH_TIMEOUT(FBrowser.Run(QStringLiteral("return innerWidth;")).toInt(),
                              size.width(), 3000);
    // The take mode's buttons are targets too.
    QVERIFY(FBrowser.Click(QStringLiteral("#take-mode")));
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o1-i2")));
    const QJsonArray problems =
        FBrowser.Run(QString::fromLatin1(kLayoutProblems), {kMinTarget}).toArray();
    QVERIFY(FBrowser.Click(QStringLiteral("#clear")));
    QVERIFY(FBrowser.Click(QStringLiteral("#take-mode")));
    QVERIFY2(problems.isEmpty(), QJsonDocument(problems).toJson().constData());
    // The status line stays in sight at the foot of the page.
    FBrowser.Run(QStringLiteral("window.scrollTo(0, document.body.scrollHeight);"));
    QVERIFY(FBrowser.Run(QString::fromLatin1(kInSight), {QStringLiteral("#message")}).toBool());
    FBrowser.Run(QStringLiteral("window.scrollTo(0, 0);"));
}

void tst_WebBrowser::failedCommandShowsItsCauseInSight()
{
    Reset();
    FBrowser.Resize(kPhone.width(), kPhone.height());
    // The matrix refuses every route: the page says which command failed and why, even with the
    // last output (far down a phone's page) in view.
    QVERIFY(FSim->sim()->addFault(QStringLiteral("02:03=status:FF")));
    QVERIFY(FBrowser.Click(QStringLiteral("#x-o8-i2")));
    const QString message =
        QStringLiteral("return document.getElementById('message').textContent;");
    QTRY_VERIFY_WITH_TIMEOUT(
        FBrowser.Run(message).toString().contains(QStringLiteral("Send data failed!")), 10000);
    QVERIFY2(FBrowser.Run(message).toString().startsWith(QStringLiteral("Out8 from In2 - [")),
             qPrintable(FBrowser.Run(message).toString()));
    QVERIFY(FBrowser.Run(QString::fromLatin1(kInSight), {QStringLiteral("#message")}).toBool());
    FBrowser.Run(QStringLiteral("window.scrollTo(0, 0);"));
}

void tst_WebBrowser::powerOffIsConfirmedFirst()
{
    const auto open = [this] {
        return FBrowser.Run(QStringLiteral("return document.getElementById('power-confirm').open;"))
            .toBool();
    };
    QVERIFY(FBrowser.Click(QStringLiteral("#power")));
    QTRY_VERIFY_WITH_TIMEOUT(open(), 2000);
    QVERIFY(FBrowser.Click(QStringLiteral("#power-keep")));
    QTRY_VERIFY_WITH_TIMEOUT(!open(), 2000);
    QTest::qWait(kPollMs);
    QVERIFY(FSim->sim()->state().power);

    QVERIFY(FBrowser.Click(QStringLiteral("#power")));
    QTRY_VERIFY_WITH_TIMEOUT(open(), 2000);
    QVERIFY(FBrowser.Click(QStringLiteral("#power-off")));
    QTRY_VERIFY_WITH_TIMEOUT(!FSim->sim()->state().power, 5000);
    // Switching on needs no second thought.
    QTRY_COMPARE_WITH_TIMEOUT(
        FBrowser.Run(QStringLiteral("return document.getElementById('power').textContent;"))
            .toString(),
        QStringLiteral("Power: off"), 5000);
    QVERIFY(FBrowser.Click(QStringLiteral("#power")));
    QTRY_VERIFY_WITH_TIMEOUT(FSim->sim()->state().power, 5000);
    QVERIFY(!open());
    QTRY_COMPARE_WITH_TIMEOUT(
        FBrowser.Run(QStringLiteral("return document.getElementById('power').textContent;"))
            .toString(),
        QStringLiteral("Power: on"), 5000);
}

void tst_WebBrowser::signalPresenceAndSwitchesShow()
{
    const auto signal = [this](const char *id) {
        return FBrowser
            .Run(QStringLiteral("return document.getElementById('%1').dataset.signal;")
                     .arg(QLatin1String(id)))
            .toString();
    };
    // A source unplugged at input 3 and a display at output 6 show within a few poll rounds.
    FSim->sim()->setInputConnection(3, 0xFF);
    FSim->sim()->setOutputConnection(6, 0xFF);
    QTRY_COMPARE_WITH_TIMEOUT(signal("sig-in3"), QStringLiteral("false"), kPollMs * 20);
    QTRY_COMPARE_WITH_TIMEOUT(signal("sig-out6"), QStringLiteral("false"), kPollMs * 20);
    QCOMPARE(signal("sig-in2"), QStringLiteral("true"));
    FSim->sim()->setInputConnection(3, 0x00);
    FSim->sim()->setOutputConnection(6, 0x00);
    QTRY_COMPARE_WITH_TIMEOUT(signal("sig-in3"), QStringLiteral("true"), kPollMs * 20);

    const QString device =
        FBrowser.Run(QStringLiteral("return document.getElementById('device').textContent;"))
            .toString();
    QVERIFY2(device.contains(QStringLiteral("HDMI Matrix")) &&
                 device.contains(QStringLiteral("1.10")),
             qPrintable(device));
    QVERIFY(FSim->sim()->state().beeper);
    QVERIFY(FBrowser.Click(QStringLiteral("#switch-beeper")));
    QTRY_VERIFY_WITH_TIMEOUT(!FSim->sim()->state().beeper, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(
        FBrowser
            .Run(QStringLiteral("return document.getElementById('switch-beeper')"
                                ".getAttribute('aria-pressed');"))
            .toString(),
        QStringLiteral("false"), 5000);
    QVERIFY(FBrowser.Click(QStringLiteral("#switch-beeper")));
    QTRY_VERIFY_WITH_TIMEOUT(FSim->sim()->state().beeper, 5000);
}

void tst_WebBrowser::screenshots()
{
    Reset();
    FSim->sim()->setRoute(2, 3);
    FSim->sim()->setRoute(3, 3);
    FSim->sim()->setInputConnection(6, 0xFF);
    FSim->sim()->setOutputConnection(8, 0xFF);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(2, 3) && Pressed(3, 3), kPollMs * 10);
    FBrowser.Resize(kPhone.width(), kPhone.height());
    QTest::qWait(kPollMs * 10);
    const QString folder = QStringLiteral(MX_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    FBrowser.Run(QStringLiteral("window.scrollTo(0, 0);"));
    QVERIFY(FBrowser.Screenshot(folder + QStringLiteral("/matrix-web-phone.png")));
    FBrowser.Resize(kDesktop.width(), kDesktop.height());
    QTest::qWait(300);
    FBrowser.Run(QStringLiteral("window.scrollTo(0, 0);"));
    QVERIFY(FBrowser.Screenshot(folder + QStringLiteral("/matrix-web-desktop.png")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/matrix-web-desktop.png")).size() > 1000);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tst_WebBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webbrowser.moc"
