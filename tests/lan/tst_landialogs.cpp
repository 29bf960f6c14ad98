// The LAN dialogs and the device list without any network traffic: filling, the address box
// rules, deleting, loading and saving, and the configuration flow's early exits.
#include "comcontrol.h"
#include "deviceentry.h"
#include "dialogtesting.h"
#include "frmeditlan.h"
#include "frmenteryes.h"
#include "frmsearch.h"
#include "landevicegroup.h"
#include "landialogrig.h"
#include "octetedit.h"
#include "profilefile.h"
#include "progressgauge.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gateway and mask are fixed, so entries differ only in tag, DHCP, IP, MAC and subnet.
QString Entry(const QString &tag, const QString &dhcp, const QString &ip, const QString &mac,
              const QString &subnet = QStringLiteral("Same Subnet"))
{
    return QStringLiteral("[%1] - [%2] - [%3] - [192.168.0.1] - [255.255.255.0] - [%4] - [%5]")
        .arg(tag, dhcp, ip, mac, subnet);
}
const QString kA = Entry("Alpha", "Static IP", "192.168.0.11", "00-00-00-00-00-0A");
// The lower-case tag checks that sorting puts "bravo" between "Alpha" and "Charlie".
const QString kB = Entry("bravo", "Auto IP", "192.168.0.12", "00-00-00-00-00-0B");
const QString kC =
    Entry("Charlie", "Static IP", "192.168.0.13", "00-00-00-00-00-0C", "Cross Subnet");

// The raw box texts, to tell what a box shows apart from what IPText derives.
QStringList BoxTexts(const TfrmEditLAN::TAddressBoxes &boxes)
{
    QStringList texts;
    for (const auto *box : boxes)
        texts << box->text();
    return texts;
}
} // namespace

class TestLanDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void autoIPEntryOpensWithAddressesGreyed();
    void staticIPBoxesClampOnLeaving();
    void resetAsksThenFillsDefaults();
    void okClampsAndEscapeCancels();
    void octetBoxTakesDigitsOnly();
    void restoredDialogsKeepWhatWasChosen();

    void searchStepsShowOnePanel_data();
    void searchStepsShowOnePanel();

    void deleteSelectsByRule_data();
    void deleteSelectsByRule();
    void deleteAnsweredNoKeepsTheList();
    void loadAndSaveTheList();
    void configWithoutSelectionOnlyTells();
    void configCancelledSendsNothing();

private:
    std::unique_ptr<TLanDialogRig> FLan;
};

// A fresh rig per test, so dialog state, queued confirm answers and recorded host calls never
// carry over.
void TestLanDialogs::init()
{
    FLan = std::make_unique<TLanDialogRig>();
}

void TestLanDialogs::cleanup()
{
    FLan.reset();
}

// The MAC comes from the second argument, not the entry (0B). It is passed in lower case and read
// back upper case. The greyed state is sampled while the dialog is shown, before OK closes it.
void TestLanDialogs::autoIPEntryOpensWithAddressesGreyed()
{
    TfrmEditLAN &d = FLan->editLAN;
    d.FillFromEntry(kB, QStringLiteral("00-1a-2b-3c-4d-5e"));
    bool greyed = false;
    WhenShown(d, [&] {
        greyed = !d.edtIPField[0]->isEnabled() && !d.edtSNMField[3]->isEnabled();
        d.findChild<QPushButton *>("btnOK")->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(d.rbDHCP->isChecked());
    QVERIFY(greyed);
    QCOMPARE(d.leDeviceTag->text(), QStringLiteral("bravo"));
    QVERIFY(d.lblDevTagLen->isHidden());
    QCOMPARE(d.IPText(), QStringLiteral("192.168.0.12"));
    QCOMPARE(d.MaskText(), QStringLiteral("255.255.255.0"));
    QCOMPARE(d.MACText(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    QVERIFY(d.edtMACField[0]->isReadOnly());
}

// The window must be active for focus changes, and so the clamping on leaving a box, to happen.
// Typing "300" leaves "255" and an empty box becomes "0". After Escape, the Static IP click is not
// reflected in AutoIPSelected.
void TestLanDialogs::staticIPBoxesClampOnLeaving()
{
    TfrmEditLAN &d = FLan->editLAN;
    d.FillFromEntry(kB, QStringLiteral("00-00-00-00-00-0B"));
    QStringList afterLeaving;
    WhenShown(d, [&] {
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(d.rbStaticIP, Qt::LeftButton);
        QVERIFY(d.edtIPField[0]->isEnabled());
        for (const char *typed : {"300", "", "0", "254"}) {
            d.edtIPField[0]->setFocus();
            d.edtIPField[0]->clear();
            QTest::keyClicks(d.edtIPField[0], QString::fromLatin1(typed));
            d.edtIPField[1]->setFocus(); // leaving the box
            afterLeaving << d.edtIPField[0]->text();
        }
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QCOMPARE(afterLeaving, (QStringList{"255", "0", "0", "254"}));
    QVERIFY(!d.AutoIPSelected());
}

void TestLanDialogs::resetAsksThenFillsDefaults()
{
    TfrmEditLAN &d = FLan->editLAN;
    d.FillFromEntry(kB, QStringLiteral("00-00-00-00-00-0B"));
    // Queued answers are used in order: No for the first Reset click, Yes for the second.
    FLan->dialogs.answerConfirm(false);
    FLan->dialogs.answerConfirm(true);
    QString tagAfterNo;
    WhenShown(d, [&] {
        auto *reset = d.findChild<QPushButton *>("btnReset");
        reset->click();
        tagAfterNo = d.leDeviceTag->text();
        reset->click();
        d.findChild<QPushButton *>("btnOK")->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(FLan->dialogs.texts(), (QStringList{"Sure to reset TCP configurations?",
                                                 "Sure to reset TCP configurations?"}));
    QCOMPARE(tagAfterNo, QStringLiteral("bravo"));
    QCOMPARE(d.leDeviceTag->text(), QStringLiteral("TCP Module"));
    QVERIFY(d.rbStaticIP->isChecked());
    QVERIFY(d.edtGWField[0]->isEnabled());
    QCOMPARE(d.IPText(), QStringLiteral("192.168.0.100"));
    QCOMPARE(d.GatewayText(), QStringLiteral("192.168.0.1"));
    QCOMPARE(d.MaskText(), QStringLiteral("255.255.255.0"));
}

// On OK, the emptied third IP box becomes "0" and the gateway's "999" becomes "255". The second
// showing checks that Escape rejects.
void TestLanDialogs::okClampsAndEscapeCancels()
{
    TfrmEditLAN &d = FLan->editLAN;
    d.FillFromEntry(kA, QStringLiteral("00-00-00-00-00-0A"));
    WhenShown(d, [&] {
        d.edtIPField[2]->setText(QString());
        d.edtGWField[3]->setText(QStringLiteral("999"));
        d.findChild<QPushButton *>("btnOK")->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(d.IPText(), QStringLiteral("192.168.0.11"));
    QCOMPARE(BoxTexts(d.edtIPField), (QStringList{"192", "168", "0", "11"}));
    QCOMPARE(d.GatewayText(), QStringLiteral("192.168.0.255"));

    WhenShown(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
}

// Decimal boxes drop everything but digits and keep at most three: "a1-2.b34" gives "123". A value
// over 255 is clamped when focus leaves. The hex box keeps the letters' case, takes two characters
// ("zAfF" gives "Af") and is not clamped.
void TestLanDialogs::octetBoxTakesDigitsOnly()
{
    QWidget holder;
    auto *box = new TOctetEdit(&holder);
    auto *other = new TOctetEdit(&holder);
    other->move(0, 40);
    holder.show();
    QApplication::setActiveWindow(&holder);
    QVERIFY(QTest::qWaitForWindowActive(&holder));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("a1-2.b34"));
    QCOMPARE(box->text(), QStringLiteral("123")); // three characters at most
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("12"));
    box->setText(QStringLiteral("260"));
    other->setFocus();
    QCOMPARE(box->text(), QStringLiteral("255"));
    auto *mac = new TOctetEdit(&holder, TOctetEdit::kHexChars, false);
    mac->setFocus();
    QTest::keyClicks(mac, QStringLiteral("zAfF"));
    QCOMPARE(mac->text(), QStringLiteral("Af"));
    other->setFocus();
    QCOMPARE(mac->text(), QStringLiteral("Af")); // a MAC box is not clamped
}

namespace {
// What a window manager does to a dialog that is minimized and then restored.
void MinimizeAndRestore(QWidget &dialog)
{
    // processEvents after each change delivers the hide and show events as a window manager's
    // minimize and restore would.
    dialog.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    dialog.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
}
} // namespace

// Restoring a minimized dialog shows it again; its opening steps must not run then: Auto IP
// stays chosen (OK would otherwise send what the operator did not choose), "Yes" stays typed.
void TestLanDialogs::restoredDialogsKeepWhatWasChosen()
{
    TfrmEditLAN &edit = FLan->editLAN;
    edit.FillFromEntry(kA, QStringLiteral("00-00-00-00-00-0A")); // a Static IP entry
    bool autoIPKept = false;
    WhenShown(edit, [&] {
        edit.rbDHCP->click();
        MinimizeAndRestore(edit);
        autoIPKept = edit.AutoIPSelected() && !edit.edtIPField[0]->isEnabled();
        edit.findChild<QPushButton *>("btnOK")->click();
    });
    QCOMPARE(edit.exec(), int(QDialog::Accepted));
    QVERIFY(autoIPKept);
    QVERIFY(edit.AutoIPSelected());

    TfrmEnterYes yes;
    QString typedAfterRestore;
    WhenShown(yes, [&] {
        QTest::keyClicks(yes.edtYes, QStringLiteral("Yes"));
        MinimizeAndRestore(yes);
        typedAfterRestore = yes.edtYes->text();
        yes.btnYes->click();
    });
    QCOMPARE(yes.exec(), int(QDialog::Accepted));
    QCOMPARE(typedAfterRestore, QStringLiteral("Yes"));

    // A real showing still runs them.
    WhenShown(yes, [&] {
        // The opening steps clear the typed text on a genuine show, so this reads empty.
        typedAfterRestore = yes.edtYes->text();
        yes.btnNo->click();
    });
    yes.exec();
    QCOMPARE(typedAfterRestore, QString());
}

// Steps 4 and 5 share one caption.
void TestLanDialogs::searchStepsShowOnePanel_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("caption");
    QTest::newRow("searching, not automatic") << 0 << "Get Matrix informations";
    QTest::newRow("found") << 1 << "Matrix found";
    QTest::newRow("not found") << 2 << "Matrix not found after Auto searching";
    QTest::newRow("cancelled") << 3 << "Searching cancelled";
    QTest::newRow("complete") << 4 << "Searching complete";
    QTest::newRow("nothing") << 5 << "Searching complete";
}

// The dialog is never shown here: showing it starts a search.
void TestLanDialogs::searchStepsShowOnePanel()
{
    QFETCH(int, step);
    QFETCH(QString, caption);
    TfrmSearch &d = FLan->search;
    // The "7" shows that the not-found step puts "192" back in the first IP box. isVisibleTo is
    // used because the dialog is never shown. Progress text reaches the gauge only while step 0
    // shows.
    d.edtIPField[0]->setText(QStringLiteral("7"));
    d.ShowStep(TfrmSearch::TStep(step));
    QCOMPARE(d.windowTitle(), caption);
    for (int i = 0; i < TfrmSearch::kStepCount; ++i)
        QCOMPARE(d.pnlStep[size_t(i)]->isVisibleTo(&d), i == step);
    if (step == 2)
        QCOMPARE(d.edtIPField[0]->text(), QStringLiteral("192"));
    const QString before = d.gaugeSearching->Caption();
    d.SearchProgress(QStringLiteral("Searching TCP control device ...-"));
    QCOMPARE(d.gaugeSearching->Caption(),
             step == 0 ? QStringLiteral("Searching TCP control device ...-") : before);
}

// Mirrors the SelectionAfterDelete rows through the real combo box: the entry now at the expected
// index is the one selected.
void TestLanDialogs::deleteSelectsByRule_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("selected");
    QTest::newRow("middle of three") << QStringList{kA, kB, kC} << 1 << kC;
    QTest::newRow("last of three") << QStringList{kA, kB, kC} << 2 << kB;
    QTest::newRow("only one") << QStringList{kA} << 0 << QString();
}

void TestLanDialogs::deleteSelectsByRule()
{
    QFETCH(QStringList, entries);
    QFETCH(int, removed);
    QFETCH(QString, selected);
    for (const QString &e : entries)
        FLan->group->AddEntry(e);
    FLan->group->cbLANDevice->setCurrentIndex(removed);
    const QString gone = FLan->group->cbLANDevice->currentText();
    // Earlier calls from AddEntry are cleared, so only the deletion's own calls are compared.
    FLan->host.calls.clear();
    FLan->dialogs.answerConfirm(true);
    FLan->group->btnDeleteDevice->click();
    QCOMPARE(FLan->dialogs.texts(), QStringList{"Sure to delete device: " + gone + " ?"});
    QCOMPARE(FLan->group->Entries().size(), entries.size() - 1);
    QCOMPARE(FLan->group->SelectedEntry(), selected);
    const QString mac =
        selected.isEmpty() ? QStringLiteral("00-00-00-00-00-00") : EntryField(selected, 5);
    QCOMPARE(FLan->host.calls, (QStringList{"clear tags", "mac " + mac, "load tags " + mac}));
    QCOMPARE(FLan->link.DeviceIP(),
             selected.isEmpty() ? QStringLiteral("0.0.0.0") : EntryField(selected, 2));
}

void TestLanDialogs::deleteAnsweredNoKeepsTheList()
{
    FLan->group->AddEntry(kA);
    FLan->group->cbLANDevice->setCurrentIndex(0);
    FLan->dialogs.answerConfirm(false);
    FLan->group->btnDeleteDeviceClick();
    QCOMPARE(FLan->group->Entries(), QStringList{kA});
    QVERIFY(FLan->host.calls.isEmpty());
    // With no current item, deleting does not even ask, so the cleared dialog log stays empty.
    FLan->group->cbLANDevice->setCurrentIndex(-1);
    FLan->dialogs.clear();
    FLan->group->btnDeleteDeviceClick();
    QVERIFY(FLan->dialogs.texts().isEmpty()); // nothing selected: not even asked
}

// The list is written as C, B, A and the stored selection as upper-case kB. Loading sorts to A, B,
// C and still selects kB, then hands B's MAC to the host and B's IP to the link. Deleting all
// three and saving drops the list section but keeps the stored Name.
void TestLanDialogs::loadAndSaveTheList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.ini"));
    {
        TProfileFile file(path);
        file.WriteList(QStringLiteral("TCP control device list"), QStringLiteral("Device No."),
                       {kC, kB, kA});
        file.WriteString(QStringLiteral("TCP control device"), QStringLiteral("Name"),
                         kB.toUpper());
        QVERIFY(file.Flush());
    }
    {
        TProfileFile file(path);
        FLan->group->LoadSettings(file);
    }
    QCOMPARE(FLan->group->Entries(),
             (QStringList{kA, kB, kC})); // letter case ignored: bravo between
    QCOMPARE(FLan->group->SelectedEntry(), kB);
    QCOMPARE(FLan->host.deviceMAC, QStringLiteral("00-00-00-00-00-0B"));
    QCOMPARE(FLan->link.DeviceIP(), QStringLiteral("192.168.0.12"));

    // One Yes for each of the three deletions that follow.
    FLan->dialogs.answerConfirm(true);
    FLan->dialogs.answerConfirm(true);
    FLan->dialogs.answerConfirm(true);
    for (int i = 0; i < 3; ++i)
        FLan->group->btnDeleteDeviceClick();
    {
        TProfileFile file(path);
        FLan->group->SaveSettings(file);
        QVERIFY(file.Flush());
    }
    TProfileFile file(path);
    QVERIFY(file.ReadList(QStringLiteral("TCP control device list")).isEmpty());
    QVERIFY(!file.ReadSections().contains(QStringLiteral("TCP control device list")));
    QCOMPARE(file.ReadString(QStringLiteral("TCP control device"), QStringLiteral("Name")),
             kB.toUpper());

    // A stored selection that is not listed falls back to the first entry.
    file.WriteList(QStringLiteral("TCP control device list"), QStringLiteral("Device No."),
                   {kC, kA});
    // kB is absent from the rewritten list, so the first sorted entry, kA, is selected.
    FLan->group->LoadSettings(file);
    QCOMPARE(FLan->group->SelectedEntry(), kA);
}

// With no device selected, only a message box appears: no status text and no host call.
void TestLanDialogs::configWithoutSelectionOnlyTells()
{
    FLan->group->btnConfig->click();
    QCOMPARE(FLan->dialogs.texts(), QStringList{"TCP control deivce not found."});
    QVERIFY(FLan->host.statuses.empty());
    QVERIFY(FLan->host.calls.isEmpty());
}

void TestLanDialogs::configCancelledSendsNothing()
{
    FLan->group->AddEntry(kB);
    FLan->group->cbLANDevice->setCurrentIndex(0);
    // Called directly so the selection is applied before the host calls are cleared.
    FLan->group->cbLANDeviceChange();
    FLan->host.calls.clear();
    QString tagShown;
    WhenShown(FLan->editLAN, [&] {
        tagShown = FLan->editLAN.leDeviceTag->text();
        QTest::keyClick(&FLan->editLAN, Qt::Key_Escape);
    });
    // Escape in the edit dialog cancels the whole configuration: only the activity text changes,
    // and the link is not left configuring.
    FLan->group->btnConfigClick();
    QCOMPARE(tagShown, QStringLiteral("bravo"));
    QCOMPARE(FLan->host.lastText(spActivity), QStringLiteral("Modify TCP configuration cancelled"));
    QVERIFY(FLan->host.calls.isEmpty()); // not greyed, not reloaded
    QCOMPARE(FLan->group->Entries(), QStringList{kB});
    QVERIFY(!FLan->link.Configuring());
}

// A full QApplication, since these tests create and show widgets.
QTEST_MAIN(TestLanDialogs)
#include "tst_landialogs.moc"
