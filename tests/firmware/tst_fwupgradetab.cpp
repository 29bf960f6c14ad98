// The firmware tab end to end: packages upgraded into the simulated matrix, the log lines, the
// status texts, the gauge, the reboot, and the merge box.
#include "fwsimfixture.h"
#include "sessionprobe.h"

#include "fwmerge.h"
#include "fwupgradetab.h"
#include "mergefwbox.h"
#include "messagelog.h"
#include "progressgauge.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// This is the moving reboot line without its trailing spinner character. Log lines that start with
// it are folded back to this text.
const QString kMoving = QStringLiteral("System rebooting, please wait ...");

// A package part is built from the header, made from type, index, both versions and the
// unscrambled image size, followed by the scrambled image.
QByteArray Part(Fw::TPartType type, uint16_t index, uint16_t v1, uint16_t v2,
                const QByteArray &image)
{
    return TPartHeader::Make(type, index, v1, v2, uint32_t(image.size())).toByteArray() +
           ScrambleImage(image);
}

// The tab wired as the window wires it, on a simulated matrix.
struct TTabRig {
    // The tab takes references to sim.link, sim.flags, host.session and dialogs. Because members
    // are built in declaration order, all of them exist before the tab, and the tab is destroyed
    // first.
    explicit TTabRig(TSimWire wire = TSimWire::Tcp, const QStringList &faults = {})
        : sim(wire, faults), host(sim.link), tab(sim.link, sim.flags, host.session, dialogs)
    {
        // This connection is made before any test adds its own handler. Qt calls slots in
        // connection order, so a later handler sees the tab already updated.
        QObject::connect(&sim.link, &TCOMControl::message, &tab, &TFWUpgradeTab::OnLinkMessage);
    }

    // Aborts the whole test run if the file cannot be written in full.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Runs an upgrade the way a user would, by typing the path into the file field and pressing
    // Upgrade.
    void upgrade(const QString &path)
    {
        tab.findChild<QLineEdit *>(QStringLiteral("edtFWFile"))->setText(path);
        tab.btnUpgradeClick();
    }
    QStringList log() { return tab.Log().Lines(); }
    // Byte 2 of a frame is its command byte. For example, 0x20 selects the part transfer frames
    // and 0x80 selects the reboot command.
    QList<QByteArray> framesOf(uint8_t cmd) const
    {
        QList<QByteArray> found;
        for (const QByteArray &f : sim.sim->receivedFrames())
            if (uint8_t(f[2]) == cmd)
                found << f;
        return found;
    }

    // Declaration order matters here: the temporary folder comes first, and the tab last.
    QTemporaryDir dir;
    TFwSimFixture sim;
    TSessionProbe host;
    TScriptedDialogs dialogs;
    TFWUpgradeTab tab;
};
} // namespace

class TestFwUpgradeTab : public QObject {
    Q_OBJECT
private slots:
    void mainAndSlaveUpgradeEndToEnd_data();
    void mainAndSlaveUpgradeEndToEnd();
    void badFirstHeaderSendsNothing();
    void refusedPart_data();
    void refusedPart();
    void failedPartStopsWithoutReboot();
    void matrixNotBackAfterReboot();
    void refusedStarts();
    void gaugeRepaintsOnlyOnChange();
    void browseSetsFileAndFolder();
    void mergeBoxIsHiddenAndMerges();
};

void TestFwUpgradeTab::mainAndSlaveUpgradeEndToEnd_data()
{
    AddWireRows();
}

void TestFwUpgradeTab::mainAndSlaveUpgradeEndToEnd()
{
    QFETCH(TSimWire, wire);
    TTabRig rig(wire);
    const QString received = rig.dir.filePath("received");
    rig.sim.sim->editConfig([&](mxsim::SimConfig &c) {
        // The firmware folder is where the simulator writes each finished part as
        // Part_a.b.c.d.bin.
        c.rebootOnMainPart = true; // the main part reboots the matrix by itself
        c.firmwareDir = received;
    });
    const QByteArray mainImage = TestImage(1000, 1);
    const QByteArray slaveImage = TestImage(700, 2);
    TMergeSources sources;
    sources[size_t(TMcu::Main)] = {rig.write("main.bin", mainImage), "2", "0"};
    sources[size_t(TMcu::Slave1)] = {rig.write("slave.bin", slaveImage), "1", "4"};
    QString folder = rig.dir.path();
    // The merge callbacks do nothing and confirm every question, so the merge saves without
    // prompting.
    TFirmwareMerge merge(
        {[](const QString &) {}, [](const QString &) { return true; }, [](const QString &) {}});
    QCOMPARE(merge.Merge(sources, folder), TFirmwareMerge::TResult::Saved);

    QList<QPair<QString, int>> gauge;
    // Records the gauge caption and value at each progress notice. Because this runs after the
    // tab's own slot, it captures the values just set.
    QObject::connect(&rig.sim.link, &TCOMControl::message, &rig.tab, [&](int n) {
        if (n == Msg::FirmwareProgress)
            gauge.append({rig.tab.Gauge().Caption(), rig.tab.Gauge().Progress()});
    });
    rig.upgrade(merge.PackagePath());

    QCOMPARE(rig.tab.LastOutcome(), TFirmwareUpgrade::TOutcome::Succeeded);
    QStringList log = rig.log();
    // The moving line stays one line, whatever spinner character it ended on.
    for (QString &line : log)
        if (line.startsWith(kMoving))
            line = kMoving;
    // The main part reboots the matrix on its own, so its wait comes before its completion line.
    // The slave part needs the 0x80 reboot command, sent after the last part.
    QCOMPARE(log, (QStringList{"Upgrading Part_1.1.2.0 ...", kMoving, "System reboot ok",
                               "Part_1.1.2.0 upgrading complete", "Upgrading Part_2.1.1.4 ...",
                               "Part_2.1.1.4 upgrading complete", kMoving, "System reboot ok",
                               "Firmware upgrade successfully!"}));
    const QStringList activity = rig.host.texts(spActivity);
    QCOMPARE(activity.count("Done"), 3); // two parts and the reboot command
    QCOMPARE(activity.last(), QString("Firmware upgrade successfully"));
    QVERIFY(activity.contains("Reboot system ..."));
    // Exactly one reboot command goes out for the whole package.
    QCOMPARE(rig.framesOf(0x80),
             QList<QByteArray>{QByteArray::fromHex("A55B80020F000000000000006F")});
    // There are two reboots: one caused by the main part, one by the reboot command.
    QCOMPARE(rig.sim.sim->state().reboots, 2);

    // What the matrix put together is the image files, byte for byte.
    const auto parts = rig.sim.sim->state().firmwareParts;
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].image, mainImage);
    QCOMPARE(parts[1].image, slaveImage);
    QFile mainOut(received + "/Part_1.1.2.0.bin"), slaveOut(received + "/Part_2.1.1.4.bin");
    QVERIFY(mainOut.open(QIODevice::ReadOnly) && slaveOut.open(QIODevice::ReadOnly));
    QCOMPARE(mainOut.readAll(), mainImage);
    QCOMPARE(slaveOut.readAll(), slaveImage);

    // These are truncated per-block percentages. The 1000-byte main image gives 25, 51, 76, 100.
    // The 700-byte slave image gives 256/700 = 36.5, so 36, then 73, then 100.
    const QList<QPair<QString, int>> expected{
        {"Upgrading Part_1.1", 25},  {"Upgrading Part_1.1", 51}, {"Upgrading Part_1.1", 76},
        {"Upgrading Part_1.1", 100}, {"Upgrading Part_2.1", 36}, {"Upgrading Part_2.1", 73},
        {"Upgrading Part_2.1", 100}};
    QCOMPARE(gauge, expected);
    // After success the Upgrade button is enabled again and the link is idle.
    QVERIFY(rig.tab.findChild<QPushButton *>("btnUpgrade")->isEnabled());
    QVERIFY(rig.sim.flags.CommandIdle);
}

void TestFwUpgradeTab::badFirstHeaderSendsNothing()
{
    TTabRig rig;
    QByteArray package = Part(Fw::TPartType::Slave, 1, 1, 0, TestImage(300));
    package[142] = char(package[142] ^ 0x01);
    rig.upgrade(rig.write("bad.fw", package));
    // The tab rejects the package before sending any frame, and logs a single line.
    QCOMPARE(rig.log(), QStringList{"Bad FW file!"});
    QVERIFY(rig.sim.sim->receivedFrames().isEmpty());
    QCOMPARE(rig.tab.LastOutcome(), TFirmwareUpgrade::TOutcome::Failed);
    QVERIFY(rig.tab.findChild<QPushButton *>("btnUpgrade")->isEnabled());
}

void TestFwUpgradeTab::refusedPart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("refusedLines");
    const QString first = "Write to Part_2.1.1.0 failed";
    QTest::newRow("first part at opening") << "fw-open@1=status:44" << QStringList{first};
    // Refusing every block of the first part yields five refusal lines, one for each refused block
    // frame.
    QTest::newRow("first part's blocks") << "fw-block@1-5=status:44" << QStringList(5, first);
    QTest::newRow("last part at opening")
        << "fw-open@2=status:44" << QStringList{"Write to Part_2.2.3.7 failed"};
}

void TestFwUpgradeTab::refusedPart()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, refusedLines);
    TTabRig rig(TSimWire::Tcp, {fault});
    const QByteArray package = Part(Fw::TPartType::Slave, 1, 1, 0, TestImage(600, 1)) +
                               Part(Fw::TPartType::Slave, 2, 3, 7, TestImage(300, 2));
    rig.upgrade(rig.write("refused.fw", package));
    QStringList refused;
    for (const QString &l : rig.log())
        if (l.startsWith("Write to Part_"))
            refused << l;
    QCOMPARE(refused, refusedLines);
    // "Write to " is 9 characters, so the next 12 characters are the part name. This assumes each
    // of its four fields is a single digit.
    const QString name = refusedLines.first().mid(9, 12); // "Part_a.b.c.d"
    bool blinked = false;
    for (const auto &s : rig.host.statuses)
        blinked |= s.panel == spActivity && s.text == "Write " + name + " failed" && s.blink;
    QVERIFY(blinked);
    // The other part is still attempted, and it goes through.
    QCOMPARE(rig.log().count("Upgrading Part_2.2.3.7 ..."), 1);
    QVERIFY(!rig.log().contains("Upgrading Part_2.1.1.0 failed"));
    // A refused part keeps its old firmware: no reboot, no success.
    QVERIFY(rig.framesOf(0x80).isEmpty());
    QVERIFY(!rig.log().contains("Firmware upgrade successfully!"));
    // A refused part is not treated as a fatal failure, but the outcome still records it as
    // refused.
    QCOMPARE(rig.tab.LastOutcome(), TFirmwareUpgrade::TOutcome::PartsRefused);
}

void TestFwUpgradeTab::failedPartStopsWithoutReboot()
{
    TTabRig rig(TSimWire::Pty, {"fw-block@2+=status:01"});
    const QByteArray package = Part(Fw::TPartType::Slave, 1, 1, 4, TestImage(600, 1)) +
                               Part(Fw::TPartType::Slave, 2, 1, 0, TestImage(300, 2));
    rig.upgrade(rig.write("fails.fw", package));
    // A part that fails after its retries stops the whole package. Later parts are skipped and no
    // reboot is sent.
    QCOMPARE(rig.log(),
             (QStringList{"Upgrading Part_2.1.1.4 ...", "Upgrading Part_2.1.1.4 failed"}));
    // The status bar's last activity text is the send failure.
    QCOMPARE(rig.host.texts(spActivity).last(), QString("Send data failed!"));
    QCOMPARE(rig.framesOf(0x20).size(), 1); // the second part was never opened
    QVERIFY(rig.framesOf(0x80).isEmpty());
}

void TestFwUpgradeTab::matrixNotBackAfterReboot()
{
    TTabRig rig(TSimWire::Tcp, {"reboot=hang"});
    rig.upgrade(rig.write("one.fw", Part(Fw::TPartType::Slave, 3, 1, 5, TestImage(300))));
    QCOMPARE(rig.framesOf(0x80).size(), 1);
    // The reboot command is sent, but the matrix never answers the alive checks. The log ends with
    // the failed wait, and the activity panel shows the timeout.
    QCOMPARE(rig.log().last(), QString("System reboot failed"));
    QVERIFY(!rig.log().contains("Firmware upgrade successfully!"));
    QCOMPARE(rig.host.texts(spActivity).last(), QString("Time out!"));
    QCOMPARE(rig.tab.LastOutcome(), TFirmwareUpgrade::TOutcome::RebootFailed);
    // Even after the reboot wait fails, the link is returned to idle.
    QVERIFY(rig.sim.flags.CommandIdle);
}

void TestFwUpgradeTab::refusedStarts()
{
    TTabRig rig;
    // An empty path is ignored silently: nothing is logged.
    rig.upgrade(QString());
    QVERIFY(rig.log().isEmpty());

    const QString missing = rig.dir.filePath("missing.fw");
    rig.upgrade(missing);
    // A path that does not exist is reported in the log before anything is sent.
    QCOMPARE(rig.log(), QStringList{"Firmware file: " + missing + " does not exist"});

    const QString path = rig.write("ok.fw", Part(Fw::TPartType::Slave, 1, 1, 0, TestImage(10)));
    // While another command holds the link, the upgrade is refused with a notice. It sends nothing
    // and adds no further log line.
    rig.sim.flags.CommandIdle = false;
    rig.upgrade(path);
    QCOMPARE(rig.host.texts(spNotice).last(), QString("In processing, command ignored"));
    QCOMPARE(rig.log().size(), 1);
    QVERIFY(rig.sim.sim->receivedFrames().isEmpty());
}

void TestFwUpgradeTab::gaugeRepaintsOnlyOnChange()
{
    TTabRig rig;
    rig.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.tab));
    struct PaintCounter : QObject {
        // Counts paint events on the gauge without stopping their delivery.
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    rig.tab.Gauge().installEventFilter(&counter);
    const int part = MakeWord16(0x01, 0x01);
    // Progress 0 changes nothing, so nothing is painted and the default caption stays.
    rig.tab.OnLinkMessage(Msg::FirmwareProgress, part, 0);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(rig.tab.Gauge().Caption(), QString("Upgrade progress"));
    rig.tab.OnLinkMessage(Msg::FirmwareProgress, part, 7);
    QCOMPARE(counter.paints, 1); // painted at once, before any event is processed
    QCOMPARE(rig.tab.Gauge().Caption(), QString("Upgrading Part_1.1"));
    QCOMPARE(rig.tab.Gauge().Progress(), 7);
    // Repeating the same value triggers no further paint.
    rig.tab.OnLinkMessage(Msg::FirmwareProgress, part, 7);
    QCOMPARE(counter.paints, 1);
}

void TestFwUpgradeTab::browseSetsFileAndFolder()
{
    TTabRig rig;
    const QString path = rig.write("pick.fw", {});
    rig.dialogs.answerFile(path);
    rig.tab.btnOpenFWClick();
    auto *edit = rig.tab.findChild<QLineEdit *>("edtFWFile");
    QCOMPARE(edit->text(), path);
    // The chosen path fills the field with the cursor placed at its end. The file's folder becomes
    // the firmware folder.
    QCOMPARE(edit->cursorPosition(), path.size());
    QCOMPARE(rig.tab.FirmwareFolder(), rig.dir.path());
    rig.tab.btnOpenFWClick(); // cancelled: nothing changes
    QCOMPARE(edit->text(), path);
}

void TestFwUpgradeTab::mergeBoxIsHiddenAndMerges()
{
    TTabRig rig;
    auto *box = rig.tab.findChild<TMergeFWBox *>("gbMergeFW");
    QVERIFY(box);
    QVERIFY(box->isHidden());
    QVERIFY(!box->isEnabled());

    const QString image = rig.write("panel.bin", TestImage(50));
    rig.dialogs.answerFile(image);
    // The chosen image lands in the slave 3 path field.
    box->btnOpenSlaveClick(13);
    auto *path = box->findChild<QLineEdit *>("edtSlaveMCU3FW");
    QCOMPARE(path->text(), image);
    // Spaces around the path and an out-of-range version test how the merge tidies its inputs.
    path->setText("  " + image + " ");
    box->findChild<QLineEdit *>("leSlave3FWVer1")->setText("1");
    box->findChild<QLineEdit *>("leSlave3FWVer2")->setText("999");
    box->btnMergeClick();
    // The package name carries the versions as saved, so 999 appears as 255.
    const QString package = rig.dir.filePath("Quorvale_PNL1.255.fw");
    QVERIFY(QFile::exists(package));
    // The merge writes the trimmed path and the clamped version back into their fields.
    QCOMPARE(path->text(), image);
    QCOMPARE(box->findChild<QLineEdit *>("leSlave3FWVer2")->text(), QString("255"));
    QCOMPARE(rig.log().last(), "Firmware merged complete, save to file: " + package);
    QCOMPARE(rig.tab.FirmwareFolder(), rig.dir.path());

    // The package now exists, so the next merge asks before overwriting. Declining that question
    // cancels the save.
    rig.dialogs.answerConfirm(false);
    box->btnMergeClick();
    QCOMPARE(rig.dialogs.texts().last(), "Firmware file: " + package + " exists, overwrite it?");
    QCOMPARE(rig.log().last(), QString("Save canceled"));
}

QTEST_MAIN(TestFwUpgradeTab)
#include "tst_fwupgradetab.moc"
