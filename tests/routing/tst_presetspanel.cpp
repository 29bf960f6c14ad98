// The "Pre-Settings" box against a simulated matrix: applying a preset through the routing view,
// the entries that stop it, editing a row through the dialog, and the presets in the settings file.
#include "dialogtesting.h"
#include "fixedtags.h"
#include "lcd99.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "routingview.h"
#include "scripteddialogs.h"
#include "settingtab.h"
#include "showinoutinfo.h"
#include "simhost.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <array>

namespace {
using Route = QPair<int, int>; // (input, output)
using Routes = QList<Route>;

// Splits on every comma and keeps empty parts, so "3,6,,4" gives four entries with an empty third;
// the "empty entry" row and the nine-entry rows rely on nothing being dropped or trimmed.
QStringList Entries(const QString &commaSeparated)
{
    return commaSeparated.split(QLatin1Char(','));
}
} // namespace

// Each test gets a fresh simulator host, settings tab, editor and popup from init, all torn down
// by cleanup, so no routing, preset or dialog record carries over from one test to the next.
class TestPresetsPanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void applySendsEveryOutputInOrder();
    void applyStops_data();
    void applyStops();
    void applyWithMatrixOffShowsOneMessage();
    void nothingSelected_data();
    void nothingSelected();

    void doubleClickEditsThatRow();
    void escapeLeavesTheRowAsItWas();
    void presetsSurviveARestart();
    void missingAndShortValuesAreFilledIn();

    void showingTheTabReadsTheRoutingWhilePowered_data();
    void showingTheTabReadsTheRoutingWhilePowered();

private:
    // Both accessors go through FTab and can only be used between init and cleanup.
    TPresetsPanel *Panel() const { return FTab->Presets(); }
    TRoutingView *View() const { return FTab->RoutingView(); }
    // Stores the row straight into the panel with no dialog, so tests can hold entries the panel
    // must cope with: non-numbers, empty parts or a ninth value.
    void SetRow(int row, const QString &name, const QString &entries)
    {
        Panel()->SetPreset(row, name, Entries(entries));
    }
    // The file lives in this test object's temporary directory; init deletes it so each test
    // begins with no stored presets.
    QString SettingsPath() const { return FDir.filePath(QStringLiteral("Settings.ini")); }

    QTemporaryDir FDir;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TSimHost> FHost;
    // Input and output tags as the panel and editor see them; init resets them so a tag set in one
    // test is gone in the next.
    TFixedTags FTags;
    std::unique_ptr<TfrmPreSettingEdit> FEditor;
    std::unique_ptr<TfrmShowInOutInfo> FInfo;
    std::unique_ptr<TSettingTab> FTab;
};

void TestPresetsPanel::init()
{
    // Removing a file that does not exist only returns false, which is ignored.
    QFile::remove(SettingsPath());
    FDialogs = std::make_unique<TScriptedDialogs>();
    // The host's constructor powers the matrix on and empties its records, so every test starts
    // with a powered matrix and no frames received.
    FHost = std::make_unique<TSimHost>(*FDialogs);
    FTags = TFixedTags{};
    FEditor = std::make_unique<TfrmPreSettingEdit>(*FDialogs);
    FInfo = std::make_unique<TfrmShowInOutInfo>();
    // The tab keeps references to the session, flags, dialogs, tags, editor and popup, so all of
    // them are created first and must outlive it.
    FTab = std::make_unique<TSettingTab>(FHost->session(), FHost->flags, *FDialogs, FTags, *FEditor,
                                         *FInfo);
    FTab->show();
}

void TestPresetsPanel::cleanup()
{
    // Destroyed in order of what depends on what: the tab first because it refers to the others,
    // the host before the dialogs its probe was given.
    FTab.reset();
    FInfo.reset();
    FEditor.reset();
    FHost.reset();
    FDialogs.reset();
}

void TestPresetsPanel::applySendsEveryOutputInOrder()
{
    // The matrix already routes most outputs as the preset asks; each is sent all the same.
    const std::array<int, 8> routes{2, 2, 7, 4, 5, 6, 1, 8};
    // Output 3 gets input 1 instead of the preset's 7, so it is the one real change; every other
    // output already matches.
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, k == 3 ? 1 : routes[size_t(k - 1)]);
    SetRow(4, QStringLiteral("Meeting"), QStringLiteral("2,2,7,4,5,6,1,8"));
    Panel()->List()->selectRow(4);

    // The button is found by object name and clicked as the operator would, rather than calling
    // the handler.
    QTest::mouseClick(FTab->findChild<QPushButton *>(QStringLiteral("btnSet")), Qt::LeftButton);

    // Pairs are (input, output): eight commands, one per output from 1 to 8, including the seven
    // that change nothing.
    QCOMPARE(FHost->Routes(),
             Routes({{2, 1}, {2, 2}, {7, 3}, {4, 4}, {5, 5}, {6, 6}, {1, 7}, {8, 8}}));
    for (int k = 1; k <= 8; ++k) {
        // Both the view's digits and the simulator's own routing table must end as the preset.
        QCOMPARE(View()->FindOutputLed(k)->Value(), QString::number(routes[size_t(k - 1)]));
        QCOMPARE(int(FHost->sim->state().routes[size_t(k - 1)]), routes[size_t(k - 1)]);
    }
    QVERIFY(!FHost->flags.RouteFailed);
}

// Each row is a preset that stops part-way; "sent" lists the routing commands received before the
// stop, "message" the one error box and "notice" the notice panel's text, either possibly empty.
void TestPresetsPanel::applyStops_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Routes>("sent");
    QTest::addColumn<QString>("message"); // error message box
    QTest::addColumn<QString>("notice");  // what the notice panel says afterwards

    // Output 1 is routed, then the 'x' for output 2 stops the run with an error box and no notice.
    QTest::newRow("entry not a number")
        << "3,x,5,4,5,6,7,8"
        << "" << Routes{{3, 1}} << "'x' is not a valid integer value"
        << "";
    QTest::newRow("empty entry") << "3,6,,4,5,6,7,8"
                                 << "" << Routes{{3, 1}, {6, 2}}
                                 << "'' is not a valid integer value"
                                 << "";
    // An input above 8 is reported on the notice panel rather than in an error box; output 1 is
    // still sent.
    QTest::newRow("entry above 8") << "3,12,5,4,5,6,7,8"
                                   << "" << Routes{{3, 1}} << ""
                                   << "Pre-Setting stopped at Output2: no input 12";
    // The first entry is already out of range, so nothing is sent.
    QTest::newRow("entry 0") << "0,1,5,4,5,6,7,8"
                             << "" << Routes{} << ""
                             << "Pre-Setting stopped at Output1: no input 0";
    // The fault refuses every attempt of the third routing command: outputs 1 and 2 go through,
    // output 3 is sent five times, and the run ends with neither box nor notice.
    QTest::newRow("third command fails")
        << "3,3,3,3,3,3,3,3"
        << "02:03@3-7=status:FF" << Routes{{3, 1}, {3, 2}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}
        << ""
        << "";
}

// Calls the panel's handler directly rather than clicking.
void TestPresetsPanel::applyStops()
{
    QFETCH(QString, entries);
    QFETCH(QString, fault);
    QFETCH(Routes, sent);
    QFETCH(QString, message);
    QFETCH(QString, notice);
    // Only the failing-command row sets a fault, and addFault must accept its text.
    if (!fault.isEmpty())
        QVERIFY(FHost->sim->addFault(fault));
    SetRow(0, QStringLiteral("Odd"), entries);
    Panel()->List()->selectRow(0);

    Panel()->btnSetClick();

    QCOMPARE(FHost->Routes(), sent);
    // Every way of stopping marks the routing as failed.
    QVERIFY(FHost->flags.RouteFailed);
    QCOMPARE(FDialogs->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(FDialogs->shown().front().kind, TScriptedDialogs::TKind::Error);
    // value() yields an empty string when the panel never got a text, so an empty "notice" matches
    // both no text and an empty one.
    QCOMPARE(FHost->panels().value(spNotice), notice);
    // What was switched stays switched; the output where it stopped keeps what it showed.
    QSet<int> switched;
    for (const Route &r : sent)
        switched << r.second;
    for (int k = 1; k <= 8; ++k) {
        // In the fault row output 3 was sent but refused, so it is not counted as done.
        const bool done = switched.contains(k) && !(fault.size() && k == 3);
        QCOMPARE(View()->FindOutputLed(k)->Value(),
                 done ? Entries(entries).at(k - 1) : QStringLiteral("8"));
    }
}

// Row 2 holds whatever the panel started with; the test only needs some preset selected.
void TestPresetsPanel::applyWithMatrixOffShowsOneMessage()
{
    // SetPower also clears the frames received, so the power query does not count in receivedCount
    // below.
    QVERIFY(FHost->SetPower(false));
    Panel()->List()->selectRow(2);

    Panel()->btnSetClick();

    // Exactly one power-off message, not one per output.
    QCOMPARE(FDialogs->texts(), QStringList({kPowerOffText}));
    QCOMPARE(FHost->sim->receivedCount(), 0);
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(View()->FindOutputLed(k)->Value(), QStringLiteral("8"));
}

// Both buttons act on the selected row and must refuse the same way when there is none.
void TestPresetsPanel::nothingSelected_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Edit") << "btnPreEdit";
    QTest::newRow("Set") << "btnSet";
}

// An information box, the editor left closed and no frame sent.
void TestPresetsPanel::nothingSelected()
{
    QFETCH(QString, button);
    Panel()->List()->clearSelection();

    QTest::mouseClick(FTab->findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(FDialogs->texts(), QStringList({"Please select item."}));
    QCOMPARE(FDialogs->shown().front().kind, TScriptedDialogs::TKind::Information);
    QVERIFY(!FEditor->isVisible());
    QCOMPARE(FHost->sim->receivedCount(), 0);
}

void TestPresetsPanel::doubleClickEditsThatRow()
{
    // Tags are indexed from 0, so inputs[1] is input 2 and appears as the second item of each
    // output combo.
    FTags.inputs[1] = QStringLiteral("Blu-ray");
    // Output 2's entry is 'x', which the editor cannot show as a number.
    SetRow(2, QStringLiteral("Lecture"), QStringLiteral("3,x,5,4,5,6,7,8"));
    QTableWidget *list = Panel()->List();
    QString shownName;
    QString secondItem;
    int output2Selection = -1;
    // WhenShown runs this once the editor opens, recording what it shows and then pressing OK; the
    // captures are read after the double click returns.
    WhenShown(*FEditor, [&] {
        shownName = FEditor->findChild<QLineEdit *>(QStringLiteral("leSettingName"))->text();
        secondItem = FEditor->FindDialogCombo(81)->itemText(1);
        output2Selection = FEditor->FindDialogCombo(82)->currentIndex();
        QTest::mouseClick(FEditor->OKButton(), Qt::LeftButton);
    });

    // Row 2, column 3 is output 3's cell; the single click selects row 2 and the double click on
    // the same spot opens the editor for that row.
    const QRect cell = list->visualItemRect(list->item(2, 3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(shownName, QStringLiteral("Lecture"));
    QCOMPARE(secondItem, QStringLiteral("In2 - [Blu-ray]"));
    // Combo index i stands for input i+1: with 'x' stored, output 2's combo opens at index 1, and
    // OK writes "2" back into the row and its cell.
    QCOMPARE(output2Selection, 1);
    QCOMPARE(Panel()->PresetName(2), QStringLiteral("Lecture"));
    QCOMPARE(Panel()->PresetEntries(2), Entries(QStringLiteral("3,2,5,4,5,6,7,8")));
    // Column k shows output k's entry; column 0 holds the name.
    QCOMPARE(list->item(2, 2)->text(), QStringLiteral("2"));
}

// The row holds 'x' and a ninth entry; Escape in the name field closes the editor after the name
// and output 4's combo were changed, and neither change reaches the row.
void TestPresetsPanel::escapeLeavesTheRowAsItWas()
{
    SetRow(1, QStringLiteral("Keep"), QStringLiteral("3,x,5,4,5,6,7,8,9"));
    Panel()->List()->selectRow(1);
    WhenShown(*FEditor, [this] {
        auto *name = FEditor->findChild<QLineEdit *>(QStringLiteral("leSettingName"));
        name->setText(QStringLiteral("Changed"));
        FEditor->FindDialogCombo(84)->setCurrentIndex(0);
        QTest::keyClick(name, Qt::Key_Escape);
    });

    QTest::mouseClick(FTab->findChild<QPushButton *>(QStringLiteral("btnPreEdit")), Qt::LeftButton);

    QCOMPARE(Panel()->PresetName(1), QStringLiteral("Keep"));
    QCOMPARE(Panel()->PresetEntries(1), Entries(QStringLiteral("3,x,5,4,5,6,7,8,9")));
}

void TestPresetsPanel::presetsSurviveARestart()
{
    // Covers a name with a comma, an empty name, a ninth entry and a non-number.
    SetRow(0, QStringLiteral("Morning, news"), QStringLiteral("8,7,6,5,4,3,2,1"));
    SetRow(5, QString(), QStringLiteral("1,2,3,4,5,6,7,8,1"));
    SetRow(7, QStringLiteral("Odd"), QStringLiteral("3,x,5,4,5,6,7,8"));
    {
        // The file is written inside this block; Flush must report success before it is read back.
        TProfileFile file(SettingsPath());
        Panel()->SavePresets(file);
        QVERIFY(file.Flush());
    }
    const TProfileFile stored(SettingsPath());
    // Keys are numbered from 1, so row 0 is value1 and row 5 is value6; the ninth entry is kept in
    // the file.
    QCOMPARE(stored.ReadString("Pre-Setting value", "value1"), QStringLiteral("8,7,6,5,4,3,2,1"));
    QCOMPARE(stored.ReadString("Pre-Setting value", "value6"), QStringLiteral("1,2,3,4,5,6,7,8,1"));
    // All eight name keys are written, including rows the test never set.
    QCOMPARE(stored.ReadSectionKeys("Pre-Setting name"),
             QStringList({"Setting1", "Setting2", "Setting3", "Setting4", "Setting5", "Setting6",
                          "Setting7", "Setting8"}));

    // A second tab on the same session and shared objects stands for the program after a restart.
    TSettingTab restarted(FHost->session(), FHost->flags, *FDialogs, FTags, *FEditor, *FInfo);
    restarted.Presets()->LoadPresets(stored);
    for (int row = 0; row < 8; ++row) {
        QCOMPARE(restarted.Presets()->PresetName(row), Panel()->PresetName(row));
        QCOMPARE(restarted.Presets()->PresetEntries(row), Panel()->PresetEntries(row));
    }
    // Row 5's ninth entry survives in the stored entries, but column 8 still shows the eighth,
    // "8".
    QCOMPARE(restarted.Presets()->List()->item(5, 8)->text(), QStringLiteral("8"));
}

// Hand-written file with CRLF line ends: row 2 short, row 3 empty, row 1 named, every other key
// missing.
void TestPresetsPanel::missingAndShortValuesAreFilledIn()
{
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "[Pre-Setting value]\r\nvalue3=2,2\r\nvalue4=\r\n[Pre-Setting name]\r\nSetting2=Two\r\n");
    file.close();

    Panel()->LoadPresets(TProfileFile(SettingsPath()));

    // A missing name becomes "Setting" plus the row number counted from 1.
    QCOMPARE(Panel()->PresetName(0), QStringLiteral("Setting1"));
    QCOMPARE(Panel()->PresetName(1), QStringLiteral("Two"));
    // Two entries are given; the remaining six are filled with 1 to 6, counting from 1 again
    // rather than from the position they fill.
    QCOMPARE(Panel()->PresetEntries(2), Entries(QStringLiteral("2,2,1,2,3,4,5,6")));
    // An empty value and a missing key both become 1 to 8.
    QCOMPARE(Panel()->PresetEntries(3), Entries(QStringLiteral("1,2,3,4,5,6,7,8")));
    QCOMPARE(Panel()->PresetEntries(7), Entries(QStringLiteral("1,2,3,4,5,6,7,8")));
    QCOMPARE(Panel()->List()->rowCount(), 8);
    // Loading also sets the table's shape: eight rows, the name column 125 wide and column 8 90
    // wide.
    QCOMPARE(Panel()->List()->columnWidth(0), 125);
    QCOMPARE(Panel()->List()->columnWidth(8), 90);
}

void TestPresetsPanel::showingTheTabReadsTheRoutingWhilePowered_data()
{
    QTest::addColumn<bool>("power");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestPresetsPanel::showingTheTabReadsTheRoutingWhilePowered()
{
    QFETCH(bool, power);
    QVERIFY(FHost->SetPower(power));
    // Output k routes input 9 - k, so output 1 reads 8 and output 2 reads 7.
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, 9 - k);
    Panel()->List()->clearSelection();

    // Calls the tab's show handler directly.
    FTab->tsSettingShow();

    // Powered, the tab reads outputs 1 to 8 in order and selects row 0; unpowered it sends nothing
    // and selects nothing.
    QCOMPARE(Panel()->SelectedRow(), power ? 0 : -1);
    QCOMPARE(FHost->Reads(), power ? QList<int>({1, 2, 3, 4, 5, 6, 7, 8}) : QList<int>());
    // Output 1's routed input equals the unread default 8, so only output 2 tells a read from no
    // read.
    QCOMPARE(View()->FindOutputLed(1)->Value(), power ? QStringLiteral("8") : QStringLiteral("8"));
    QCOMPARE(View()->FindOutputLed(2)->Value(), power ? QStringLiteral("7") : QStringLiteral("8"));
    // Neither case shows a dialog.
    QVERIFY(FDialogs->texts().isEmpty());
}

QTEST_MAIN(TestPresetsPanel)
#include "tst_presetspanel.moc"
