// Tags, routing and presets in the real main window against the simulator: the tag sets per
// connection and the presets across a restart, the Setting tab's routing read, a run that fails
// on its third command, the tag popup option, and a preset applied while the matrix is off.
#include "dialogtesting.h"
#include "formsteps.h"

#include "lcd99.h"
#include "outputsettinggroup.h"
#include "porttagtab.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "routingbutton.h"
#include "routingview.h"
#include "settingtab.h"
#include "showinoutinfo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Part of the section name that holds the LAN connection's tags, as the file check below builds
// it.
const QString kSimMAC = QStringLiteral("02-4D-58-00-00-01");

// The casts hold only as long as these tab slots hold these types.
TPortTagTab &Tags(TFormFixture &f)
{
    return *static_cast<TPortTagTab *>(f.form->Tab(TForm1::TTab::PortTag));
}
TSettingTab &Setting(TFormFixture &f)
{
    return *static_cast<TSettingTab *>(f.form->Tab(TForm1::TTab::Setting));
}
// One editor serves both the Port Tag tab and the presets; the first child of that type is taken.
TfrmPreSettingEdit &Editor(TFormFixture &f)
{
    return *f.form->findChild<TfrmPreSettingEdit *>();
}

// Types a tag into the editor of that number through the Port Tag tab's own Edit button.
void EditTag(TFormFixture &f, int number, const QString &text)
{
    TfrmPreSettingEdit &editor = Editor(f);
    // Registered before the click, since the click opens the editor and the callback must run
    // while it is up.
    WhenShown(editor, [&editor, number, text] {
        editor.FindDialogCombo(number)->setEditText(text);
        QTest::mouseClick(editor.OKButton(), Qt::LeftButton);
    });
    // Tag numbers 1 to 8 are edited through the input button, higher ones through the output
    // button.
    const char *button = number <= 8 ? "btnEditInputPortTag" : "btnEditOutputPortTag";
    QTest::mouseClick(Tags(f).findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

} // namespace

class TestRoutingForm : public QObject {
    Q_OBJECT
private slots:
    void tagsAndPresetsSurviveARestartPerConnection();
    void settingTabReadsTheRoutingWhilePowered_data();
    void settingTabReadsTheRoutingWhilePowered();
    void stepButtonsOnTheWindow_data();
    void stepButtonsOnTheWindow();
    void runFailingOnItsThirdCommandStopsThere();
    void popupFollowsTheDisplayTagOption_data();
    void popupFollowsTheDisplayTagOption();
    void presetWithMatrixOffShowsOneMessage();
};

// Tags are kept per connection: LAN under a section named with the matrix's MAC, COM under its
// own; the presets are checked across a close and a new form.
void TestRoutingForm::tagsAndPresetsSurviveARestartPerConnection()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    // The tag reaches the file at once, before any close.
    EditTag(f, 3, QStringLiteral("DVD"));
    QCOMPARE(Tags(f).InputTag(3), QStringLiteral("DVD"));
    {
        const TProfileFile file(f.settingsPath());
        QCOMPARE(file.ReadString("Tag of Input - TCP:" + kSimMAC, "In3"), QStringLiteral("DVD"));
    }

    TPresetsPanel &presets = *Setting(f).Presets();
    presets.List()->selectRow(1);
    TfrmPreSettingEdit &editor = Editor(f);
    WhenShown(editor, [&editor] {
        // Index 2 is input 3, now listed with its tag; index 4 makes output 1's entry "5".
        QCOMPARE(editor.FindDialogCombo(81)->itemText(2), QStringLiteral("In3 - [DVD]"));
        editor.OutputSettingGroup()->SettingName()->setText(QStringLiteral("Lecture"));
        editor.FindDialogCombo(81)->setCurrentIndex(4);
        editor.OKButton()->click();
    });
    QTest::mouseClick(Setting(f).findChild<QPushButton *>(QStringLiteral("btnPreEdit")),
                      Qt::LeftButton);
    QCOMPARE(presets.PresetEntries(1).first(), QStringLiteral("5"));

    // The COM connection has a set of its own.
    f.form->General().rbCOMMode->click();
    // In COM mode the LAN tag is not shown; tag 41 is an output tag, stored later as Out1 in the
    // COM set.
    QCOMPARE(Tags(f).InputTag(3), QString());
    EditTag(f, 41, QStringLiteral("Wall"));
    f.form->General().rbLANMode->click();
    // Back in LAN mode the LAN input tag returns and the COM output tag stays out.
    QCOMPARE(Tags(f).InputTag(3), QStringLiteral("DVD"));
    QCOMPARE(Tags(f).OutputTag(1), QString());

    // close must be accepted; resetting the form then leaves only the file for the checks.
    QVERIFY(f.form->close());
    f.form.reset();
    const TProfileFile file(f.settingsPath());
    QCOMPARE(file.ReadString("Tag of Output - COM", "Out1"), QStringLiteral("Wall"));
    // These lists hold the tag texts entered, across both connections.
    QCOMPARE(file.ReadList("In device name"), QStringList({"DVD"}));
    QCOMPARE(file.ReadList("Out display name"), QStringList({"Wall"}));
    QCOMPARE(file.ReadString("Pre-Setting name", "Setting2"), QStringLiteral("Lecture"));
    QCOMPARE(file.ReadString("Pre-Setting value", "value2"), QStringLiteral("5,2,3,4,5,6,7,8"));

    // A new form on the same settings file stands for a restart.
    f.makeForm();
    QVERIFY(f.show());
    QCOMPARE(Tags(f).InputTag(3), QStringLiteral("DVD"));
    QCOMPARE(Setting(f).Presets()->PresetName(1), QStringLiteral("Lecture"));
    QCOMPARE(Setting(f).Presets()->PresetEntries(1).first(), QStringLiteral("5"));
    // The editor's tag combos 8 and 48 list the stored tags first.
    QCOMPARE(Editor(f).FindDialogCombo(8)->itemText(0), QStringLiteral("DVD"));
    QCOMPARE(Editor(f).FindDialogCombo(48)->itemText(0), QStringLiteral("Wall"));
    f.form->General().rbCOMMode->click();
    QCOMPARE(Tags(f).OutputTag(1), QStringLiteral("Wall"));
    QCOMPARE(Tags(f).InputTag(3), QString());
}

void TestRoutingForm::settingTabReadsTheRoutingWhilePowered_data()
{
    QTest::addColumn<bool>("power");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestRoutingForm::settingTabReadsTheRoutingWhilePowered()
{
    QFETCH(bool, power);
    TFormFixture f;
    // startAll leaves the form seeing the matrix off; PowerUp is what turns it on.
    QVERIFY(f.startAll());
    for (int k = 1; k <= 8; ++k)
        f.sim->setRoute(k, 9 - k);
    if (power)
        PowerUp(f);

    // Showing the Setting tab is what starts the routing read.
    f.form->Tabs().setCurrentWidget(&Setting(f));

    // One read command per output while powered, none while off.
    const QStringList reads = power ? QStringList(8, QStringLiteral("02:01")) : QStringList();
    QCOMPARE(f.commands(), reads);
    TRoutingView &view = *Setting(f).RoutingView();
    // Output 1's routed input 8 is also the unread default, so output 3 shows whether the read
    // happened.
    QCOMPARE(view.FindOutputLed(1)->Value(), QStringLiteral("8"));
    QCOMPARE(view.FindOutputLed(3)->Value(), power ? QStringLiteral("6") : QStringLiteral("8"));
    QCOMPARE(Setting(f).Presets()->SelectedRow(), power ? 0 : -1);
    QVERIFY(f.dialogs.shown().empty());
}

// Step buttons come two per output, previous then next: output 8's next is 16, output 1's previous
// is 1. The rows rely on those outputs showing 8 and 1 after power up.
void TestRoutingForm::stepButtonsOnTheWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("sent");
    QTest::newRow("next on output 8, showing 8") << 16 << "1>8";
    QTest::newRow("previous on output 1, showing 1") << 1 << "8>1";
}

void TestRoutingForm::stepButtonsOnTheWindow()
{
    QFETCH(int, button);
    QFETCH(QString, sent);
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Tabs().setCurrentWidget(&Setting(f));
    // Drops the reads made when the tab was shown, so only the step's command is compared.
    f.sim->clearReceived();

    QTest::mouseClick(Setting(f).RoutingView()->FindStepButton(button), Qt::LeftButton);

    // Commands are formatted input>output; the steps wrap from 8 to 1 and from 1 to 8.
    QCOMPARE(Routes(f), QStringList({sent}));
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));
}

void TestRoutingForm::runFailingOnItsThirdCommandStopsThere()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Tabs().setCurrentWidget(&Setting(f));
    f.sim->clearReceived();
    // Every attempt of the third routing command is refused.
    QVERIFY(f.sim->addFault(QStringLiteral("02:03@3-7=status:FF")));
    TRoutingView &view = *Setting(f).RoutingView();

    // Hovering makes input 3 of output 5 the button the popup menu acts on.
    view.sbSetInputMouseMove(view.FindInputButton(5, 3), QPoint());
    for (QAction *action : view.PopupMenu()->actions())
        if (action->text() == QLatin1String("All Outputs"))
            action->trigger();

    // Outputs 1 and 2, then five attempts on output 3; the run goes no further.
    QCOMPARE(Routes(f), QStringList({"3>1", "3>2", "3>3", "3>3", "3>3", "3>3", "3>3"}));
    QCOMPARE(f.panel(spActivity), QStringLiteral("Send data failed!"));
    const QStringList shown{"3", "3", "3", "4", "5", "6", "7", "8"};
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(view.FindOutputLed(k)->Value(), shown.at(k - 1));
    // Output 3 showed input 3 before, so its box is back on button 3 after the failure.
    QVERIFY(view.FindInputButton(3, 3)->isChecked());
    // routes is indexed from 0, so this is output 2, switched before the failure.
    QCOMPARE(int(f.sim->state().routes[1]), 3);
}

void TestRoutingForm::popupFollowsTheDisplayTagOption_data()
{
    QTest::addColumn<bool>("option");
    QTest::newRow("option on") << true;
    QTest::newRow("option off") << false;
}

// The tag popup follows the Display Tag check box; the note shows the tag whatever the option.
void TestRoutingForm::popupFollowsTheDisplayTagOption()
{
    QFETCH(bool, option);
    TFormFixture f;
    QVERIFY(f.startAll());
    // Tag number 2 is input 2.
    EditTag(f, 2, QStringLiteral("Blu-ray"));
    f.form->General().cbDisplayTag->setChecked(option);
    f.form->Tabs().setCurrentWidget(&Setting(f));
    TRoutingView &view = *Setting(f).RoutingView();
    auto *popup = f.form->findChild<TfrmShowInOutInfo *>();

    view.sbSetInputMouseMove(view.FindInputButton(6, 2), QPoint(200, 100));

    QCOMPARE(popup->isVisible(), option);
    QCOMPARE(view.Note()->text(), QStringLiteral("Output6 from Input2 - [Blu-ray]"));
    // Moving over the window itself counts as "elsewhere".
    QTest::mouseMove(f.form.get(), QPoint(2, 2));
    QTest::mouseMove(&Setting(f), QPoint(1000, 300));
    // The reset arrives through pointer events, so the check waits for it.
    QTRY_COMPARE(view.Note()->text(), QStringLiteral("Output from Input"));
    QVERIFY(!popup->isVisible());
}

void TestRoutingForm::presetWithMatrixOffShowsOneMessage()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    // startAll leaves PowerOn false and no PowerUp follows, so the matrix stays off.
    QVERIFY(!f.form->PowerOn());
    Setting(f).Presets()->List()->selectRow(3);

    QTest::mouseClick(Setting(f).findChild<QPushButton *>(QStringLiteral("btnSet")),
                      Qt::LeftButton);

    // A single message and no frame, so nothing was tried output by output.
    QCOMPARE(f.dialogs.texts(), QStringList({"System is power off, please turn it on first."}));
    QCOMPARE(f.sim->receivedCount(), 0);
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(Setting(f).RoutingView()->FindOutputLed(k)->Value(), QStringLiteral("8"));
}

QTEST_MAIN(TestRoutingForm)
#include "tst_routingform.moc"
