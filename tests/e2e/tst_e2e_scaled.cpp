// The installed program at twice the scale, as on a high-density screen, under Xvfb against
// matrix-sim: connect, read the status of a matrix that is on, and look at every tab. Each tab's
// picture is the window at exactly twice its size (nothing of it cut off by a screen or layout
// that did not grow with it) and is kept as tab-NAME@2x.png beside the pictures at scale 1.
#include "e2efixture.h"

#include <array>

using namespace E2E;
using namespace WindowMap;

namespace {
constexpr int kScale = 2;
constexpr int kCommandMs = 15000;
const QSize kWindowSize{1025, 580}; // the window's size at scale 1
const QString kModuleMac = QStringLiteral("02-4D-58-00-00-01");
const std::array<QString, kTabCount> kShotNames{
    QStringLiteral("tab-general@2x.png"),    QStringLiteral("tab-port-tag@2x.png"),
    QStringLiteral("tab-setting@2x.png"),    QStringLiteral("tab-edid@2x.png"),
    QStringLiteral("tab-advanced@2x.png"),   QStringLiteral("tab-fw-upgrade@2x.png"),
    QStringLiteral("tab-crosspoint@2x.png"), QStringLiteral("tab-log@2x.png")};

QPoint Scaled(QPoint at)
{
    return at * kScale;
}
} // namespace

class TestE2EScaled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTabAtTwiceTheScale();

private:
    QString FAddress = OwnLoopbackAddress();
    TSession FSession;
};

void TestE2EScaled::initTestCase()
{
    QString error;
    if (!ToolsPresent(&error))
        QSKIP(qPrintable(error + QStringLiteral(" is not installed")));
    const QString entry =
        QStringLiteral(
            "[Matrix-Sim] - [Static IP] - [%1] - [0.0.0.0] - [255.0.0.0] - [%2] - [Same Subnet]")
            .arg(FAddress, kModuleMac);
    // Tags long enough to be elided in the grid's headers.
    const QString settings =
        QStringLiteral("[Control mode]\nMode=1\n"
                       "[TCP control device]\nName=%1\n"
                       "[TCP control device list]\nDevice No.1=%1\n"
                       "[Tag of Input - TCP:%2]\nIn1=Blu-ray\nIn2=Game console\nIn3=Laptop\n"
                       "In4=Media player in the rack\n"
                       "[Tag of Output - TCP:%2]\nOut1=Projector\nOut2=Lobby TV\n"
                       "Out5=Studio monitor left\n"
                       "[Pre-Setting name]\nSetting2=Evening\n"
                       "[Pre-Setting value]\nvalue2=4,4,4,4,8,8,8,8\n")
            .arg(entry, kModuleMac);
    const QStringList sim{QStringLiteral("--tcp"), FAddress + QStringLiteral(":8000"),
                          QStringLiteral("--power"), QStringLiteral("on")};
    QVERIFY2(FSession.start(sim, settings, &error, kScale), qPrintable(error));
}

void TestE2EScaled::everyTabAtTwiceTheScale()
{
    QCOMPARE(FSession.look().size(), kWindowSize * kScale);
    QVERIFY(FSession.click(Scaled(kConnect)));
    QVERIFY(FSession.click(Scaled(kDeviceStatus)));
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return !FSession.sim.frames(QStringLiteral("01 05 08 00")).isEmpty(); },
                 kCommandMs),
             "the device status was not read");
    QThread::msleep(kSettleMs);

    for (int tab = 0; tab < kTabCount; ++tab) {
        const int reads = int(FSession.sim.frames(QStringLiteral("02 01 08 00")).size());
        if (tab > 0) {
            // The tab strip's places are found as at scale 1, on the window shrunk back to it.
            const QImage window = FSession.look();
            const QList<int> centres = WindowProbe::TabCentres(window.scaled(
                window.size() / kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            QVERIFY(tab < centres.size());
            QVERIFY(FSession.click(Scaled({centres[tab], kTabClickY})));
            QThread::msleep(kSettleMs);
        }
        if (tab == int(TTab::Setting)) {
            QVERIFY2(TSimProcess::waitFor(
                         [&] {
                             return FSession.sim.frames(QStringLiteral("02 01 08 00")).size() >
                                    reads;
                         },
                         kCommandMs),
                     "showing the tab did not read the routes");
            QThread::msleep(kSettleMs);
        }
        const QImage shot = FSession.look();
        QCOMPARE(shot.size(), kWindowSize * kScale);
        QVERIFY(FSession.keepShot(kShotNames[size_t(tab)]));
    }
}

QTEST_GUILESS_MAIN(TestE2EScaled)
#include "tst_e2e_scaled.moc"
