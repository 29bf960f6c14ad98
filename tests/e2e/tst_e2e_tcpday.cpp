// An operator's day over TCP, in the real window: connect, read the device status of a matrix
// that is off, switch it on, route from the Setting tab, apply a preset, read a display's EDID
// and save it, open an EDID file and download it, see a refused command turn the activity panel
// red, upgrade the firmware from a merged package, and close. Each step is checked in what the
// simulated matrix received or holds, and in the window's pixels or the settings it saves.
#include "e2efixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace E2E;
using namespace WindowMap;

namespace {
// Used in the device entry and as the suffix of the port tag sections.
const QString kModuleMac = QStringLiteral("02-4D-58-00-00-01");
// The simulator gives this EDID for output 2's display; the test reads it and saves it to a file.
const QString kDisplayEdid = QStringLiteral(MX_SOURCE_DIR "/tests/edid/data/dell-del2009.bin");
// The EDID file the window opens and downloads to input 3.
const QString kFileEdid = QStringLiteral(MX_SOURCE_DIR "/tests/edid/data/sony-sny02a2.bin");
constexpr int kEdidOutput = 2;
constexpr int kDownloadInput = 3;
// How long to wait for the simulator to receive each ordinary command.
constexpr int kCommandMs = 15000;
// Two reboot waits of 10 s (the staged main part's own and the final one) and the transfers.
constexpr int kUpgradeMs = 120000;
// The routes of preset 2 ("value2" in the settings): output k gets kPresetRoutes[k-1], so outputs
// 1 to 4 get input 4 and outputs 5 to 8 get input 8.
const QList<int> kPresetRoutes{4, 4, 4, 4, 8, 8, 8, 8};

// An unreadable file gives empty bytes, which then fail the comparison instead of stopping the
// test.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Byte i is (11*i + 5*seed + i/256) mod 256; with seed 1, bytes 0, 1 and 256 are 5, 16 and 6. A
// different seed shifts every byte, so the main and slave images never match each other.
QByteArray Image(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 11 + seed * 5 + (i >> 8)) & 0xFF);
    return data;
}

// Waits until the route digits read from the window equal the expected list; on a timeout it
// prints the digits of the last picture taken.
bool ShowsDigits(const TSession &session, const QList<int> &expected)
{
    QImage last;
    if (session.lookUntil(
            [&expected](const QImage &w) { return WindowProbe::Digits(w) == expected; }, &last))
        return true;
    qWarning() << "the displays show" << WindowProbe::Digits(last) << "instead of" << expected;
    return false;
}

// Two upper-case hex digits as the log writes them: 4 gives "04" and 10 gives "0A".
QString Hex2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

// Slots run in declaration order on one session and one simulator: the matrix is switched on,
// routed, given a preset and so on, and each step relies on the ones before it, up to the settings
// checked after the close.
class TestE2ETcpDay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectsAndReadsStatusOfAMatrixThatIsOff();
    void powersTheMatrixOn();
    void routesFromTheSettingTab();
    void appliesAPreset();
    void crosspointAndLogShowThePreset();
    void readsADisplaysEdidAndSavesIt();
    void opensAnEdidFileAndDownloadsIt();
    void refusedCommandTurnsTheActivityPanelRed();
    void keepsPortTags();
    void upgradesFirmwareFromAMergedPackage();
    void closingSavesWhatTheWindowShows();

private:
    QString entry() const;
    QString settings() const;

    QString FAddress = OwnLoopbackAddress();
    // Holds the saved EDID, the firmware images and package, and the directory the simulator
    // writes received firmware parts to.
    QTemporaryDir FFiles{QDir::tempPath() + QStringLiteral("/operator-XXXXXX")};
    TSession FSession;
};

// The same entry is used as the chosen device and the only listed one, and it must come back
// unchanged after the close.
QString TestE2ETcpDay::entry() const
{
    return QStringLiteral(
               "[Matrix-Sim] - [Static IP] - [%1] - [0.0.0.0] - [255.0.0.0] - [%2] - [Same Subnet]")
        .arg(FAddress, kModuleMac);
}

// Mode 1 (TCP) with the one device, tags for some inputs and outputs under the module's MAC, and
// preset 2 named "Evening".
QString TestE2ETcpDay::settings() const
{
    return QStringLiteral(
               "[Control mode]\nMode=1\n"
               "[TCP control device]\nName=%1\n"
               "[TCP control device list]\nDevice No.1=%1\n"
               "[Tag of Input - TCP:%2]\nIn1=Blu-ray\nIn2=Game console\nIn3=Laptop\nIn4=Media "
               "player\n"
               "[Tag of Output - TCP:%2]\nOut1=Projector\nOut2=Lobby TV\nOut5=Studio monitor\n"
               "[Pre-Setting name]\nSetting2=Evening\n"
               "[Pre-Setting value]\nvalue2=4,4,4,4,8,8,8,8\n")
        .arg(entry(), kModuleMac);
}

void TestE2ETcpDay::initTestCase()
{
    QString error;
    if (!ToolsPresent(&error))
        QSKIP(qPrintable(error + QStringLiteral(" is not installed")));
    // The directory's path is passed to the simulator as --fw-dir, so it must exist.
    QVERIFY(FFiles.isValid());
    // A matrix that starts off, with output 2's display EDID, 500 ms of silence after a reboot,
    // firmware parts written to FFiles, and one injected fault.
    const QStringList sim{QStringLiteral("--tcp"), FAddress + QStringLiteral(":8000"),
                          QStringLiteral("--power"), QStringLiteral("off"),
                          QStringLiteral("--display-edid"),
                          QStringLiteral("%1=%2").arg(kEdidOutput).arg(kDisplayEdid),
                          QStringLiteral("--reboot-silence"), QStringLiteral("500"),
                          QStringLiteral("--fw-dir"), FFiles.path(),
                          // The first IR switch command is refused on all five attempts; the next
                          // one goes through.
                          QStringLiteral("--fault"), QStringLiteral("04:03@1-5=status:FF")};
    QVERIFY2(FSession.start(sim, settings(), &error), qPrintable(error));
}

void TestE2ETcpDay::connectsAndReadsStatusOfAMatrixThatIsOff()
{
    // Picture taken before the click, so the link picture can be compared with it afterwards.
    const QImage before = FSession.look();
    QVERIFY(FSession.click(kConnect));
    // The connection picture beside the button changes from the closed to the open one.
    QVERIFY2(FSession.lookUntil([&before](const QImage &w) {
        return w.copy(kLinkPicture) != before.copy(kLinkPicture);
    }),
             "the connection picture did not change");

    QVERIFY(FSession.click(kDeviceStatus));
    // Waits for the power query before looking for the message box.
    QVERIFY(TSimProcess::waitFor(
        [this] { return !FSession.sim.frames(QStringLiteral("10 01")).isEmpty(); }, kCommandMs));
    // Off: the window says so in a message box and asks nothing more.
    const QString box = FSession.waitForDialog();
    // An empty name means no dialog appeared.
    QVERIFY2(!box.isEmpty(), "no message that the matrix is off");
    // As a window manager shows them: the window's caption, and the program's on its messages.
    const QString caption = QStringLiteral("8x8 HDMI Matrix Controller - ver6.50");
    QCOMPARE(FSession.x.windowManagerName(FSession.window), caption);
    QCOMPARE(FSession.x.windowManagerName(box), caption);
    QVERIFY(FSession.acceptMessage(box));
    // The first power query is compared in full, checksum included.
    QCOMPARE(FSession.sim.frames(QStringLiteral("10 01")).first(),
             QStringLiteral("A5 5B 10 01 FE 00 00 00 2D D2 D3 2E F1"));
    // While the matrix is off, no "01 01" status query may follow the power query.
    QVERIFY(FSession.sim.frames(QStringLiteral("01 01")).isEmpty());
    QCOMPARE(FSession.sim.stateValue(QStringLiteral("power")), QStringLiteral("off"));
}

void TestE2ETcpDay::powersTheMatrixOn()
{
    // The matrix counts as on only once the simulator's state says "power" = "on".
    QVERIFY(FSession.click(kPower));
    QVERIFY2(TSimProcess::waitFor(
                 [this] {
                     return FSession.sim.stateValue(QStringLiteral("power")) == QLatin1String("on");
                 },
                 kCommandMs),
             "the matrix was not switched on");
    // The power-on command itself must be in the log.
    QVERIFY(!FSession.sim.frames(QStringLiteral("10 02 0F 00 00 00 2D D2 D3 2E")).isEmpty());
    // Once on, the whole device status is read, down to output 8's connection.
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return !FSession.sim.frames(QStringLiteral("01 05 08 00")).isEmpty(); },
                 kCommandMs),
             "the device status was not read after power on");
    // The three status queries sent with "FE" must each have been received; a missing one is named
    // in the failure.
    for (const QString &query : {QStringLiteral("01 01 FE 00"), QStringLiteral("01 02 FE 00"),
                                 QStringLiteral("01 03 FE 00")})
        QVERIFY2(!FSession.sim.frames(query).isEmpty(), qPrintable(query));
    // Gives the window time to draw the status before the picture is kept.
    QThread::msleep(kSettleMs);
    QVERIFY(FSession.keepShot(QStringLiteral("tab-general.png")));
}

void TestE2ETcpDay::routesFromTheSettingTab()
{
    QVERIFY(FSession.showTab(TTab::Setting));
    // Showing the tab while the matrix is on reads every output's route.
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return !FSession.sim.frames(QStringLiteral("02 01 08 00")).isEmpty(); },
                 kCommandMs),
             "the routing was not read");
    // Before any change, each output shows its own number.
    QVERIFY(ShowsDigits(FSession, {1, 2, 3, 4, 5, 6, 7, 8}));

    // Output 5, input 3, as the check on "route.5" below shows.
    QVERIFY(FSession.click(InputButton(5, 3)));
    QVERIFY2(TSimProcess::waitFor(
                 [this] {
                     return FSession.sim.stateValue(QStringLiteral("route.5")) ==
                            QLatin1String("3");
                 },
                 kCommandMs),
             "input 3 was not routed to output 5");
    // Compared in full, checksum included: input 3, then 00, then output 5, the layout the preset
    // check below uses.
    QCOMPARE(FSession.sim.frames(QStringLiteral("02 03")).last(),
             QStringLiteral("A5 5B 02 03 03 00 05 00 00 00 00 00 F3"));
    // Only output 5's digit changes.
    QVERIFY(ShowsDigits(FSession, {1, 2, 3, 4, 3, 6, 7, 8}));
}

void TestE2ETcpDay::appliesAPreset()
{
    // Frames sent before the preset are skipped, so only the preset's own frames are checked.
    const int sentBefore = int(FSession.sim.frames(QStringLiteral("02 03")).size());
    QVERIFY(FSession.click(PresetRow(2)));
    QVERIFY(FSession.click(kPresetSet));
    // Nine means the one route frame from the Setting tab test plus the preset's eight.
    QVERIFY2(TSimProcess::waitFor(
                 [this] { return FSession.sim.frames(QStringLiteral("02 03")).size() >= 9; },
                 kCommandMs),
             "the preset was not applied");
    const QStringList sent = FSession.sim.frames(QStringLiteral("02 03")).mid(sentBefore);
    // Exactly one route command per output.
    QCOMPARE(sent.size(), 8);
    for (int k = 1; k <= 8; ++k) {
        // For k = 1 the prefix is for "02 03 04 00 01 00", and for k = 5 it is for "02 03 08 00 05
        // 00".
        QVERIFY2(sent[k - 1].startsWith(FramePrefix(
                     QStringLiteral("02 03 %1 00 %2 00").arg(Hex2(kPresetRoutes[k - 1]), Hex2(k)))),
                 qPrintable(sent[k - 1]));
        // The simulator must also hold each route afterwards.
        QCOMPARE(FSession.sim.stateValue(QStringLiteral("route.%1").arg(k)),
                 QString::number(kPresetRoutes[k - 1]));
    }
    QVERIFY(ShowsDigits(FSession, kPresetRoutes));
    QVERIFY(FSession.keepShot(QStringLiteral("tab-setting.png")));
}

void TestE2ETcpDay::crosspointAndLogShowThePreset()
{
    // Only the pictures are kept; the test then returns to the General tab.
    QVERIFY(FSession.showTab(TTab::Crosspoint));
    QVERIFY(FSession.keepShot(QStringLiteral("tab-crosspoint.png")));
    QVERIFY(FSession.showTab(TTab::Log));
    QVERIFY(FSession.keepShot(QStringLiteral("tab-log.png")));
    QVERIFY(FSession.showTab(TTab::General));
}

void TestE2ETcpDay::readsADisplaysEdidAndSavesIt()
{
    QVERIFY(FSession.showTab(TTab::EDIDCtrl));
    // Output 2 is chosen from the read list, the output whose display EDID the simulator gives.
    QVERIFY(FSession.pickFromList(kReadOutputList, kEdidOutput));
    QVERIFY(FSession.click(kReadButton));
    QVERIFY2(TSimProcess::waitFor(
                 [this] {
                     // Either of these two block requests counts as the read having started.
                     return !FSession.sim.frames(QStringLiteral("03 05 00 00")).isEmpty() ||
                            !FSession.sim.frames(QStringLiteral("03 05 AA 00")).isEmpty();
                 },
                 kCommandMs),
             "no EDID block was asked for");
    // The request for the last block must have been sent too.
    QVERIFY(!FSession.sim.frames(QStringLiteral("03 05 02 F0")).isEmpty());
    QThread::msleep(kSettleMs);

    // This path is checked again in the saved settings after the close.
    const QString saved = FFiles.filePath(QStringLiteral("lobby-tv.bin"));
    QVERIFY(FSession.click(kSaveButton));
    const QString dialog = FSession.waitForDialog(QStringLiteral("Save EDID file"));
    QVERIFY2(!dialog.isEmpty(), "no save dialog: the grid did not hold a whole EDID");
    // A secondary window's title stands alone, without the program's name appended.
    QCOMPARE(FSession.x.windowManagerName(dialog), QStringLiteral("Save EDID file"));
    QVERIFY(FSession.answerFileDialog(dialog, saved));
    // Waits for the full 256 bytes before the file is compared with the display's EDID.
    QVERIFY(TSimProcess::waitFor([&saved] { return QFile(saved).size() == 256; }, kCommandMs));
    QCOMPARE(FileBytes(saved), FileBytes(kDisplayEdid));
}

void TestE2ETcpDay::opensAnEdidFileAndDownloadsIt()
{
    QVERIFY(FSession.click(kOpenButton));
    const QString dialog = FSession.waitForDialog(QStringLiteral("Open EDID file"));
    QVERIFY2(!dialog.isEmpty(), "no open dialog");
    QVERIFY(FSession.answerFileDialog(dialog, kFileEdid));

    QVERIFY(FSession.pickFromList(kDownloadInputList, kDownloadInput));
    QVERIFY(FSession.click(kDownloadButton));
    // For input 3 the key is "edid.input.3.memory", whose value is the downloaded EDID in
    // upper-case hex.
    const QString key = QStringLiteral("edid.input.%1.memory").arg(kDownloadInput);
    // toHex() writes lower-case, so the file's hex is upper-cased to match the state value.
    const QString expected = QString::fromLatin1(FileBytes(kFileEdid).toHex().toUpper());
    QVERIFY2(
        TSimProcess::waitFor([&] { return FSession.sim.stateValue(key) == expected; }, kCommandMs),
        qPrintable(QStringLiteral("input 3 holds ") + FSession.sim.stateValue(key)));
    // Both of these frames must be in the log besides the data itself.
    QVERIFY(!FSession.sim.frames(QStringLiteral("03 08 F0 00")).isEmpty());
    QVERIFY(!FSession.sim.frames(QStringLiteral("03 07 03 F0")).isEmpty());
    QThread::msleep(kSettleMs);
    QVERIFY(FSession.keepShot(QStringLiteral("tab-edid.png")));
}

void TestE2ETcpDay::refusedCommandTurnsTheActivityPanelRed()
{
    // The Advanced tab holds the IR buttons used below.
    QVERIFY(FSession.showTab(TTab::Advanced));
    // Showing the tab reads the switches.
    QVERIFY(TSimProcess::waitFor(
        [this] { return !FSession.sim.frames(QStringLiteral("04 04 FE 00")).isEmpty(); },
        kCommandMs));
    // The panel must start out normal, so the red seen later comes from the refusal.
    QVERIFY(FSession.lookUntil(WindowProbe::ActivityNormal));

    // The "--fault" option given at start refuses the first IR switch command on each of its five
    // attempts.
    QVERIFY(FSession.click(kIrOff));
    // Refused five times: "Send data failed!", blinking, then red.
    QVERIFY(TSimProcess::waitFor(
        [this] { return FSession.sim.frames(QStringLiteral("04 03 F0 00")).size() >= 5; },
        kCommandMs));
    // Waits out the blinking before checking for red.
    QThread::msleep(kBlinkMs);
    QVERIFY2(FSession.lookUntil(WindowProbe::ActivityAlert),
             "the activity panel is not red after a failure");
    // Exactly five attempts: the window gives up after the fifth and does not send a sixth.
    QCOMPARE(FSession.sim.frames(QStringLiteral("04 03 F0 00")).size(), 5);

    // The next command that goes through puts the panel back in its normal colours.
    QVERIFY(FSession.click(kIrOn));
    // The second IR command is not refused, and the simulator ends up holding "ir" = "on".
    QVERIFY(TSimProcess::waitFor(
        [this] {
            return FSession.sim.stateValue(QStringLiteral("ir")) == QLatin1String("on") &&
                   !FSession.sim.frames(QStringLiteral("04 03 0F 00")).isEmpty();
        },
        kCommandMs));
    QVERIFY2(FSession.lookUntil(WindowProbe::ActivityNormal),
             "the activity panel stayed red after a success");
}

void TestE2ETcpDay::keepsPortTags()
{
    // Only the picture of the tab is kept.
    QVERIFY(FSession.showTab(TTab::PortTag));
    QVERIFY(FSession.keepShot(QStringLiteral("tab-port-tag.png")));
}

void TestE2ETcpDay::upgradesFirmwareFromAMergedPackage()
{
    // Two images of different sizes and seeds, so each stored part can be told apart from the
    // other.
    const QByteArray mainImage = Image(1000, 1);
    const QByteArray slaveImage = Image(300, 2);
    const QString mainPath = FFiles.filePath(QStringLiteral("main.bin"));
    const QString slavePath = FFiles.filePath(QStringLiteral("slave.bin"));
    QVERIFY(WriteFile(mainPath, mainImage) && WriteFile(slavePath, slaveImage));
    const QString packageDir = FFiles.filePath(QStringLiteral("package"));
    QVERIFY(QDir().mkpath(packageDir));
    // matrixctl merges the main image (version 2.0) and slave image (version 1.3) into one package
    // in packageDir.
    QProcess merge;
    merge.start(QStringLiteral(MX_MATRIXCTL),
                {QStringLiteral("fw-merge"), QStringLiteral("--main"),
                 mainPath + QStringLiteral(":2.0"), QStringLiteral("--slave1"),
                 slavePath + QStringLiteral(":1.3"), QStringLiteral("--out-dir"), packageDir});
    QVERIFY(merge.waitForFinished(30000));
    QVERIFY2(merge.exitCode() == 0, merge.readAllStandardError().constData());
    // The merge must produce exactly one .fw file, which is the package the window opens.
    const QStringList packages = QDir(packageDir).entryList({QStringLiteral("*.fw")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString package = QDir(packageDir).filePath(packages.first());

    QVERIFY(FSession.showTab(TTab::FWUpgrade));
    QVERIFY(FSession.click(kFirmwareBrowse));
    const QString dialog = FSession.waitForDialog(QStringLiteral("^Open"));
    QVERIFY2(!dialog.isEmpty(), "no open dialog for the package");
    QVERIFY(FSession.answerFileDialog(dialog, package));
    // The path reaches the field only after the dialog has gone; an Upgrade clicked before that
    // has no file and starts nothing.
    QVERIFY2(FSession.lookUntil(
                 [](const QImage &w) { return WindowProbe::ShowsText(w, kFirmwarePathText); }),
             "the chosen package never showed in the file field");
    // Clicked only after the path has shown in the field, for the reason given above.
    QVERIFY(FSession.click(kUpgrade));

    // Done when the matrix has been rebooted and asked whether it is back.
    const bool done = TSimProcess::waitFor(
        [this] {
            // The flag stays set once a reboot frame is seen, so an alive check counts only when
            // it comes after a reboot in the log; one sent before any reboot does not end the
            // wait.
            bool rebooted = false;
            for (const QString &line : FSession.sim.log()) {
                rebooted = rebooted || line.startsWith(FramePrefix(QStringLiteral("80 02 0F 00")));
                if (rebooted &&
                    line.startsWith(FramePrefix(QStringLiteral("01 01 00 00 00 00 00 00 00 00"))))
                    return true;
            }
            return false;
        },
        kUpgradeMs);
    // On failure, keeps the window's picture and reports the last 12 lines the simulator received.
    if (!done) {
        const QStringList heard = FSession.sim.log();
        FSession.keepShot(QStringLiteral("failed-fw-upgrade.png"));
        QFAIL(qPrintable(
            QStringLiteral("no reboot and alive check; the window is in failed-fw-upgrade.png, "
                           "the matrix last heard:\n") +
            heard.mid(heard.size() - 12).join(QLatin1Char('\n'))));
    }
    // The simulator must have stored two parts, each holding exactly the bytes that went into the
    // package.
    QCOMPARE(FSession.sim.stateValue(QStringLiteral("firmware.parts")), QStringLiteral("2"));
    QCOMPARE(FileBytes(FFiles.filePath(QStringLiteral("Part_1.1.2.0.bin"))), mainImage);
    QCOMPARE(FileBytes(FFiles.filePath(QStringLiteral("Part_2.1.1.3.bin"))), slaveImage);
    // Twice the usual settle time before the picture is taken after the upgrade.
    QThread::msleep(2 * kSettleMs);
    QVERIFY(FSession.keepShot(QStringLiteral("tab-fw-upgrade.png")));
}

void TestE2ETcpDay::closingSavesWhatTheWindowShows()
{
    // Everything below is read from the settings file the program wrote when its window was
    // closed.
    QVERIFY2(FSession.closeProgram(), "the program did not end when its window was closed");
    const QString ini = FSession.program.settings();
    // Looks up one key in one section of the saved settings.
    const auto value = [&ini](const char *section, const char *key) {
        return TControllerProcess::Value(ini, QLatin1String(section), QLatin1String(key));
    };
    QCOMPARE(value("Control mode", "Mode"), QStringLiteral("1"));
    QCOMPARE(value("TCP control device", "Name"), entry());
    QCOMPARE(value("Pre-Setting name", "Setting2"), QStringLiteral("Evening"));
    QCOMPARE(value("Pre-Setting value", "value2"), QStringLiteral("4,4,4,4,8,8,8,8"));
    // The read and download choices are saved with their tags from the settings: Out2 with "Lobby
    // TV" and In3 with "Laptop".
    QCOMPARE(value("EDID setting", "Out of Read EDID"), QStringLiteral("Out2 - [Lobby TV]"));
    QCOMPARE(value("EDID setting", "In of Download EDID"), QStringLiteral("In3 - [Laptop]"));
    QCOMPARE(value("EDID setting", "Save EDID file"),
             FFiles.filePath(QStringLiteral("lobby-tv.bin")));
    QCOMPARE(value("EDID setting", "Open EDID file"), kFileEdid);
    // The tags are saved again under the section named after the module's MAC.
    QCOMPARE(value(qPrintable(QStringLiteral("Tag of Input - TCP:") + kModuleMac), "In3"),
             QStringLiteral("Laptop"));
}

QTEST_GUILESS_MAIN(TestE2ETcpDay)
#include "tst_e2e_tcpday.moc"
