// The same window over the serial line: the matrix's pty named in Settings.ini as the COM port
// (the program lists a remembered port while its device file exists), connect, device status,
// a route from the Setting tab, and the port kept on close.
#include "e2efixture.h"

#include <QFile>
#include <algorithm>

using namespace E2E;
using namespace WindowMap;

namespace {
// How long to wait for the simulator to receive each command the window sends.
constexpr int kCommandMs = 15000;
// The route test sends input 6 to output 2.
constexpr int kRouteOutput = 2;
constexpr int kRouteInput = 6;
} // namespace

// Qt Test runs these slots in the order they are declared and they share one session, so each step
// builds on the state left by the ones before it: connected, then on the Setting tab, and so on.
class TestE2EComDay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectsOverTheSerialLine();
    void readsTheDeviceStatus();
    void routesFromTheSettingTab();
    void queriesTheNetworkModule();
    void closingKeepsTheSerialPort();

private:
    QString FPort;
    TSession FSession;
};

void TestE2EComDay::initTestCase()
{
    QString error;
    if (!ToolsPresent(&error))
        QSKIP(qPrintable(error + QStringLiteral(" is not installed")));
    // A stable, short name for the line, as a udev rule would give a USB adapter; the simulator
    // removes it when it ends.
    FPort = QDir::tempPath() + QStringLiteral("/ttyMX%1").arg(QCoreApplication::applicationPid());
    // Removes any file left at that name by an earlier run, so the simulator's link can be created
    // there.
    QFile::remove(FPort);
    // Serial line only, with the simulator's pty reachable through the link at FPort.
    const QStringList sim{QStringLiteral("--no-tcp"), QStringLiteral("--pty-link"), FPort};
    // Mode 0 with the link named as the COM port, so the window opens the serial line when Connect
    // is clicked.
    const QString settings =
        QStringLiteral("[Control mode]\nMode=0\n[COM port]\nName=%1\n").arg(FPort);
    QVERIFY2(FSession.start(sim, settings, &error), qPrintable(error));
}

void TestE2EComDay::connectsOverTheSerialLine()
{
    // Picture taken before the click, so the link picture can be compared with it afterwards.
    const QImage before = FSession.look();
    QVERIFY(FSession.click(kConnect));
    QVERIFY2(FSession.lookUntil([&before](const QImage &w) {
        return w.copy(kLinkPicture) != before.copy(kLinkPicture);
    }),
             "the connection picture did not change");
    // Opening the line sends nothing.
    QVERIFY(FSession.sim.log().isEmpty());
}

void TestE2EComDay::readsTheDeviceStatus()
{
    QVERIFY(FSession.click(kDeviceStatus));
    // Output 8's query is the last in the status read, so once it appears the earlier frames are
    // in the log as well.
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return !FSession.sim.frames(QStringLiteral("01 05 08 00")).isEmpty(); },
                 kCommandMs),
             "the device status was not read over the serial line");
    const QStringList log = FSession.sim.log();
    // The power query must be the first frame of all.
    QVERIFY(log.first().startsWith(FramePrefix(QStringLiteral("10 01 FE 00 00 00 2D D2 D3 2E"))));
    // Builds "01 04 0n 00" and "01 05 0n 00" for n = 1..8; the "0%1" form holds only for one-digit
    // outputs.
    for (int n = 1; n <= 8; ++n) {
        QVERIFY(!FSession.sim.frames(QStringLiteral("01 04 0%1 00").arg(n)).isEmpty());
        QVERIFY(!FSession.sim.frames(QStringLiteral("01 05 0%1 00").arg(n)).isEmpty());
    }
}

void TestE2EComDay::routesFromTheSettingTab()
{
    QVERIFY(FSession.showTab(TTab::Setting));
    // Showing the tab reads every route; output 8's read is the last of them.
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return !FSession.sim.frames(QStringLiteral("02 01 08 00")).isEmpty(); },
                 kCommandMs),
             "the routing was not read");
    QVERIFY(FSession.click(InputButton(kRouteOutput, kRouteInput)));
    QVERIFY2(TSimProcess::waitFor(
                 [this] {
                     // The simulator's state must hold "route.2" = "6".
                     return FSession.sim.stateValue(QStringLiteral("route.%1").arg(kRouteOutput)) ==
                            QString::number(kRouteInput);
                 },
                 kCommandMs),
             "the route did not reach the matrix");
    // Exactly one route command: the click must not send it twice.
    QCOMPARE(FSession.sim.frames(QStringLiteral("02 03")).size(), 1);
    QVERIFY2(FSession.lookUntil([](const QImage &w) {
        // Output 2 shows the new input while output 1 still shows input 1.
        return WindowProbe::Digit(w, kRouteOutput) == kRouteInput && WindowProbe::Digit(w, 1) == 1;
    }),
             "the display does not show the new route");
}

void TestE2EComDay::queriesTheNetworkModule()
{
    QVERIFY(FSession.showTab(TTab::Advanced));
    // Waits for the tab's own read of the switches before clicking the module query.
    QVERIFY(TSimProcess::waitFor(
        [this] { return !FSession.sim.frames(QStringLiteral("04 04 FE 00")).isEmpty(); },
        kCommandMs));
    // The module's management frames go over the serial line: header, command 1 (query).
    QVERIFY(FSession.click(kModuleQuery));
    const QString query = QStringLiteral("5C 21 9E 7A 03 D4 B8 61 4F E2 97 0B C6 3A 58 ED 01");
    // Each line of the log is matched from its start against these raw bytes, without FramePrefix.
    QVERIFY2(TSimProcess::waitFor(
                 [&] {
                     const QStringList log = FSession.sim.log();
                     return std::any_of(log.begin(), log.end(), [&](const QString &line) {
                         return line.startsWith(query);
                     });
                 },
                 kCommandMs),
             "no module query reached the matrix");
    // A query the window took as failed would leave the activity panel out of its normal colours.
    QVERIFY2(FSession.lookUntil(WindowProbe::ActivityNormal), "the query was reported as failed");
    QVERIFY(FSession.keepShot(QStringLiteral("tab-advanced.png")));
}

void TestE2EComDay::closingKeepsTheSerialPort()
{
    // Checks what the program wrote to its settings file after the window was closed.
    QVERIFY2(FSession.closeProgram(), "the program did not end when its window was closed");
    const QString ini = FSession.program.settings();
    // Mode 0 and the link name must both survive the close.
    QCOMPARE(TControllerProcess::Value(ini, QStringLiteral("Control mode"), QStringLiteral("Mode")),
             QStringLiteral("0"));
    QCOMPARE(TControllerProcess::Value(ini, QStringLiteral("COM port"), QStringLiteral("Name")),
             FPort);
}

QTEST_GUILESS_MAIN(TestE2EComDay)
#include "tst_e2e_comday.moc"
