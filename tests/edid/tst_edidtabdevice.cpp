// The EDID tab's buttons against the simulator: the frames each sends, in order, and what the
// grid and the device hold afterwards.
#include "edidcontentgrid.h"
#include "edidfixtures.h"
#include "edidsimrig.h"
#include "edidtab.h"
#include "fixedtags.h"
#include "notifications.h"
#include "scripteddialogs.h"
#include "sessionprobe.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Bytes 2..9 of a frame (command, sub-command, P1, P2) as hex: what the tests pin.
QString head(const QByteArray &frame)
{
    // Takes the eight bytes from index 2, hex-encodes them with a space between pairs and
    // upper-cases them so they match the row strings, e.g. the frame A5 5B 03 05 03 F0 00 00 00 00
    // 00 00 05 gives "03 05 03 F0 00 00 00 00".
    return QString::fromLatin1(frame.mid(2, 8).toHex(' ').toUpper());
}

// Keeps the order of the frames, so each test compares the whole sent sequence in one QCOMPARE and
// an extra, missing or reordered frame fails it.
QStringList heads(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << head(f);
    return out;
}

// Each tab action in these tests sends this head before its own frame (setMode, download, and copy
// after its query); preStepFailureDropsTheAction shows that when it fails nothing after it is
// sent.
const QString kPreStep = QStringLiteral("03 08 F0 00 00 00 00 00");
} // namespace

// Members are initialised in declaration order, so host must come after dialogs and tab after
// host: tab is built from host.session, and moving it above host would hand it an unconstructed
// session.
struct TDeviceTabRig : TEdidSimRig {
    TScriptedDialogs dialogs;
    TSessionProbe host{link, &dialogs};
    TFixedTags tags;
    TEdidTab tab{link, flags, host.session, dialogs, tags};
    // Filled by the connection made in the constructor and emptied by start, so it holds only what
    // the test's own actions caused.
    QList<int> notifications; // the link's failure and transfer notifications

    TDeviceTabRig()
    {
        tab.DropLastMode();
        // The link is both sender and context, so the lambda lives exactly as long as the link;
        // trace, dump and byte-count messages are dropped so the list compares cleanly, e.g. to
        // {Msg::SendFailed}.
        QObject::connect(&link, &TCOMControl::message, &link,
                         [this](int number, int, int, const QString &) {
                             if (number != Msg::FrameTrace && number != Msg::ByteDump &&
                                 number != Msg::BytesReceived)
                                 notifications << number;
                         });
    }

    // Starts the matrix and lets the session learn whether it is on, as the window does.
    bool start(TSimWire wire, bool on = true)
    {
        // Fails if the wire does not come up or the session cannot learn the power state; each
        // test prints rig.error when this returns false.
        if (!TEdidSimRig::start(wire) || !host.LearnPower(*sim, on))
            return false;
        // Clears what start-up exchanged (the power query among it), so setMode can expect exactly
        // two heads and notifications only those of the action under test.
        sim->clearReceived();
        notifications.clear();
        host.statuses.clear();
        return true;
    }

    // findChild looks the combo up by object name and returns nullptr if no child has that name.
    QComboBox *list(const char *name) { return tab.findChild<QComboBox *>(name); }
    // Reads back what the grid holds; the tests use an empty result to mean the grid was cleared.
    QByteArray shown()
    {
        QByteArray b;
        tab.CollectEDIDContent(b);
        return b;
    }
    // The file answer is queued before the click, because the button raises the file dialog and
    // takes its path from the scripted answer.
    void open(const QString &path)
    {
        dialogs.answerFile(path);
        tab.btnOpenEDIDClick();
    }
};

class TestEdidTabDevice : public QObject {
    Q_OBJECT
private slots:
    void setMode_data();
    void setMode();
    void copy_data();
    void copy();
    void copyFromOutputWithoutDisplay();
    void preStepFailureDropsTheAction();
    void readShowsTheDisplaysEdid_data() { AddWireRows(); }
    void readShowsTheDisplaysEdid();
    void readFromOutputWithoutDisplayEmptiesTheGrid();
    void readRecordThatIsRefusedLeavesTheGridEmpty();
    void readWhilePoweredOff();
    void downloadWithoutRecordSendsNothing();
    void downloadToUser2Memory();
    void refusedOpenKeepsTheRecordThatIsDownloaded();
    void downloadTargets_data();
    void downloadTargets();
};

// Rows pair a cbEDIDMode index and a cbSetEDIDModeInput index with the expected second head; index
// 9 is All Inputs, which goes out as 03 01 (or 03 09 FE for mode 18), while a single input goes as
// 03 02 with the input in P2 (or 03 0A with it in P1 for mode 18).
void TestEdidTabDevice::setMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("frame");
    QTest::newRow("User2 on All Inputs") << 17 << 9 << "03 01 00 F2 00 00 00 00";
    QTest::newRow("1080p, HD Audio 7.1 on input 4") << 6 << 4 << "03 02 06 F0 04 00 00 00";
    QTest::newRow("User1 on input 1") << 16 << 1 << "03 02 00 F1 01 00 00 00";
    QTest::newRow("1920x1200 DVI on All Inputs") << 15 << 9 << "03 01 0F F0 00 00 00 00";
    QTest::newRow("Default EDID on input 7") << 18 << 7 << "03 0A 07 00 00 00 00 00";
    QTest::newRow("Default EDID on All Inputs") << 18 << 9 << "03 09 FE 00 00 00 00 00";
}

void TestEdidTabDevice::setMode()
{
    QFETCH(int, mode);
    QFETCH(int, input);
    QFETCH(QString, frame);
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    rig.list("cbEDIDMode")->setCurrentIndex(mode);
    rig.list("cbSetEDIDModeInput")->setCurrentIndex(input);
    rig.tab.btnSetEDIDModeClick();
    // The braced list sits in parentheses because QCOMPARE is a macro and the commas inside it
    // would otherwise split its arguments.
    QCOMPARE(heads(rig.frames()), (QStringList{kPreStep, frame}));
    QCOMPARE(rig.host.panels.value(spActivity), QStringLiteral("Done"));
    // A mode change that succeeds raises no dialog at all.
    QVERIFY(rig.dialogs.shown().empty());
}

// Output 2 to input 5 gives 03 04 with output in P1 and input in P2; input index 9 (All Inputs)
// switches to 03 03 with only the output.
void TestEdidTabDevice::copy_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("frame");
    QTest::newRow("output 2 to input 5") << 2 << 5 << "03 04 02 00 05 00 00 00";
    QTest::newRow("output 8 to All Inputs") << 8 << 9 << "03 03 08 00 00 00 00 00";
}

void TestEdidTabDevice::copy()
{
    QFETCH(int, output);
    QFETCH(int, input);
    QFETCH(QString, frame);
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    rig.list("cbCopyEDIDOutput")->setCurrentIndex(output);
    rig.list("cbCopyEDIDInput")->setCurrentIndex(input);
    rig.tab.btnCopyEDIDClick();
    // The copy first asks about the output with 01 05; the number is written as two decimal
    // digits, which equals its hex byte for the outputs in the rows (2 becomes "02", 8 becomes
    // "08").
    const QString query =
        QStringLiteral("01 05 %1 00 00 00 00 00").arg(output, 2, 10, QLatin1Char('0'));
    // Query, then pre-step, then the copy frame: the pre-step is sent only after the query reply
    // allows the copy.
    QCOMPARE(heads(rig.frames()), (QStringList{query, kPreStep, frame}));
    QCOMPARE(rig.host.panels.value(spActivity), QStringLiteral("Done"));
}

void TestEdidTabDevice::copyFromOutputWithoutDisplay()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // Output 3 is given the connection value that leads the tab to report it unconnected, as the
    // dialog text checked below shows.
    rig.sim->setOutputConnection(3, 0xFF);
    rig.list("cbCopyEDIDOutput")->setCurrentIndex(3);
    rig.list("cbCopyEDIDInput")->setCurrentIndex(1);
    rig.tab.btnCopyEDIDClick();
    QCOMPARE(rig.dialogs.texts(),
             QStringList{"EDID can not be read because output not connected.\nOutput3"});
    QCOMPARE(rig.dialogs.shown().front().kind, TScriptedDialogs::TKind::Information);
    // The copy stops after the query: no pre-step and no copy frame follow.
    QCOMPARE(heads(rig.frames()), QStringList{"01 05 03 00 00 00 00 00"});
}

void TestEdidTabDevice::preStepFailureDropsTheAction()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // Every reply to 03 08 carries status FF, so each pre-step fails.
    QVERIFY(rig.sim->addFault("03:08=status:FF"));
    rig.list("cbEDIDMode")->setCurrentIndex(3);
    rig.list("cbSetEDIDModeInput")->setCurrentIndex(9);
    rig.tab.btnSetEDIDModeClick();
    // The pre-step is tried kAttempts times, after which the link reports SendFailed and the mode
    // frame is never sent.
    QCOMPARE(heads(rig.frames()), QStringList(kAttempts, kPreStep));
    QCOMPARE(rig.notifications, QList<int>{Msg::SendFailed});

    // Empties the frame log so the second half counts only the download's frames; the fault is
    // still in place.
    rig.sim->clearReceived();
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(2);
    rig.open(EdidFixtures::dir() + "/dell-del2009.bin");
    rig.tab.btnDownloadEDIDClick();
    QCOMPARE(heads(rig.frames()), QStringList(kAttempts, kPreStep));
    // No download block reached the simulator, since the pre-step never succeeded.
    QVERIFY(rig.blocks().isEmpty());
}

// The first head asks after output 4 (01 05), the second opens the read on it (03 05 with the
// output in P1); only these two are pinned because the block requests after them depend on the
// record's length.
void TestEdidTabDevice::readShowsTheDisplaysEdid()
{
    QFETCH(TSimWire, wire);
    TDeviceTabRig rig;
    QVERIFY2(rig.start(wire), qPrintable(rig.error));
    const QByteArray display = EdidFixtures::real("sony-sny02a2.bin");
    rig.sim->setDisplayEdid(4, display);
    rig.list("cbReadEDIDDataOutput")->setCurrentIndex(4);
    rig.tab.btnReadEDIDDataClick();
    QCOMPARE(rig.shown(), display);
    QVERIFY(rig.tab.findChild<QLabel *>("lblEDIDSummary")->text().contains("SONY TV"));
    QCOMPARE(rig.host.panels.value(spActivity), QStringLiteral("Done"));
    QVERIFY(rig.host.panels.value(spNotice).isEmpty());
    // The tab leaves the link idle after a read that succeeds.
    QVERIFY(rig.flags.CommandIdle);
    const QStringList sent = heads(rig.frames());
    QCOMPARE(sent.mid(0, 2), (QStringList{"01 05 04 00 00 00 00 00", "03 05 04 F0 00 00 00 00"}));
}

void TestEdidTabDevice::readFromOutputWithoutDisplayEmptiesTheGrid()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // The grid is first filled from a file so that the read can be seen to empty it; clearing
    // dialogs leaves only the read's own dialog to compare.
    rig.open(EdidFixtures::dir() + "/acer-acr0000.bin");
    rig.dialogs.clear();
    rig.sim->setOutputConnection(6, 0xFF);
    rig.list("cbReadEDIDDataOutput")->setCurrentIndex(6);
    rig.tab.btnReadEDIDDataClick();
    QVERIFY(rig.shown().isEmpty());
    QCOMPARE(rig.dialogs.texts(),
             QStringList{"EDID can not be read because output not connected.\nOutput6"});
    // Only the connection query is sent; the read itself never starts.
    QCOMPARE(heads(rig.frames()), QStringList{"01 05 06 00 00 00 00 00"});
}

// The link receives the whole 128-byte record, yet the tab shows nothing, the file opened before
// is gone from the grid and no dialog is raised.
void TestEdidTabDevice::readRecordThatIsRefusedLeavesTheGridEmpty()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Pty), qPrintable(rig.error));
    rig.sim->setDisplayEdid(1, EdidFixtures::real("benq-bnq7685.bin")); // 128 bytes
    rig.open(EdidFixtures::dir() + "/acer-acr0000.bin");
    rig.dialogs.clear();
    rig.list("cbReadEDIDDataOutput")->setCurrentIndex(1);
    rig.tab.btnReadEDIDDataClick();
    QCOMPARE(rig.link.EDIDData(), EdidFixtures::real("benq-bnq7685.bin"));
    QVERIFY(rig.shown().isEmpty());
    QVERIFY(rig.dialogs.shown().empty());
}

void TestEdidTabDevice::downloadWithoutRecordSendsNothing()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    // Index 10 is User1 Memory, as in downloadTargets; with no record in the grid, the notice
    // panel reports it and not a single frame is sent.
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(10);
    rig.tab.btnDownloadEDIDClick();
    QCOMPARE(rig.host.panels.value(spNotice),
             QStringLiteral("EDID Content empty, open EDID file first"));
    QVERIFY(rig.frames().isEmpty());
    QVERIFY(rig.dialogs.shown().empty());
}

void TestEdidTabDevice::readWhilePoweredOff()
{
    TDeviceTabRig rig;
    // The session learns that the matrix is off; the power check is made before any frame is sent,
    // and the grid loaded from the file is emptied.
    QVERIFY2(rig.start(TSimWire::Tcp, false), qPrintable(rig.error));
    rig.open(EdidFixtures::dir() + "/acer-acr0000.bin");
    rig.dialogs.clear();
    rig.list("cbReadEDIDDataOutput")->setCurrentIndex(2);
    rig.tab.btnReadEDIDDataClick();
    QCOMPARE(rig.dialogs.texts(), QStringList{"System is power off, please turn it on first."});
    QVERIFY(rig.shown().isEmpty());
    QVERIFY(rig.frames().isEmpty());
}

void TestEdidTabDevice::downloadToUser2Memory()
{
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Pty), qPrintable(rig.error));
    rig.open(EdidFixtures::dir() + "/philips-phl0000.bin");
    // Index 11 is User2 Memory: the download opens with 03 07 and P2 F2, sends one block, and the
    // simulator's second user slot ends up equal to the grid.
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(11);
    rig.tab.btnDownloadEDIDClick();
    QCOMPARE(heads(rig.frames()), (QStringList{kPreStep, "03 07 00 F2 00 00 00 00"}));
    QCOMPARE(rig.blocks().size(), 1);
    QCOMPARE(rig.sim->state().userMemory[1], rig.shown());
    QCOMPARE(rig.host.panels.value(spActivity), QStringLiteral("Done"));
    QVERIFY(rig.flags.CommandIdle);
}

void TestEdidTabDevice::refusedOpenKeepsTheRecordThatIsDownloaded()
{
    // Holds the altered file and is removed with it when the test ends.
    QTemporaryDir dir;
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    const QByteArray earlier = EdidFixtures::real("benq-bnq4002.bin");
    rig.open(EdidFixtures::dir() + "/benq-bnq4002.bin");
    QByteArray bad = EdidFixtures::real("lg-gsm0001.bin");
    // Byte 255 is the checksum byte of the second 128-byte EDID block, so adding one makes that
    // block's sum wrong; the uint8_t cast wraps 0xFF to 0x00.
    bad[255] = char(uint8_t(bad[255]) + 1);
    QFile f(dir.filePath("bad.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    rig.open(dir.filePath("bad.bin"));
    // The refused file leaves the grid holding the record opened before it.
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("EDID content error."));

    rig.list("cbDownloadEDIDInput")->setCurrentIndex(1);
    rig.tab.btnDownloadEDIDClick();
    // Download index 1 lands in inputEdid[0], and what arrives there is the earlier record, not
    // the refused one.
    QCOMPARE(rig.sim->state().inputEdid[0].memory, earlier);
}

// Positions are cbDownloadEDIDInput indexes: 3 is input 3, 9 is All Inputs (03 06 FE), 10 is User1
// Memory (03 07 with F1).
void TestEdidTabDevice::downloadTargets_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("frame");
    QTest::newRow("input 3") << 3 << "03 07 03 F0 00 00 00 00";
    QTest::newRow("All Inputs") << 9 << "03 06 FE F0 00 00 00 00";
    QTest::newRow("User1 Memory") << 10 << "03 07 00 F1 00 00 00 00";
}

void TestEdidTabDevice::downloadTargets()
{
    QFETCH(int, position);
    QFETCH(QString, frame);
    TDeviceTabRig rig;
    QVERIFY2(rig.start(TSimWire::Tcp), qPrintable(rig.error));
    rig.open(EdidFixtures::dir() + "/samsung-sam0c01.bin");
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(position);
    rig.tab.btnDownloadEDIDClick();
    QCOMPARE(heads(rig.frames()), (QStringList{kPreStep, frame}));
    const mxsim::DeviceState s = rig.sim->state();
    const QByteArray record = EdidFixtures::real("samsung-sam0c01.bin");
    // Input 3 is checked in slot 2 (index minus one); for All Inputs only slot 7 is checked; User1
    // is checked in the first user slot.
    if (position == 3)
        QCOMPARE(s.inputEdid[2].memory, record);
    else if (position == 9)
        QCOMPARE(s.inputEdid[7].memory, record);
    else
        QCOMPARE(s.userMemory[0], record);
}

// QTEST_MAIN creates the application object the tab's widgets need, unlike the guiless main in the
// link tests.
QTEST_MAIN(TestEdidTabDevice)
#include "tst_edidtabdevice.moc"
