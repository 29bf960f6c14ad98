// The panel in headless chromium against matrix-web and the simulator: a tap routes, take mode
// sends one ordered salvo, a preset sends eight frames in order, front-panel changes and link
// loss show on the page. Leaves a phone and a desktop screenshot in the build folder.
#include "webdriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace WebTest;

namespace {
constexpr int kPollMs = 300;
constexpr int kSkip = 77;
const QSize kPhone{390, 844};
const QSize kDesktop{1280, 800};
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
    void tapRoutesWithTheExactFrame();
    void takeModeSendsOneOrderedSalvo();
    void presetSendsEightFramesInOrder();
    void frontPanelChangeShowsWithinThePollInterval();
    void linkLossShowsOfflineThenOnline();
    void screenshots();

private:
    bool Pressed(int output, int input)
    {
        return FBrowser
                   .Run(QStringLiteral("const b = document.getElementById('x-o%1-i%2');"
                                       "return b ? b.getAttribute('aria-pressed') : null;")
                            .arg(output)
                            .arg(input))
                   .toString() == QStringLiteral("true");
    }
    QString Link()
    {
        return FBrowser.Run(QStringLiteral("return document.getElementById('link').dataset.link;"))
            .toString();
    }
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
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("offline"), 2000);
    QCOMPARE(FBrowser.Run(QStringLiteral("return document.getElementById('link').textContent;"))
                 .toString(),
             QStringLiteral("Matrix offline"));
    QVERIFY(FSim->sim()->start());
    QTRY_COMPARE_WITH_TIMEOUT(Link(), QStringLiteral("online"), 15000);
}

void tst_WebBrowser::screenshots()
{
    Reset();
    FSim->sim()->setRoute(2, 3);
    FSim->sim()->setRoute(3, 3);
    QTRY_VERIFY_WITH_TIMEOUT(Pressed(2, 3) && Pressed(3, 3), kPollMs * 10);
    const QString folder = QStringLiteral(MX_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(FBrowser.Screenshot(folder + QStringLiteral("/matrix-web-phone.png")));
    FBrowser.Resize(kDesktop.width(), kDesktop.height());
    QTest::qWait(300);
    QVERIFY(FBrowser.Screenshot(folder + QStringLiteral("/matrix-web-desktop.png")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/matrix-web-desktop.png")).size() > 1000);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const QString &program : {kChromium, kChromeDriver}) {
        if (!QFileInfo(program).isExecutable()) {
            std::printf("SKIP: %s is not installed (Debian packages chromium and "
                        "chromium-driver)\n",
                        qPrintable(program));
            return kSkip;
        }
    }
    tst_WebBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webbrowser.moc"
