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
#include "lantesthost.h"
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

class TestLanNetnsDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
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
    bool AtStep(TfrmSearch::TStep step) const
    {
        return FSearch->isVisible() && FSearch->CurrentStep() == step;
    }
    void TypeAddress(const QString &dotted);
    void SelectEntry(const QString &text);

    std::unique_ptr<TNetnsRig> FRig;
    std::unique_ptr<TSharedFlags> FFlags;
    std::unique_ptr<TCOMControl> FLink;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TLanTestHost> FHost;
    std::unique_ptr<TfrmSearch> FSearch;
    std::unique_ptr<TfrmEditLAN> FEditLAN;
    std::unique_ptr<QWidget> FTab;
    TLanDeviceGroup *FGroup = nullptr;
    QStringList FGaugeCaptions;
};

void TestLanNetnsDialogs::initTestCase()
{
    FRig = std::make_unique<TNetnsRig>(3);
    if (!FRig->SkipReason().isEmpty())
        QSKIP(qPrintable(FRig->SkipReason()));
}

void TestLanNetnsDialogs::cleanupTestCase()
{
    FRig.reset();
}

void TestLanNetnsDialogs::init()
{
    FFlags = std::make_unique<TSharedFlags>();
    FLink = std::make_unique<TCOMControl>(*FFlags);
    FLink->setTimings(FastLink());
    FDialogs = std::make_unique<TScriptedDialogs>();
    FHost = std::make_unique<TLanTestHost>(*FLink);
    FSearch = std::make_unique<TfrmSearch>(*FLink, *FFlags, *FDialogs);
    FSearch->Pinger().setTimings(FastPing());
    FEditLAN = std::make_unique<TfrmEditLAN>(*FDialogs);
    FTab = std::make_unique<QWidget>();
    FGroup =
        new TLanDeviceGroup({*FLink, *FFlags, *FHost, *FDialogs, *FSearch, *FEditLAN}, FTab.get());
    FHost->Wire(*FGroup);
    FGaugeCaptions.clear();
    // As the window does: search progress goes on to the dialog.
    connect(FLink.get(), &TCOMControl::message, this,
            [this](int number, int, int lParam, const QString &text) {
                if (number == Msg::LanProgress && lParam == 0) {
                    FSearch->SearchProgress(text);
                    FGaugeCaptions << FSearch->gaugeSearching->Caption();
                }
            });
}

void TestLanNetnsDialogs::cleanup()
{
    FTab.reset();
    FEditLAN.reset();
    FSearch.reset();
    FHost.reset();
    FLink.reset();
    FRig->StopSims();
    FRig->SetShape(TPcShape::DefaultRoute);
    for (int i = 1; i <= 3; ++i)
        FRig->SetEchoIgnored(i, false);
}

void TestLanNetnsDialogs::StartSim(int i, const QStringList &args)
{
    QString error;
    QVERIFY2(FRig->StartSim(i, args, &error), qPrintable(error));
}

void TestLanNetnsDialogs::TypeAddress(const QString &dotted)
{
    const QStringList parts = dotted.split('.');
    for (int i = 0; i < 4; ++i)
        FSearch->edtIPField[size_t(i)]->setText(parts[i]);
}

void TestLanNetnsDialogs::SelectEntry(const QString &text)
{
    FGroup->cbLANDevice->setCurrentIndex(FGroup->cbLANDevice->findText(text));
    FGroup->cbLANDeviceChange();
}

void TestLanNetnsDialogs::acceptedSearchAddsEntriesAndSelectsTheLastAdded()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    StartSim(2, ModuleArgs(2, "Alpha") + QStringList{"--fault", "udp-search=delay:120"});
    QVERIFY(FRig->SetEchoIgnored(2, true));
    FLink->setTimings(RoomyLink());
    const QString old = EntryOf(3, "Old", kStaticIPText, kSameSubnetText);
    FGroup->AddEntry(old);
    SelectEntry(old);

    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    const QString alpha = EntryOf(2, "Alpha", kStaticIPText, kCrossSubnetText);
    QString captionWhileSearching;
    QStringList listed;
    TDialogScript script;
    script
        .Then([&] { return FSearch->isVisible() && FLink->Searching(); },
              [&] { captionWhileSearching = FSearch->windowTitle(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); },
              [&] {
                  listed = Items(FSearch->cbMXDevice);
                  FSearch->btnYES->click();
              })
        .Start();
    FGroup->btnSearchDeviceClick();

    QCOMPARE(script.Done(), 2);
    QCOMPARE(captionWhileSearching, QStringLiteral("Auto searching"));
    QVERIFY(FGaugeCaptions.contains(QStringLiteral("Searching TCP control device .../")));
    QCOMPARE(listed, (QStringList{alpha, zulu})); // sorted; Zulu answered first
    QCOMPARE(FSearch->Entries(), (QStringList{zulu, alpha}));
    QCOMPARE(FGroup->Entries(), (QStringList{alpha, old, zulu}));
    QCOMPARE(FGroup->SelectedEntry(), alpha); // the last one added, wherever it sorts
    QCOMPARE(FHost->deviceMAC, ModuleMAC(2));
    QCOMPARE(FLink->DeviceIP(), TNetnsRig::ModuleAddress(2));
    QCOMPARE(FHost->activityTexts(),
             (QStringList{"Searching TCP control device ...", "Search TCP control device ok"}));
}

void TestLanNetnsDialogs::acceptingKnownEntriesKeepsTheSelection()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    const QString other = EntryOf(3, "Other", kAutoIPText, kSameSubnetText);
    FGroup->AddEntry(zulu.toUpper()); // letter case does not make it new
    FGroup->AddEntry(other);
    SelectEntry(other);
    FHost->calls.clear();
    TDialogScript script;
    script.Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { FSearch->btnYESClick(); })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QCOMPARE(FGroup->Entries().size(), 2);
    QCOMPARE(FGroup->SelectedEntry(), other);
    QCOMPARE(FHost->calls,
             (QStringList{"clear tags", "mac " + ModuleMAC(3), "load tags " + ModuleMAC(3)}));
}

void TestLanNetnsDialogs::searchStartedDuringABackgroundReadShowsItsProgress()
{
    // The matrix is followed over TCP and answers late, so a background read is nearly always
    // waiting; the operator's click on "Search ..." is handled inside that wait. The read keeps
    // its own traffic quiet, and the search it lets run must still show its progress.
    constexpr quint16 kTcpPort = 8000;
    constexpr int kLateReplyMs = 150;
    StartSim(1,
             ModuleArgs(1, "Zulu") +
                 QStringList{"--tcp", TNetnsRig::ModuleAddress(1) + ":" + QString::number(kTcpPort),
                             "--fault", QStringLiteral("any=delay:%1").arg(kLateReplyMs)});
    FLink->setTimings(RoomyLink());
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    FLink->setDevicePort(kTcpPort);
    TCommandSession session(*FLink, *FFlags);
    TMatrixFollower follower(session);
    follower.setInterval(10ms);
    QVERIFY2(session.EnsureConnected(), qPrintable(FLink->ConnectError()));
    follower.setEnabled(true);

    bool clickedDuringRead = false;
    QTimer operatorHand;
    operatorHand.setInterval(1ms);
    connect(&operatorHand, &QTimer::timeout, this, [&] {
        if (!session.BackgroundReadPending())
            return;
        operatorHand.stop();
        clickedDuringRead = true;
        FGroup->btnSearchDeviceClick();
    });
    TDialogScript script;
    script.Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { FSearch->btnYESClick(); })
        .Start();
    operatorHand.start();
    QTRY_VERIFY_WITH_TIMEOUT(script.Done() == 1, 30000);

    QVERIFY(clickedDuringRead);
    QVERIFY(FGaugeCaptions.contains(QStringLiteral("Searching TCP control device .../")));
    QCOMPARE(FGroup->Entries(), QStringList{EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText)});
    QCOMPARE(FHost->lastText(spActivity), QStringLiteral("Search TCP control device ok"));
}

void TestLanNetnsDialogs::noThenGoWithSilentAddressShowsAutoEntries()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString zulu = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    QString goCaption;
    QStringList complete;
    bool escapeIgnored = false;
    TDialogScript script;
    script.Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { FSearch->btnNo->click(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] {
                  QTest::keyClick(FSearch.get(), Qt::Key_Escape);
                  escapeIgnored = FSearch->isVisible();
                  TypeAddress(TNetnsRig::ModuleAddress(3)); // nobody there
                  FSearch->btnGO->click();
              })
        .Then([&] { return FLink->Searching(); }, [&] { goCaption = FSearch->windowTitle(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Complete); },
              [&] {
                  complete = Items(FSearch->cbMXDevice1);
                  FSearch->btnDone->click();
              })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 4);
    QVERIFY(escapeIgnored);
    QCOMPARE(goCaption, QStringLiteral("Get Matrix informations"));
    QCOMPARE(complete, QStringList{zulu});
    QCOMPARE(FGroup->Entries(), QStringList{zulu});
    QCOMPARE(FHost->lastText(spActivity), QStringLiteral("Search TCP control device ok"));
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
                  TypeAddress(TNetnsRig::ModuleAddress(3));
                  FSearch->btnGOClick();
              })
        .Then([&] { return AtStep(TfrmSearch::TStep::Complete); },
              [&] {
                  complete = Items(FSearch->cbMXDevice1);
                  FSearch->btnDoneClick();
              })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    const QString typed = TDeviceEntry{"Typed",        kAutoIPText,     TNetnsRig::ModuleAddress(3),
                                       "192.168.5.1",  "255.255.255.0", ModuleMAC(3),
                                       kSameSubnetText}
                              .Text();
    QCOMPARE(complete, QStringList{typed});
    QCOMPARE(FGroup->SelectedEntry(), typed);
    QCOMPARE(FLink->DeviceIP(), TNetnsRig::ModuleAddress(3));
}

void TestLanNetnsDialogs::stopEndsInCancelled()
{
    const QString kept = EntryOf(1, "Kept", kStaticIPText, kSameSubnetText);
    FGroup->AddEntry(kept);
    SelectEntry(kept);
    FLink->setTimings(TLinkTimings{}); // a search that would take 15 s
    TDialogScript script;
    script.Then([&] { return FLink->Searching(); }, [&] { FSearch->btnStop->click(); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Cancelled); },
              [&] { FSearch->btnStopThenClose->click(); })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    QCOMPARE(FSearch->result(), TfrmSearch::kResultCancel);
    QCOMPARE(FGroup->Entries(), QStringList{kept});
    QCOMPARE(FHost->lastText(spActivity), QStringLiteral("Search TCP control device cancelled"));
    QCOMPARE(FLink->DeviceIP(), TNetnsRig::ModuleAddress(1));
}

void TestLanNetnsDialogs::nothingFoundClosesWithNo()
{
    const QString kept = EntryOf(1, "Kept", kStaticIPText, kSameSubnetText);
    FGroup->AddEntry(kept);
    SelectEntry(kept);
    FLink->setControlMode(TControlMode::cmCOM);
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] {
                  TypeAddress(TNetnsRig::ModuleAddress(2));
                  FSearch->btnGO->click();
              })
        .Then([&] { return AtStep(TfrmSearch::TStep::Nothing); },
              [&] { FSearch->btnCloseOfEnd->click(); })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    QCOMPARE(FSearch->result(), TfrmSearch::kResultNo);
    QCOMPARE(FGroup->Entries(), QStringList{kept});
    // The typed address does not stay the link's target after the dialog.
    QCOMPARE(FLink->DeviceIP(), TNetnsRig::ModuleAddress(1));
    QVERIFY(FHost->activityTexts().contains(QStringLiteral("Search TCP control device cancelled")));
    QCOMPARE(FHost->lastText(spActivity), QString()); // not in TCP control mode
}

void TestLanNetnsDialogs::closingTheProgramClosesTheDialog()
{
    FLink->setTimings(TLinkTimings{});
    TDialogScript script;
    script.Then([&] { return FLink->Searching(); }, [&] { FFlags->AppClosing = true; }).Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(!FSearch->isVisible());
    QCOMPARE(FSearch->result(), TfrmSearch::kResultCancel);
    QVERIFY(FGroup->Entries().isEmpty());
}

// A window manager's restore shows the dialog again: no second search, no jump to a step.
void TestLanNetnsDialogs::restoringTheDialogKeepsItsSearch()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    FLink->setTimings(RoomyLink());
    QElapsedTimer sinceFound;
    bool stayedFound = false;
    TDialogScript script;
    script
        .Then([&] { return FLink->Searching(); },
              [&] { FSearch->setWindowState(Qt::WindowMinimized); })
        .Then([&] { return true; }, [&] { FSearch->setWindowState(Qt::WindowNoState); })
        .Then([&] { return AtStep(TfrmSearch::TStep::Found); }, [&] { sinceFound.start(); })
        .Then([&] { return sinceFound.isValid() && sinceFound.elapsed() > 300; },
              [&] {
                  stayedFound = AtStep(TfrmSearch::TStep::Found);
                  FSearch->btnYES->click();
              })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 4);
    QVERIFY(stayedFound);
    QCOMPARE(FSearch->result(), TfrmSearch::kResultOK);
    // One search, one attempt: one probe to each of the two broadcast addresses.
    QCOMPARE(CountLines(FRig->SimLog(1), kProbeLine), 2);
}

// Stop while the found modules are pinged (a forged address nobody answers) ends it at once.
void TestLanNetnsDialogs::stopWhilePingingEndsWithinASecond()
{
    StartSim(1, {"--module", ModuleMAC(1) + ",10.77.1.5,10.77.1.254,255.255.255.0,Forged,0"});
    FSearch->Pinger().setTimings(TPinger::TPingTimings{}); // 10.5 s of pinging
    QElapsedTimer sinceStop;
    qint64 stopTook = -1;
    TDialogScript script;
    script
        .Then(
            [&] {
                return AtStep(TfrmSearch::TStep::Searching) && !FLink->Searching() &&
                       FLink->ModuleCount() == 1;
            },
            [&] {
                sinceStop.start();
                FSearch->btnStop->click();
            })
        .Then([&] { return AtStep(TfrmSearch::TStep::Cancelled); },
              [&] {
                  stopTook = sinceStop.elapsed();
                  FSearch->btnStopThenClose->click();
              })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 2);
    QVERIFY2(stopTook >= 0 && stopTook < 1000, qPrintable(QString::number(stopTook)));
    QCOMPARE(FHost->lastText(spActivity), QStringLiteral("Search TCP control device cancelled"));
}

// No probe could leave (no interface up but the loopback, no route): the dialog says why before
// it offers the typed address.
void TestLanNetnsDialogs::sendFailureShowsWhy()
{
    QString error;
    QVERIFY2(FRig->SetShape(TPcShape::NoDefaultRoute, &error), qPrintable(error));
    QVERIFY2(TNetnsRig::Ip({"-n", FRig->PcNamespace(), "link", "set", "br0", "down"}, &error),
             qPrintable(error));
    TDialogScript script;
    script
        .Then([&] { return AtStep(TfrmSearch::TStep::NotFound); },
              [&] { FSearch->btnClose->click(); })
        .Start();
    FGroup->btnSearchDeviceClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(!FLink->UdpError().isEmpty());
    QCOMPARE(FDialogs->shown().size(), std::size_t(1));
    QCOMPARE(FDialogs->shown().front().kind, TScriptedDialogs::TKind::Error);
    QCOMPARE(FDialogs->shown().front().text, FLink->UdpError());
}

void TestLanNetnsDialogs::autoIPConfigurationTakesTheModulesAnswer()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    const QString entry = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    FGroup->AddEntry(EntryOf(2, "Another", kStaticIPText, kSameSubnetText));
    FGroup->AddEntry(entry);
    SelectEntry(entry);
    FHost->calls.clear();
    TDialogScript script;
    script
        .Then([&] { return FEditLAN->isVisible(); },
              [&] {
                  QTest::mouseClick(FEditLAN->rbDHCP, Qt::LeftButton);
                  FEditLAN->leDeviceTag->setText(QStringLiteral("Hall"));
                  FEditLAN->btnOKClick();
              })
        .Start();
    FGroup->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    // The simulated module picks .200 in its subnet for an automatic address.
    const QString updated =
        TDeviceEntry{"Hall",          kAutoIPText,  "10.77.0.200",  TNetnsRig::PcAddress(),
                     "255.255.255.0", ModuleMAC(1), kSameSubnetText}
            .Text();
    QCOMPARE(FGroup->SelectedEntry(), updated);
    QCOMPARE(FGroup->Entries().size(), 2);
    QCOMPARE(FHost->activityTexts(), (QStringList{"", "Setting TCP control configuration ...", "",
                                                  "Modify TCP configuration ok"}));
    QCOMPARE(FHost->calls.first(), QStringLiteral("busy"));
    QCOMPARE(FHost->calls.last(), QStringLiteral("idle"));
    QVERIFY(FHost->calls.contains("mac " + ModuleMAC(1)));
    QCOMPARE(FHost->macIdBytes, (std::array<QString, 3>{"02", "4D", "58"}));
    QCOMPARE(FLink->DeviceIP(), QStringLiteral("10.77.0.200"));

    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    QCOMPARE(sent.mid(0, 26).toHex().toUpper(), QByteArray("024D58000001"
                                                           "00000000"
                                                           "00000000"
                                                           "00000000"
                                                           "01"
                                                           "000000000000"
                                                           "14"));
    QCOMPARE(sent.mid(ConfigAt::Tag, 5), QByteArray("Hall\0", 5));
}

void TestLanNetnsDialogs::staticConfigurationTakesTheDialogsValues()
{
    StartSim(1, ModuleArgs(1, "Zulu", 1));
    const QString entry = EntryOf(1, "Zulu", kAutoIPText, kCrossSubnetText);
    FGroup->AddEntry(entry);
    SelectEntry(entry);
    FDialogs->answerConfirm(true);
    bool autoShownGreyed = false;
    TDialogScript script;
    script
        .Then([&] { return FEditLAN->isVisible(); },
              [&] {
                  autoShownGreyed =
                      FEditLAN->rbDHCP->isChecked() && !FEditLAN->edtIPField[0]->isEnabled();
                  FEditLAN->btnResetClick();
                  FEditLAN->edtIPField[3]->setText(QStringLiteral("300")); // clamped by OK
                  FEditLAN->btnOKClick();
              })
        .Start();
    FGroup->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    QVERIFY(autoShownGreyed);
    const QString updated =
        TDeviceEntry{"TCP Module",    kStaticIPText, "192.168.0.255", "192.168.0.1",
                     "255.255.255.0", ModuleMAC(1),  kCrossSubnetText}
            .Text();
    QCOMPARE(FGroup->SelectedEntry(), updated);
    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    QCOMPARE(sent.mid(0, 26).toHex().toUpper(), QByteArray("024D58000001"
                                                           "C0A800FF"
                                                           "C0A80001"
                                                           "FFFFFF00"
                                                           "00"
                                                           "000000000000"
                                                           "15"));
    QCOMPARE(sent.mid(ConfigAt::Tag, 11), QByteArray("TCP Module\0", 11));
}

void TestLanNetnsDialogs::conflictLeavesTheEntry()
{
    StartSim(1, ModuleArgs(1, "Zulu") + QStringList{"--udp-config-status", "30"});
    const QString entry = EntryOf(1, "Zulu", kStaticIPText, kSameSubnetText);
    FGroup->AddEntry(entry);
    SelectEntry(entry);
    TDialogScript script;
    script.Then([&] { return FEditLAN->isVisible(); }, [&] { FEditLAN->btnOKClick(); }).Start();
    FGroup->btnConfigClick();
    QCOMPARE(script.Done(), 1);
    QCOMPARE(FHost->lastText(spActivity),
             QStringLiteral("Setting IP conflict:") + TNetnsRig::ModuleAddress(1));
    QVERIFY(FHost->lastBlinks(spActivity));
    QCOMPARE(FGroup->Entries(), QStringList{entry});
    QCOMPARE(FHost->macIdBytes, (std::array<QString, 3>{}));
    QCOMPARE(FHost->calls.last(), QStringLiteral("idle"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestLanNetnsDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lannetns_dialogs.moc"
