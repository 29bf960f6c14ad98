// The search dialog, the device list and the configuration flow against simulated modules,
// inside private network namespaces: what the operator sees and what ends up in the list.
#include "comcontrol.h"
#include "commandsession.h"
#include "deviceentry.h"
#include "dialogscript.h"
#include "dialogtesting.h"
#include "frmeditlan.h"
#include "frmsearch.h"
#include "landevicegroup.h"
#include "landialogrig.h"
#include "matrixfollower.h"
#include "netnsfixture.h"
#include "notifications.h"
#include "octetedit.h"
#include "progressgauge.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
QString EntryOf(int i, const QString &name, const QString &dhcp, const QString &subnet,
                const QString &ip = QString())
{
    return TDeviceEntry{name,
                        dhcp,
                        ip.isEmpty() ? TNetnsRig::ModuleAddress(i) : ip,
                        TNetnsRig::PcAddress(),
                        QStringLiteral("255.255.255.0"),
                        ModuleMAC(i),
                        subnet}
        .Text();
}
} // namespace

// Drives the real search and LAN-configuration dialogs through TLanDialogRig while simulated
// modules answer from their own namespaces. The namespace rig is built once for all slots; the
// dialog rig and its links are rebuilt for every test function.
class TestLanNetnsDialogs : public QObject {
    Q_OBJECT
private slots:
    // Builds the shared rig with three module slots, matching the 1..3 loops in cleanup and the
    // module indexes the tests use.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test: fresh dialogs, fast timings, and the progress wiring the main window
    // would provide.
    void init();
    // Puts the shared rig back as init found it, so one test's network changes cannot leak into
    // the next.
    void cleanup();

    void acceptedSearchAddsEntriesAndSelectsTheLastAdded();
    void acceptingKnownEntriesKeepsTheSelection();
    void searchStartedDuringABackgroundReadShowsItsProgress();
    void noThenGoWithSilentAddressShowsAutoEntries();
    void goListsAModuleUnderTheTypedAddress();
    void stopEndsInCancelled();
    void nothingFoundClosesWithNo();
    void closingTheProgramClosesTheDialog();
    void restoringTheDialogKeepsItsSearch();
    void stopWhilePingingEndsWithinASecond();
    void sendFailureShowsWhy();

    void autoIPConfigurationTakesTheModulesAnswer();
    void staticConfigurationTakesTheDialogsValues();
    void conflictLeavesTheEntry();

private:
    void StartSim(int i, const QStringList &args);
    // Also requires the dialog to be visible, so a script condition cannot fire on the leftover
    // step of a hidden dialog.
    bool AtStep(TfrmSearch::TStep step) const
    {
        return FLan->search.isVisible() && FLan->search.CurrentStep() == step;
    }
    // Fills the search dialog's four octet fields the way an operator would type them.
    void TypeAddress(const QString &dotted);
    // Picks an entry in the device combo box and runs the group's change handler, as an operator's
    // pick would.
    void SelectEntry(const QString &text);

    // Lives for the whole run; every test shares its namespaces and simulators.
    std::unique_ptr<TNetnsRig> FRig;
    // Recreated in init, so every test starts with empty lists and no search state.
    std::unique_ptr<TLanDialogRig> FLan;
    // The gauge caption read right after each search progress update, in order, so tests can check
    // which texts the gauge actually showed.
    QStringList FGaugeCaptions;
};

void TestLanNetnsDialogs::initTestCase()
{
    FRig = std::make_unique<TNetnsRig>(3);
    // Every test is skipped, with the rig's own reason, when the namespaces cannot be set up.
    if (!FRig->SkipReason().isEmpty())
        QSKIP(qPrintable(FRig->SkipReason()));
}

void TestLanNetnsDialogs::cleanupTestCase()
{
    FRig.reset();
}

void TestLanNetnsDialogs::init()
{
    // A new rig for each test; the previous one was destroyed in cleanup.
    FLan = std::make_unique<TLanDialogRig>();
    FLan->link.setTimings(FastLink());
    FLan->search.Pinger().setTimings(FastPing());
    FGaugeCaptions.clear();
    // As the window does: search progress goes on to the dialog.
    connect(&FLan->link, &TCOMControl::message, this,
            [this](int number, int, int lParam, const QString &text) {
                // Only search progress (lParam 0) goes to the dialog; configuration progress
                // arrives with lParam 1, for example "1 Setting TCP control configuration .../".
                if (number == Msg::LanProgress && lParam == 0) {
                    FLan->search.SearchProgress(text);
                    // Read at once, because the gauge keeps only its latest text and the spinner
                    // frames replace each other.
                    FGaugeCaptions << FLan->search.gaugeSearching->Caption();
                }
            });
}

void TestLanNetnsDialogs::cleanup()
{
    // The dialogs and their link go first, then the simulators stop, then the PC's route shape and
    // the modules' echo replies are restored.
    FLan.reset();
    FRig->StopSims();
    FRig->SetShape(TPcShape::DefaultRoute);
    for (int i = 1; i <= 3; ++i)
        FRig->SetEchoIgnored(i, false);
}

void TestLanNetnsDialogs::StartSim(int i, const QStringList &args)
{
    QString error;
    // A failed QVERIFY2 here returns only from this helper; the failure is still recorded, but the
    // calling test carries on.
    QVERIFY2(FRig->StartSim(i, args, &error), qPrintable(error));
}

void TestLanNetnsDialogs::TypeAddress(const QString &dotted)
{
    // Expects exactly four dot-separated parts, one for each octet field; a shorter string would
    // index past the list.
    const QStringList parts = dotted.split('.');
    for (int i = 0; i < 4; ++i)
        FLan->search.edtIPField[size_t(i)]->setText(parts[i]);
}

void TestLanNetnsDialogs::SelectEntry(const QString &text)
{
    // findText gives -1 for an unknown text, which leaves the combo box with no current entry.
    FLan->group->cbLANDevice->setCurrentIndex(FLan->group->cbLANDevice->findText(text));
    // Called directly, so the group acts on the new selection before the test goes on.
    FLan->group->cbLANDeviceChange();
}

void TestLanNetnsDialogs::acceptedSearchAddsEntriesAndSelectsTheLastAdded()
{
    // Zulu answers at once, while Alpha's answer is held back 120 ms, so Zulu is always first to
    // arrive.
    StartSim(1, ModuleArgs(1, "Zulu"));
    StartSim(2, ModuleArgs(2, "Alpha") + QStringList{"--fault", "udp-search=delay:120"});
    // Alpha does not answer ping; it is still listed and added, but under the cross-subnet text.
    QVERIFY(FRig->SetEchoIgnored(2, true));
    // Longer timings, so Alpha's delayed answer still lands inside the search.
    FLan->link.setTimings(RoomyLink());
    const QString old = EntryOf(3, "Old", kStaticIPText, kSameSubnetText);
    FLan->group->AddEntry(old);
    // A selected older entry, to show that the new selection replaces it.
    SelectEntry(old);

    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    const QString alpha = EntryOf(2, "Alpha", kStaticIPText, kCrossSubnetText);
    QString captionWhileSearching;
    QStringList listed;
    TDialogScript script;
    // Each step runs once, in order, when its condition first holds while the modal dialog is
    // open; Done() counts the steps that ran.
    script
        .Then([&] { return FLan->search.isVisible() && FLan->link.Searching(); },
              [&] { captionWhileSearching = FLan->search.windowTitle(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); },
              [&] {
                  listed = Items(FLan->search.cbMXDevice);
                  FLan->search.btnYES->click();
              })
        .Start();
    // Returns only after the dialog has closed, so everything below checks the final state.
    FLan->group->btnSearchDeviceClick();

    QCOMPARE(script.Done(), 2);
    QCOMPARE(captionWhileSearching, QStringLiteral("Auto searching"));
    // The trailing "/" is the first spinner frame, so at least one progress update reached the
    // gauge while searching.
    QVERIFY(FGaugeCaptions.contains(QStringLiteral("Searching TCP control device .../")));
    QCOMPARE(listed, (QStringList{alpha, zulu})); // sorted; Zulu answered first
    // The dialog keeps arrival order internally even though it shows the entries sorted.
    QCOMPARE(FLan->search.Entries(), (QStringList{zulu, alpha}));
    // The group list is sorted as a whole, so the older entry lands between the two new ones.
    QCOMPARE(FLan->group->Entries(), (QStringList{alpha, old, zulu}));
    QCOMPARE(FLan->group->SelectedEntry(), alpha); // the last one added, wherever it sorts
    // The host and the link now follow Alpha, the selected entry.
    QCOMPARE(FLan->host.deviceMAC, ModuleMAC(2));
    QCOMPARE(FLan->link.DeviceIP(), TNetnsRig::ModuleAddress(2));
    QCOMPARE(FLan->host.activityTexts(),
             (QStringList{"Searching TCP control device ...", "Search TCP control device ok"}));
}

void TestLanNetnsDialogs::acceptingKnownEntriesKeepsTheSelection()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    const QString other = EntryOf(3, "Other", kAutoIPText, kSameSubnetText);
    // Stored in upper case; the search finds Zulu in its normal case, and the entry count below
    // shows no duplicate was added.
    FLan->group->AddEntry(zulu.toUpper()); // letter case does not make it new
    FLan->group->AddEntry(other);
    SelectEntry(other);
    // Cleared so only the calls made by accepting the search are checked.
    FLan->host.calls.clear();
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { FLan->search.btnYESClick(); })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QCOMPARE(FLan->group->Entries().size(), 2);
    QCOMPARE(FLan->group->SelectedEntry(), other);
    // Every call names module 3, the selected "Other" entry: accepting re-applies the existing
    // selection rather than moving to Zulu.
    QCOMPARE(FLan->host.calls,
             (QStringList{"clear tags", "mac " + ModuleMAC(3), "load tags " + ModuleMAC(3)}));
}

void TestLanNetnsDialogs::searchStartedDuringABackgroundReadShowsItsProgress()
{
    // The matrix is followed over TCP and answers late, so a background read is nearly always
    // waiting; the operator's click on "Search ..." is handled inside that wait. The read keeps
    // its own traffic quiet, and the search it lets run must still show its progress.
    constexpr quint16 kTcpPort = 8000;
    // Each answer from the module is delayed by this many milliseconds, which keeps background
    // reads waiting.
    constexpr int kLateReplyMs = 150;
    StartSim(1,
             ModuleArgs(1, "Zulu") +
                 QStringList{"--tcp", TNetnsRig::ModuleAddress(1) + ":" + QString::number(kTcpPort),
                             "--fault", QStringLiteral("any=delay:%1").arg(kLateReplyMs)});
    FLan->link.setTimings(RoomyLink());
    // The link targets the module's TCP listener, so the session below talks to the simulator.
    FLan->link.setDeviceIP(TNetnsRig::ModuleAddress(1));
    FLan->link.setDevicePort(kTcpPort);
    TCommandSession session(FLan->link, FLan->flags);
    TMatrixFollower follower(session);
    // Polling every 10 ms against 150 ms replies keeps a background read pending most of the time.
    follower.setInterval(10ms);
    // Connected before the follower is enabled, so its first poll already has a session.
    QVERIFY2(session.EnsureConnected(), qPrintable(FLan->link.ConnectError()));
    follower.setEnabled(true);

    bool clickedDuringRead = false;
    QTimer operatorHand;
    // Checked every millisecond, so the click lands soon after a read starts waiting.
    operatorHand.setInterval(1ms);
    connect(&operatorHand, &QTimer::timeout, this, [&] {
        // Clicks only while a read is pending; the timer stops first, so the search starts exactly
        // once.
        if (!session.BackgroundReadPending())
            return;
        operatorHand.stop();
        clickedDuringRead = true;
        FLan->group->btnSearchDeviceClick();
    });
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { FLan->search.btnYESClick(); })
        .Start();
    operatorHand.start();
    // The click comes from the event loop, not from the test, so the test waits up to 30 s for the
    // script to finish.
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() == 1, 30000);

    QVERIFY(clickedDuringRead);
    QVERIFY(FGaugeCaptions.contains(QStringLiteral("Searching TCP control device .../")));
    QCOMPARE(FLan->group->Entries(),
             QStringList{EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText)});
    QCOMPARE(FLan->host.lastText(spActivity), QStringLiteral("Search TCP control device ok"));
}

void TestLanNetnsDialogs::noThenGoWithSilentAddressShowsAutoEntries()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    QString goCaption;
    QStringList complete;
    bool escapeIgnored = false;
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); },
              [&] { FLan->search.btnNo->click(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] {
                  // At the NotFound step Escape must not close the dialog; the visibility check
                  // right after records that.
                  QTest::keyClick(&FLan->search, Qt::Key_Escape);
                  escapeIgnored = FLan->search.isVisible();
                  // No simulator runs in slot 3, so the directed search gets no answer.
                  TypeAddress(TNetnsRig::ModuleAddress(3)); // nobody there
                  FLan->search.btnGO->click();
              })
        .Then([&] { return FLan->link.Searching(); },
              [&] { goCaption = FLan->search.windowTitle(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Complete); },
              [&] {
                  // The completed step's list still holds the entry found by the automatic search,
                  // although the typed address found nothing.
                  complete = Items(FLan->search.cbMXDevice1);
                  FLan->search.btnDone->click();
              })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 4);
    QVERIFY(escapeIgnored);
    // A search started by GO is captioned differently from the automatic one ("Auto searching").
    QCOMPARE(goCaption, QStringLiteral("Get Matrix informations"));
    QCOMPARE(complete, QStringList{zulu});
    QCOMPARE(FLan->group->Entries(), QStringList{zulu});
    QCOMPARE(FLan->host.lastText(spActivity), QStringLiteral("Search TCP control device ok"));
}

void TestLanNetnsDialogs::goListsAModuleUnderTheTypedAddress()
{
    // Heard only when asked directly, and reporting an address this computer cannot reach.
    StartSim(3, QStringList{"--udp-no-broadcast-listen", "--module",
                            ModuleMAC(3) + ",192.168.5.5,192.168.5.1,255.255.255.0,Typed,1"});
    QStringList complete;
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] {
                  // Module 3's namespace address, which is where the directed probe is sent.
                  TypeAddress(TNetnsRig::ModuleAddress(3));
                  // The handlers are called directly here, where other tests use click(); both
                  // paths must reach the Complete step.
                  FLan->search.btnGOClick();
              })
        .Then([&] { return AtStep(TfrmSearch::TStep::Complete); },
              [&] {
                  complete = Items(FLan->search.cbMXDevice1);
                  FLan->search.btnDoneClick();
              })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    const QString typed = TDeviceEntry{"Typed",        kAutoIPText,     TNetnsRig::ModuleAddress(3),
                                       "192.168.5.1",  "255.255.255.0", ModuleMAC(3),
                                       kSameSubnetText}
                              .Text();
    QCOMPARE(complete, QStringList{typed});
    QCOMPARE(FLan->group->SelectedEntry(), typed);
    // The link now targets the typed address, not the one the module reported.
    QCOMPARE(FLan->link.DeviceIP(), TNetnsRig::ModuleAddress(3));
}

void TestLanNetnsDialogs::stopEndsInCancelled()
{
    const QString kept = EntryOf(1, "Kept", kStaticIPText, kSameSubnetText);
    FLan->group->AddEntry(kept);
    SelectEntry(kept);
    // Default timings, long enough that the search is still running when Stop is pressed.
    FLan->link.setTimings(TLinkTimings{}); // a search that would take 15 s
    TDialogScript script;
    // Stop during the search, then close from the Cancelled step.
    script.Then([&] { return FLan->link.Searching(); }, [&] { FLan->search.btnStop->click(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Cancelled); },
              [&] { FLan->search.btnStopThenClose->click(); })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    QCOMPARE(FLan->search.result(), TfrmSearch::kResultCancel);
    // Nothing found before Stop is added; the list keeps only the earlier entry.
    QCOMPARE(FLan->group->Entries(), QStringList{kept});
    QCOMPARE(FLan->host.lastText(spActivity),
             QStringLiteral("Search TCP control device cancelled"));
    // The link is back on the kept entry's address.
    QCOMPARE(FLan->link.DeviceIP(), TNetnsRig::ModuleAddress(1));
}

void TestLanNetnsDialogs::nothingFoundClosesWithNo()
{
    const QString kept = EntryOf(1, "Kept", kStaticIPText, kSameSubnetText);
    FLan->group->AddEntry(kept);
    SelectEntry(kept);
    // COM control mode, which decides what stays in the activity pane after the dialog.
    FLan->link.setControlMode(TControlMode::cmCOM);
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] {
                  // No simulator in slot 2, so the directed search from GO finds nothing and the
                  // dialog ends at its Nothing step.
                  TypeAddress(TNetnsRig::ModuleAddress(2));
                  FLan->search.btnGO->click();
              })
        .Then([&] { return AtStep(TfrmSearch::TStep::Nothing); },
              [&] { FLan->search.btnCloseOfEnd->click(); })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    QCOMPARE(FLan->search.result(), TfrmSearch::kResultNo);
    QCOMPARE(FLan->group->Entries(), QStringList{kept});
    // The typed address does not stay the link's target after the dialog.
    QCOMPARE(FLan->link.DeviceIP(), TNetnsRig::ModuleAddress(1));
    // The cancelled text was shown during the dialog, even though it is no longer the last
    // activity text.
    QVERIFY(
        FLan->host.activityTexts().contains(QStringLiteral("Search TCP control device cancelled")));
    QCOMPARE(FLan->host.lastText(spActivity), QString()); // not in TCP control mode
}

void TestLanNetnsDialogs::closingTheProgramClosesTheDialog()
{
    // Default timings, so the search is still running when the closing flag is set.
    FLan->link.setTimings(TLinkTimings{});
    TDialogScript script;
    // Setting the shared closing flag mid-search must close the dialog on its own; the script
    // presses no button.
    script.Then([&] { return FLan->link.Searching(); }, [&] { FLan->flags.AppClosing = true; })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(!FLan->search.isVisible());
    QCOMPARE(FLan->search.result(), TfrmSearch::kResultCancel);
    // Cancelled because the program is closing, so nothing is added to the list.
    QVERIFY(FLan->group->Entries().isEmpty());
}

// A window manager's restore shows the dialog again: no second search, no jump to a step.
void TestLanNetnsDialogs::restoringTheDialogKeepsItsSearch()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    FLan->link.setTimings(RoomyLink());
    QElapsedTimer sinceFound;
    bool stayedFound = false;
    TDialogScript script;
    script
        .Then([&] { return FLan->link.Searching(); },
              [&] { FLan->search.setWindowState(Qt::WindowMinimized); })
        .Then([&] { return true; }, [&] { FLan->search.setWindowState(Qt::WindowNoState); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { sinceFound.start(); })
        .Then([&] { return sinceFound.isValid() && sinceFound.elapsed() > 300; },
              [&] {
                  stayedFound = AtStep(TfrmSearch::TStep::Found);
                  FLan->search.btnYES->click();
              })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 4);
    QVERIFY(stayedFound);
    QCOMPARE(FLan->search.result(), TfrmSearch::kResultOK);
    // One search, one attempt: one probe to each of the two broadcast addresses.
    QCOMPARE(CountLines(FRig->SimLog(1), kProbeLine), 2);
}

// Stop while the found modules are pinged (a forged address nobody answers) ends it at once.
void TestLanNetnsDialogs::stopWhilePingingEndsWithinASecond()
{
    StartSim(1, {"--module", ModuleMAC(1) + ",10.77.1.5,10.77.1.254,255.255.255.0,Forged,0"});
    // Default ping timings: pinging the one forged address would take about 10.5 s.
    FLan->search.Pinger().setTimings(TPinger::TPingTimings{}); // 10.5 s of pinging
    QElapsedTimer sinceStop;
    qint64 stopTook = -1;
    TDialogScript script;
    script
        .Then(
            [&] {
                // The dialog still shows Searching while the link has finished with one module
                // listed, which is the pinging phase.
                return AtStep(TfrmSearch::TStep::Searching) && !FLan->link.Searching() &&
                       FLan->link.ModuleCount() == 1;
            },
            [&] {
                sinceStop.start();
                FLan->search.btnStop->click();
            })
        .Then([&] { return AtStep(TfrmSearch::TStep::Cancelled); },
              [&] {
                  stopTook = sinceStop.elapsed();
                  FLan->search.btnStopThenClose->click();
              })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    // Stop must end the pinging phase in under a second, far below the 10.5 s it would otherwise
    // take.
    QVERIFY2(stopTook >= 0 && stopTook < 1000, qPrintable(QString::number(stopTook)));
    QCOMPARE(FLan->host.lastText(spActivity),
             QStringLiteral("Search TCP control device cancelled"));
}

// No probe could leave (no interface up but the loopback, no route): the dialog says why before
// it offers the typed address.
void TestLanNetnsDialogs::sendFailureShowsWhy()
{
    QString error;
    // No default route and br0 down leave only the loopback, so no probe can be sent.
    QVERIFY2(FRig->SetShape(TPcShape::NoDefaultRoute, &error), qPrintable(error));
    QVERIFY2(TNetnsRig::Ip({"-n", FRig->PcNamespace(), "link", "set", "br0", "down"}, &error),
             qPrintable(error));
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] { FLan->search.btnClose->click(); })
        .Start();
    FLan->group->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(!FLan->link.UdpError().isEmpty());
    // Exactly one error dialog is shown, and its text is the link's own UDP error.
    QCOMPARE(FLan->dialogs.shown().size(), std::size_t(1));
    QCOMPARE(FLan->dialogs.shown().front().kind, TScriptedDialogs::TKind::Error);
    QCOMPARE(FLan->dialogs.shown().front().text, FLan->link.UdpError());
}

void TestLanNetnsDialogs::autoIPConfigurationTakesTheModulesAnswer()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString entry = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    // A second entry, to show that the update replaces the selected entry instead of adding a new
    // one.
    FLan->group->AddEntry(EntryOf(2, "Another", kStaticIPText, kSameSubnetText));
    FLan->group->AddEntry(entry);
    SelectEntry(entry);
    FLan->host.calls.clear();
    TDialogScript script;
    script
        .Then([&] { return FLan->editLAN.isVisible(); },
              [&] {
                  // A real mouse click, so the dialog's own toggling of the address fields runs.
                  QTest::mouseClick(FLan->editLAN.rbDHCP, Qt::LeftButton);
                  FLan->editLAN.leDeviceTag->setText(QStringLiteral("Hall"));
                  // Only the mode and the tag are changed; the module itself picks the address.
                  FLan->editLAN.btnOKClick();
              })
        .Start();
    FLan->group->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    // The simulated module picks .200 in its subnet for an automatic address.
    const QString updated =
        TDeviceEntry{"Hall",          kAutoIPText,  "10.77.0.200",  TNetnsRig::PcAddress(),
                     "255.255.255.0", ModuleMAC(1), kSameSubnetText}
            .Text();
    // The selected entry now carries the module's answer: its new tag, Auto IP and the address it
    // chose.
    QCOMPARE(FLan->group->SelectedEntry(), updated);
    QCOMPARE(FLan->group->Entries().size(), 2);
    // Each status text is preceded by an empty one, so the pane is cleared before every message.
    QCOMPARE(FLan->host.activityTexts(), (QStringList{"", "Setting TCP control configuration ...",
                                                      "", "Modify TCP configuration ok"}));
    // The host is marked busy first and idle last, with the configuration in between.
    QCOMPARE(FLan->host.calls.first(), QStringLiteral("busy"));
    QCOMPARE(FLan->host.calls.last(), QStringLiteral("idle"));
    QVERIFY(FLan->host.calls.contains("mac " + ModuleMAC(1)));
    // The three MAC ID byte texts the host received after the configuration succeeded.
    QCOMPARE(FLan->host.macIdBytes, (std::array<QString, 3>{"02", "4D", "58"}));
    // The link follows the module to the address it chose.
    QCOMPARE(FLan->link.DeviceIP(), QStringLiteral("10.77.0.200"));

    // The simulator's last log line holds the configuration record the module received.
    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    // The first 26 bytes of that record, compared byte for byte as hex text.
    QCOMPARE(sent.mid(0, 26).toHex().toUpper(), QByteArray("024D58000001"
                                                           "00000000"
                                                           "00000000"
                                                           "00000000"
                                                           "01"
                                                           "000000000000"
                                                           "14"));
    // The tag field holds the new tag followed by a terminating NUL.
    QCOMPARE(sent.mid(ConfigAt::Tag, 5), QByteArray("Hall\0", 5));
}

void TestLanNetnsDialogs::staticConfigurationTakesTheDialogsValues()
{
    // The trailing 1 starts the module in automatic mode, the same value that shows as Auto IP for
    // Alpha in the link tests.
    StartSim(1, ModuleArgs(1, "Zulu", 1));
    const QString entry = EntryOf(1, "Zulu", kAutoIPText, kCrossSubnetText);
    FLan->group->AddEntry(entry);
    SelectEntry(entry);
    // Any confirmation the configuration asks for is answered yes.
    FLan->dialogs.answerConfirm(true);
    bool autoShownGreyed = false;
    TDialogScript script;
    script
        .Then([&] { return FLan->editLAN.isVisible(); },
              [&] {
                  // With an automatic entry the dialog opens with DHCP chosen and the address
                  // fields greyed out.
                  autoShownGreyed = FLan->editLAN.rbDHCP->isChecked() &&
                                    !FLan->editLAN.edtIPField[0]->isEnabled();
                  // Reset fills in the default name and addresses, and the fields can be typed
                  // into afterwards.
                  FLan->editLAN.btnResetClick();
                  FLan->editLAN.edtIPField[3]->setText(QStringLiteral("300")); // clamped by OK
                  FLan->editLAN.btnOKClick();
              })
        .Start();
    FLan->group->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(autoShownGreyed);
    const QString updated =
        TDeviceEntry{"TCP Module",    kStaticIPText, "192.168.0.255", "192.168.0.1",
                     "255.255.255.0", ModuleMAC(1),  kCrossSubnetText}
            .Text();
    QCOMPARE(FLan->group->SelectedEntry(), updated);
    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    // The record's first 26 bytes, compared as hex text, now carrying the dialog's static values.
    QCOMPARE(sent.mid(0, 26).toHex().toUpper(), QByteArray("024D58000001"
                                                           "C0A800FF"
                                                           "C0A80001"
                                                           "FFFFFF00"
                                                           "00"
                                                           "000000000000"
                                                           "15"));
    // The name set by Reset, NUL-terminated, in the record's tag field.
    QCOMPARE(sent.mid(ConfigAt::Tag, 11), QByteArray("TCP Module\0", 11));
}

void TestLanNetnsDialogs::conflictLeavesTheEntry()
{
    // Status 30 is the answer the link tests map to a conflict.
    StartSim(1, ModuleArgs(1, "Zulu") + QStringList{"--udp-config-status", "30"});
    const QString entry = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    FLan->group->AddEntry(entry);
    SelectEntry(entry);
    TDialogScript script;
    // OK is pressed without changing anything, so the request matches the entry.
    script.Then([&] { return FLan->editLAN.isVisible(); }, [&] { FLan->editLAN.btnOKClick(); })
        .Start();
    FLan->group->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    QCOMPARE(FLan->host.lastText(spActivity),
             QStringLiteral("Setting IP conflict:") + TNetnsRig::ModuleAddress(1));
    QVERIFY(FLan->host.lastBlinks(spActivity));
    // On a conflict the entry is left as it was.
    QCOMPARE(FLan->group->Entries(), QStringList{entry});
    // No MAC ID bytes reach the host when the configuration fails.
    QCOMPARE(FLan->host.macIdBytes, (std::array<QString, 3>{}));
    // Even on failure the host is left idle.
    QCOMPARE(FLan->host.calls.last(), QStringLiteral("idle"));
}

int main(int argc, char **argv)
{
    // A QApplication, because these tests create widgets.
    QApplication app(argc, argv);
    TestLanNetnsDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lannetns_dialogs.moc"
