// The edit dialog in its "Output setting" mode: filling from a preset and the port tags, the
// repair of entries that are no number, the "All Outputs from" shortcut, and OK versus Escape.
#include "dialogtesting.h"
#include "fixedtags.h"
#include "outputsettinggroup.h"
#include "presettingedit.h"
#include "scripteddialogs.h"
#include "tageditorgroup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Entries splits on every comma with no trimming or quote handling, and it keeps empty parts. So
// "3,,5" gives an empty middle entry and "3,x" keeps "x" as typed, which lets the tests hand the
// editor entries that are no number.
QStringList Entries(const QString &commaSeparated)
{
    return commaSeparated.split(QLatin1Char(','));
}
} // namespace

// Each test gets a freshly built editor, dialog script and default tag set from init, so nothing a
// test selects or types carries over to the next one.
class TestPresets : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsAndLabelsCarryTheTags();
    void okStoresTheSelectedRouting_data();
    void okStoresTheSelectedRouting();
    void escapeLeavesThePresetAsItWas();
    void okInPresetModeMergesNoTagNames();
    void modesSizeTheDialog_data();
    void modesSizeTheDialog();

private:
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TfrmPreSettingEdit> FEditor;
    TFixedTags FTags;
};

void TestPresets::init()
{
    FDialogs = std::make_unique<TScriptedDialogs>();
    FEditor = std::make_unique<TfrmPreSettingEdit>(*FDialogs);
    // Resetting the tags keeps a tag set by one test, such as "Blu-ray" on input 2, out of the
    // next test's item texts.
    FTags = TFixedTags{};
}

void TestPresets::cleanup()
{
    // The editor is released before the dialogs object that was handed to its constructor, so it
    // never outlives it.
    FEditor.reset();
    FDialogs.reset();
}

void TestPresets::listsAndLabelsCarryTheTags()
{
    // Tag arrays are indexed from zero by port: inputs[1] shows as "In2 - [Blu-ray]" and
    // outputs[2] labels row 83 as "Out3 - [TV] from".
    FTags.inputs[1] = QStringLiteral("Blu-ray");
    FTags.outputs[2] = QStringLiteral("TV");
    QString name = QStringLiteral("Evening");
    QStringList entries = Entries(QStringLiteral("1,2,3,4,5,6,7,8"));

    // The lambda runs while EditPreset below has the dialog open. It ends the dialog itself with
    // reject, OK or Escape, and that is what lets EditPreset return.
    WhenShown(*FEditor, [this] {
        QCOMPARE(FEditor->windowTitle(), QStringLiteral("Edit Output setting"));
        QCOMPARE(FEditor->OutputSettingGroup()->SettingName()->text(), QStringLiteral("Evening"));
        const QStringList inputs{"In1", "In2 - [Blu-ray]", "In3", "In4", "In5", "In6", "In7",
                                 "In8"};
        // Combos 81 to 88 are the eight output rows, and each lists all eight inputs with any tag
        // appended as "InN - [tag]".
        for (int number = 81; number <= 88; ++number)
            QCOMPARE(Items(FEditor->FindDialogCombo(number)), inputs);
        QCOMPARE(FEditor->FindDialogLabel(83)->text(), QStringLiteral("Out3 - [TV] from"));
        // An output without a tag gets a bare label with no empty brackets.
        QCOMPARE(FEditor->FindDialogLabel(85)->text(), QStringLiteral("Out5 from"));
        QComboBox *all = FEditor->OutputSettingGroup()->AllOutputs();
        // The shortcut list puts the eight inputs between a "Select Input" placeholder at index 0
        // and "Port to Port" at index 9, and it starts on the placeholder.
        QCOMPARE(Items(all), QStringList{"Select Input"} + inputs + QStringList{"Port to Port"});
        QCOMPARE(all->currentIndex(), 0);
        FEditor->reject();
    });
    // Rejecting makes EditPreset return false.
    QVERIFY(!FEditor->EditPreset(name, entries, FTags));
}

// Each row is traced as stored text, then what the combos show, then what OK writes back. For
// example, "x" in slot 2 shows as input 2 and is stored as "2". Values 9, 0 and -1 leave their
// combo with no selection, so they show and store 0. Choice 9 sets every output to its own input.
// A ninth stored entry passes through OK untouched.
void TestPresets::okStoresTheSelectedRouting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("allOutputsChoice"); // -1: the shortcut is not used
    QTest::addColumn<QString>("shownInputs");  // selected input per output, 0 = none
    QTest::addColumn<QString>("result");

    QTest::newRow("unchanged") << "8,7,6,5,4,3,2,1" << -1 << "8,7,6,5,4,3,2,1"
                               << "8,7,6,5,4,3,2,1";
    QTest::newRow("no number repaired") << "3,x,5,4,5,6,7,8" << -1 << "3,2,5,4,5,6,7,8"
                                        << "3,2,5,4,5,6,7,8";
    QTest::newRow("empty entry repaired") << "3,,5,4,5,6,7,8" << -1 << "3,2,5,4,5,6,7,8"
                                          << "3,2,5,4,5,6,7,8";
    QTest::newRow("outside 1..8 stored as 0") << "9,0,5,4,5,6,7,-1" << -1 << "0,0,5,4,5,6,7,0"
                                              << "0,0,5,4,5,6,7,0";
    QTest::newRow("port to port") << "2,2,2,2,2,2,2,2" << 9 << "1,2,3,4,5,6,7,8"
                                  << "1,2,3,4,5,6,7,8";
    QTest::newRow("input 4 for all") << "1,2,3,4,5,6,7,8" << 4 << "4,4,4,4,4,4,4,4"
                                     << "4,4,4,4,4,4,4,4";
    QTest::newRow("select input does nothing") << "8,7,6,5,4,3,2,1" << 0 << "8,7,6,5,4,3,2,1"
                                               << "8,7,6,5,4,3,2,1";
    QTest::newRow("ninth entry kept") << "1,2,3,4,5,6,7,8,1" << 2 << "2,2,2,2,2,2,2,2"
                                      << "2,2,2,2,2,2,2,2,1";
}

void TestPresets::okStoresTheSelectedRouting()
{
    QFETCH(QString, stored);
    QFETCH(int, allOutputsChoice);
    QFETCH(QString, shownInputs);
    QFETCH(QString, result);
    // A tag only changes item text, so with input 4 tagged the stored entries stay plain numbers,
    // as in the "input 4 for all" row.
    FTags.inputs[3] = QStringLiteral("DVD");

    QString name = QStringLiteral("Setting3");
    QStringList entries = Entries(stored);
    WhenShown(*FEditor, [&] {
        // A choice of -1 skips the shortcut. Choice 0 is the placeholder, which must leave every
        // row as it was.
        if (allOutputsChoice >= 0) {
            // As the operator picks it: open the list and choose with the keyboard.
            QComboBox *all = FEditor->OutputSettingGroup()->AllOutputs();
            all->setFocus();
            all->setCurrentIndex(allOutputsChoice);
            // In Qt, setCurrentIndex alone does not emit activated, which is only sent on user
            // interaction. The signal is emitted here so the handler that applies the choice runs.
            emit all->activated(allOutputsChoice);
        }
        QStringList shown;
        for (int number = 81; number <= 88; ++number)
            shown << QString::number(FEditor->FindDialogCombo(number)->currentIndex() + 1);
        QCOMPARE(shown.join(QLatin1Char(',')), shownInputs);
        // The name is changed before OK so the test can check that OK writes the edited name back
        // into the caller's string.
        FEditor->OutputSettingGroup()->SettingName()->setText(QStringLiteral("Movie"));
        QTest::mouseClick(FEditor->OKButton(), Qt::LeftButton);
    });
    QVERIFY(FEditor->EditPreset(name, entries, FTags));
    QCOMPARE(name, QStringLiteral("Movie"));
    // On OK, EditPreset returns true and writes both the name and the entries back through its
    // arguments.
    QCOMPARE(entries.join(QLatin1Char(',')), result);
}

void TestPresets::escapeLeavesThePresetAsItWas()
{
    QString name = QStringLiteral("Keep me");
    QStringList entries = Entries(QStringLiteral("3,x,5,4,5,6,7,8"));
    // Escape must discard everything: the cleared name and the changed combo 81 are lost, and even
    // the unrepaired "x" stays in the caller's entries.
    WhenShown(*FEditor, [this] {
        QLineEdit *nameField = FEditor->OutputSettingGroup()->SettingName();
        nameField->setText(QString());
        FEditor->FindDialogCombo(81)->setCurrentIndex(6);
        QTest::keyClick(nameField, Qt::Key_Escape);
    });
    QVERIFY(!FEditor->EditPreset(name, entries, FTags));
    QCOMPARE(name, QStringLiteral("Keep me"));
    QCOMPARE(entries, Entries(QStringLiteral("3,x,5,4,5,6,7,8")));
}

void TestPresets::okInPresetModeMergesNoTagNames()
{
    // A known name and an unsaved edit text are set on the input tag group before the dialog runs
    // in preset mode.
    FEditor->InputTagGroup()->SetKnownNames({QStringLiteral("Player")});
    FEditor->InputTagGroup()->Editor(1)->setEditText(QStringLiteral("Left from a tag edit"));
    QString name = QStringLiteral("Setting1");
    QStringList entries = Entries(QStringLiteral("1,2,3,4,5,6,7,8"));
    WhenShown(*FEditor, [this] { FEditor->OKButton()->click(); });
    QVERIFY(FEditor->EditPreset(name, entries, FTags));
    // After OK in preset mode, combo 1 still lists only the known name, so the stray edit text was
    // not merged in.
    QCOMPARE(Items(FEditor->FindDialogCombo(1)), QStringList({"Player"}));
}

void TestPresets::modesSizeTheDialog_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("ok");
    QTest::addColumn<QPoint>("cancel");
    QTest::addColumn<QString>("visibleGroup");

    using M = TfrmPreSettingEdit::TEditMode;
    // The two tag modes share one size and button layout, while the output setting mode is
    // narrower and taller.
    QTest::newRow("input tags") << int(M::InputTags) << QSize(635, 358) << QPoint(320, 296)
                                << QPoint(448, 296) << "gbInputPortTags";
    QTest::newRow("output tags") << int(M::OutputTags) << QSize(635, 358) << QPoint(320, 296)
                                 << QPoint(448, 296) << "gbOutputPortTags";
    QTest::newRow("output setting") << int(M::OutputSetting) << QSize(567, 413) << QPoint(296, 352)
                                    << QPoint(424, 352) << "gbOutputSetting";
}

void TestPresets::modesSizeTheDialog()
{
    QFETCH(int, mode);
    QFETCH(QSize, size);
    QFETCH(QPoint, ok);
    QFETCH(QPoint, cancel);
    QFETCH(QString, visibleGroup);

    // The mode is set before show so that the size and button positions are checked as first laid
    // out.
    FEditor->SetMode(TfrmPreSettingEdit::TEditMode(mode));
    FEditor->show();
    QCOMPARE(FEditor->size(), size);
    QCOMPARE(FEditor->OKButton()->pos(), ok);
    QCOMPARE(FEditor->CancelButton()->pos(), cancel);
    // OK is the default button in every mode, so Enter accepts the dialog.
    QVERIFY(FEditor->OKButton()->isDefault());
    for (const char *group : {"gbInputPortTags", "gbOutputPortTags", "gbOutputSetting"}) {
        auto *box = FEditor->findChild<QWidget *>(QLatin1String(group));
        // A missing group box fails the test in any mode, even when it would be hidden.
        QVERIFY(box);
        QCOMPARE(box->isVisible(), visibleGroup == QLatin1String(group));
        // The one visible group must lie inside the dialog's client rectangle, so nothing of it is
        // cut off.
        if (box->isVisible())
            QVERIFY(FEditor->rect().contains(box->geometry()));
    }
    // The dialog was shown without a modal loop here, so it is hidden again before cleanup
    // destroys it.
    FEditor->hide();
}

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
