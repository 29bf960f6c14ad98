// The "Port Tag" tab, its per-connection tag sets in the settings file, and the tag editors of the
// edit dialog: known names, merging on OK, the delete rules, and every way of cancelling.
#include "dialogtesting.h"
#include "outputsettinggroup.h"
#include "porttagtab.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "scripteddialogs.h"
#include "tageditorgroup.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// kOtherMAC differs from kMAC only in the last digit, so a set found for it cannot come from the
// sections of kMAC.
const QString kMAC = QStringLiteral("00-1A-2B-3C-4D-5E");
const QString kOtherMAC = QStringLiteral("00-1A-2B-3C-4D-5F");

// QVERIFY here returns from this helper only: the failure is recorded, but the calling test goes
// on. Truncate drops whatever an earlier write left in the file.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that is missing or cannot be read gives an empty array.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestPortTags : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadTakesTheConnectionsSet_data();
    void loadTakesTheConnectionsSet();
    void saveWritesOnlyTheConnectionsSections_data();
    void saveWritesOnlyTheConnectionsSections();
    void pruneRemovesOnlyBlankTagSections();
    void clearEmptiesFieldsAndLeavesTheFile();
    void refusedWriteIsReported();

    void okTagsInputsAndMergesNewNames();
    void mergeIgnoresLetterCaseButTagKeepsIt();
    void editsInTcpModeWithoutDeviceAreNotStored();
    void dialogEndingsOtherThanOkChangeNothing_data();
    void dialogEndingsOtherThanOkChangeNothing();

    void deleteRules_data();
    void deleteRules();
    void deleteThenCancelKeepsNameDeleted();
    void knownNamesLoadSortedAndSaveInListOrder();

private:
    // Each test gets its own temporary folder. The file exists only after a test or a save writes
    // it.
    QString SettingsPath() const { return FDir->filePath(QStringLiteral("Settings.ini")); }
    TTagEditorGroup *Group(TTagKind kind) const
    {
        return kind == TTagKind::Input ? FEditor->InputTagGroup() : FEditor->OutputTagGroup();
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TfrmPreSettingEdit> FEditor;
    std::unique_ptr<TPortTagTab> FTab;
};

// Runs before each test function and each data row, so no state carries over between rows. The
// dialogs come first because both the editor and the tab are given them.
void TestPortTags::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FDialogs = std::make_unique<TScriptedDialogs>();
    FEditor = std::make_unique<TfrmPreSettingEdit>(*FDialogs);
    FTab = std::make_unique<TPortTagTab>(*FEditor, *FDialogs, SettingsPath());
}

// Resets the four in reverse order of creation, tab first, so nothing is destroyed before what was
// built from it.
void TestPortTags::cleanup()
{
    FTab.reset();
    FEditor.reset();
    FDialogs.reset();
    FDir.reset();
}

// Gives the expected input 1 and output 8 for each connection. The LAN device has no output
// section, the sections and keys for the other MAC are written in other letter case, and no LAN
// device takes no set even though COM sections exist.
void TestPortTags::loadTakesTheConnectionsSet_data()
{
    QTest::addColumn<bool>("com");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("input1");
    QTest::addColumn<QString>("output8");

    QTest::newRow("COM") << true << kMAC << "Player"
                         << "Wall";
    QTest::newRow("LAN device") << false << kMAC << "Camera"
                                << "";
    QTest::newRow("LAN device, keys in other case") << false << kOtherMAC << "PC"
                                                    << "Beamer";
    QTest::newRow("no LAN device") << false << TPortTagTab::kNoDeviceMAC << ""
                                   << "";
}

void TestPortTags::loadTakesTheConnectionsSet()
{
    QFETCH(bool, com);
    QFETCH(QString, mac);
    QFETCH(QString, input1);
    QFETCH(QString, output8);

    // Lines end in CRLF; for kMAC only an input section exists.
    WriteFile(SettingsPath(), "[Tag of Input - COM]\r\nIn1=Player\r\n"
                              "[Tag of Output - COM]\r\nOut8=Wall\r\n"
                              "[Tag of Input - TCP:00-1A-2B-3C-4D-5E]\r\nIn1=Camera\r\n"
                              "[tag of input - tcp:00-1a-2b-3c-4d-5f]\r\nin1=PC\r\n"
                              "[TAG OF OUTPUT - TCP:00-1A-2B-3C-4D-5F]\r\nOUT8=Beamer\r\n");
    // Whatever the previous connection showed must not leak into the next one.
    FTab->FindTagEdit(2)->setText(QStringLiteral("stale"));
    FTab->FindTagEdit(47)->setText(QStringLiteral("stale"));

    FTab->LoadPortTags(com ? TControlMode::cmCOM : TControlMode::cmLAN, mac);

    // Editors 1 to 8 are the inputs and 41 to 48 the outputs, so FindTagEdit(48) shows
    // OutputTag(8). Editors 2 and 47, which are input 2 and output 7, must be empty after the
    // load.
    QCOMPARE(FTab->InputTag(1), input1);
    QCOMPARE(FTab->OutputTag(8), output8);
    QCOMPARE(FTab->FindTagEdit(1)->text(), input1);
    QCOMPARE(FTab->FindTagEdit(48)->text(), output8);
    QCOMPARE(FTab->InputTag(2), QString());
    QCOMPARE(FTab->OutputTag(7), QString());
}

void TestPortTags::saveWritesOnlyTheConnectionsSections_data()
{
    QTest::addColumn<bool>("com");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("inputSection");
    QTest::addColumn<QString>("outputSection");

    QTest::newRow("COM") << true << kMAC << "Tag of Input - COM"
                         << "Tag of Output - COM";
    QTest::newRow("LAN device") << false << kMAC << "Tag of Input - TCP:" + kMAC
                                << "Tag of Output - TCP:" + kMAC;
    QTest::newRow("no LAN device") << false << TPortTagTab::kNoDeviceMAC << ""
                                   << "";
}

void TestPortTags::saveWritesOnlyTheConnectionsSections()
{
    QFETCH(bool, com);
    QFETCH(QString, mac);
    QFETCH(QString, inputSection);
    QFETCH(QString, outputSection);

    // The section of another device must survive the save unchanged and stay first. Editor 3 is
    // In3 and editor 45 is Out5, and a save writes all eight keys of each set, blanks included.
    WriteFile(SettingsPath(), "[Tag of Input - TCP:00-00-00-00-00-99]\r\nIn4=Other device\r\n");
    FTab->FindTagEdit(3)->setText(QStringLiteral("DVD"));
    FTab->FindTagEdit(45)->setText(QStringLiteral("Projector"));

    QVERIFY(FTab->SavePortTags(com ? TControlMode::cmCOM : TControlMode::cmLAN, mac));

    const TProfileFile file(SettingsPath());
    QStringList expected{QStringLiteral("Tag of Input - TCP:00-00-00-00-00-99")};
    if (!inputSection.isEmpty()) {
        expected << inputSection << outputSection;
        QCOMPARE(file.ReadSectionKeys(inputSection),
                 QStringList({"In1", "In2", "In3", "In4", "In5", "In6", "In7", "In8"}));
        QCOMPARE(file.ReadString(inputSection, QStringLiteral("In3")), QStringLiteral("DVD"));
        QCOMPARE(file.ReadString(outputSection, QStringLiteral("Out5")),
                 QStringLiteral("Projector"));
        QCOMPARE(file.ReadSectionKeys(outputSection).size(), 8);
    }
    // With no LAN device nothing is written, so only the section of the other device remains;
    // otherwise the input section and then the output section follow it.
    QCOMPARE(file.ReadSections(), expected);
    QCOMPARE(file.ReadString(QStringLiteral("Tag of Input - TCP:00-00-00-00-00-99"),
                             QStringLiteral("In4")),
             QStringLiteral("Other device"));
}

void TestPortTags::pruneRemovesOnlyBlankTagSections()
{
    // Of these five sections, two go: the input set whose values are all blank (spaces and tabs
    // count as blank) and the keyless Old Tag of thing. The output set holding TV, the other tag
    // section with a blank key and the non-tag section stay.
    WriteFile(SettingsPath(), "[Tag of Input - COM]\r\nIn1=\r\nIn2= \t \r\n"
                              "[Tag of Output - COM]\r\nOut1=\r\nOut2=TV\r\n"
                              "[Old Tag of thing]\r\n"
                              "[Some tag of something]\r\nKey=\r\n"
                              "[Pre-Setting name]\r\nSetting1=\r\n");
    // A save of an all-empty set removes both of its sections; the output one holds a tag here.
    QVERIFY(FTab->PruneTagSections());

    const TProfileFile file(SettingsPath());
    QCOMPARE(file.ReadSections(),
             QStringList({"Tag of Output - COM", "Some tag of something", "Pre-Setting name"}));

    // Saving the cleared COM set finds every value blank, so its output section is removed too,
    // leaving only the two sections outside the set.
    FTab->ClearPortTags();
    QVERIFY(FTab->SavePortTags(TControlMode::cmCOM, QString()));
    QCOMPARE(TProfileFile(SettingsPath()).ReadSections(),
             QStringList({"Some tag of something", "Pre-Setting name"}));
}

void TestPortTags::clearEmptiesFieldsAndLeavesTheFile()
{
    WriteFile(SettingsPath(), "[Tag of Input - COM]\r\nIn1=Player\r\n");
    FTab->LoadPortTags(TControlMode::cmCOM, QString());
    FTab->FindTagEdit(48)->setText(QStringLiteral("Wall"));
    // Output 8 now holds Wall, which is not saved. The bytes read here must be the same after the
    // clear, which changes only the fields and never the file.
    const QByteArray before = ReadFile(SettingsPath());

    FTab->ClearPortTags();

    for (int k = 1; k <= 8; ++k) {
        QCOMPARE(FTab->InputTag(k), QString());
        QCOMPARE(FTab->OutputTag(k), QString());
    }
    QCOMPARE(ReadFile(SettingsPath()), before);
}

void TestPortTags::refusedWriteIsReported()
{
    // The folder does not exist, so every write to this file fails.
    const QString missing = FDir->filePath(QStringLiteral("no-such-folder/Settings.ini"));
    TPortTagTab tab(*FEditor, *FDialogs, missing);
    tab.FindTagEdit(1)->setText(QStringLiteral("DVD"));

    // The settings save reports its own failure; the tag operation only says why.
    QVERIFY(!tab.SavePortTags(TControlMode::cmCOM, QString()));
    QVERIFY(tab.LastError().startsWith(QStringLiteral("Unable to write to ")));
    QVERIFY(FDialogs->shown().empty());

    // A confirmed edit has nobody else to report it.
    tab.LoadPortTags(TControlMode::cmCOM, QString());
    // The lambda is registered before the click that opens the editor. The edited tag stays in the
    // tab although storing it fails, and that single error is shown as a dialog.
    WhenShown(*FEditor, [this] {
        FEditor->FindDialogCombo(1)->setEditText(QStringLiteral("DVD"));
        FEditor->OKButton()->click();
    });
    tab.btnEditInputPortTagClick();
    QCOMPARE(tab.InputTag(1), QStringLiteral("DVD"));
    QCOMPARE(FDialogs->shown().size(), size_t(1));
    QCOMPARE(FDialogs->shown().front().kind, TScriptedDialogs::TKind::Error);
    QVERIFY(FDialogs->shown().front().text.startsWith(QStringLiteral("Unable to write to ")));
}

void TestPortTags::okTagsInputsAndMergesNewNames()
{
    // Known names come from the In device name and Out display name sections.
    WriteFile(SettingsPath(), "[In device name]\r\nDevice1=Player\r\nDevice2=Camera\r\n"
                              "[Out display name]\r\nDisplay1=Wall\r\n");
    FEditor->LoadKnownNames(TProfileFile(SettingsPath()));
    FTab->LoadPortTags(TControlMode::cmCOM, QString());

    // The input editor shows only the input group. On OK, DVD typed into editor 3 is merged,
    // sorted, into the known names of all eight input editors, while output editors 41 to 48 keep
    // only Wall.
    WhenShown(*FEditor, [this] {
        QCOMPARE(FEditor->windowTitle(), QStringLiteral("Edit Input port tags"));
        QVERIFY(FEditor->InputTagGroup()->isVisible());
        QVERIFY(!FEditor->OutputTagGroup()->isVisible());
        QVERIFY(!FEditor->OutputSettingGroup()->isVisible());
        FEditor->FindDialogCombo(3)->setEditText(QStringLiteral("DVD"));
        QTest::mouseClick(FEditor->OKButton(), Qt::LeftButton);
    });
    FTab->btnEditInputPortTagClick();

    QCOMPARE(FTab->InputTag(3), QStringLiteral("DVD"));
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(Items(FEditor->FindDialogCombo(k)), QStringList({"Camera", "DVD", "Player"}));
    for (int k = 41; k <= 48; ++k)
        QCOMPARE(Items(FEditor->FindDialogCombo(k)), QStringList({"Wall"}));
    // A confirmed edit is stored at once, without waiting for the settings save.
    QCOMPARE(TProfileFile(SettingsPath())
                 .ReadString(QStringLiteral("Tag of Input - COM"), QStringLiteral("In3")),
             QStringLiteral("DVD"));
}

void TestPortTags::mergeIgnoresLetterCaseButTagKeepsIt()
{
    // The known output name is lower case. Editor 42 gets Projector as text and editor 43 gets
    // PROJECTOR by typing, and Return there ends the edit with OK. The list keeps a single
    // projector, while each tag keeps its own case.
    FEditor->OutputTagGroup()->SetKnownNames({QStringLiteral("projector")});
    FTab->LoadPortTags(TControlMode::cmLAN, kMAC);

    WhenShown(*FEditor, [this] {
        QCOMPARE(FEditor->windowTitle(), QStringLiteral("Edit Output port tags"));
        FEditor->FindDialogCombo(42)->setEditText(QStringLiteral("Projector"));
        QLineEdit *typed = FEditor->FindDialogCombo(43)->lineEdit();
        typed->setFocus();
        QTest::keyClicks(typed, QStringLiteral("PROJECTOR"));
        QTest::keyClick(typed, Qt::Key_Return);
    });
    FTab->btnEditOutputPortTagClick();

    QCOMPARE(Items(FEditor->FindDialogCombo(41)), QStringList({"projector"}));
    QCOMPARE(FTab->OutputTag(2), QStringLiteral("Projector"));
    QCOMPARE(FTab->OutputTag(3), QStringLiteral("PROJECTOR"));
    QCOMPARE(TProfileFile(SettingsPath()).ReadString("Tag of Output - TCP:" + kMAC, "Out2"),
             QStringLiteral("Projector"));
}

void TestPortTags::editsInTcpModeWithoutDeviceAreNotStored()
{
    // kNoDeviceMAC names no connection, so the edit stays in the tab but no section is written,
    // and the file ends up with no sections.
    FTab->LoadPortTags(TControlMode::cmLAN, TPortTagTab::kNoDeviceMAC);
    WhenShown(*FEditor, [this] {
        FEditor->FindDialogCombo(1)->setEditText(QStringLiteral("Player"));
        FEditor->OKButton()->click();
    });
    FTab->btnEditInputPortTagClick();

    QCOMPARE(FTab->InputTag(1), QStringLiteral("Player"));
    QCOMPARE(TProfileFile(SettingsPath()).ReadSections(), QStringList());
}

void TestPortTags::dialogEndingsOtherThanOkChangeNothing_data()
{
    // Each number picks one way out in the test's switch: 0 the Cancel button, 1 and 2 Escape, 3
    // closing the window.
    QTest::addColumn<int>("ending");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape in an editor") << 1;
    QTest::newRow("Escape on a delete button") << 2;
    QTest::newRow("window closed") << 3;
}

void TestPortTags::dialogEndingsOtherThanOkChangeNothing()
{
    QFETCH(int, ending);
    FEditor->InputTagGroup()->SetKnownNames({QStringLiteral("Player")});
    FTab->LoadPortTags(TControlMode::cmCOM, QString());
    FTab->FindTagEdit(1)->setText(QStringLiteral("Player"));

    // Editor 2 gets Typed, a name not yet known, and editor 1 is emptied. After any ending other
    // than OK the result is Rejected, the tags are as before, Typed is not merged into the names,
    // and no settings file is written.
    WhenShown(*FEditor, [this, ending] {
        QComboBox *editor = FEditor->FindDialogCombo(2);
        editor->setEditText(QStringLiteral("Typed"));
        FEditor->FindDialogCombo(1)->setEditText(QString());
        switch (ending) {
        case 0:
            QTest::mouseClick(FEditor->CancelButton(), Qt::LeftButton);
            break;
        case 1:
            editor->lineEdit()->setFocus();
            QTest::keyClick(editor->lineEdit(), Qt::Key_Escape);
            break;
        case 2:
            QTest::keyClick(FEditor->InputTagGroup()->DeleteButtonByNumber(2), Qt::Key_Escape);
            break;
        default:
            FEditor->close();
            break;
        }
    });
    FTab->btnEditInputPortTagClick();

    QCOMPARE(FEditor->result(), int(QDialog::Rejected));
    QCOMPARE(FTab->InputTag(1), QStringLiteral("Player"));
    QCOMPARE(FTab->InputTag(2), QString());
    QCOMPARE(Items(FEditor->FindDialogCombo(5)), QStringList({"Player"}));
    QVERIFY(!QFile::exists(SettingsPath()));
}

void TestPortTags::deleteRules_data()
{
    // Each row fills editors 1 and 5, presses the delete button of editor 1 and gives the answer
    // to any confirmation.
    QTest::addColumn<bool>("input");
    QTest::addColumn<QString>("target");    // text in editor 1 (the delete button's editor)
    QTest::addColumn<QString>("fifth");     // text in editor 5
    QTest::addColumn<bool>("yes");          // the answer to the confirmation
    QTest::addColumn<QString>("message");   // the one message expected, if any
    QTest::addColumn<QStringList>("names"); // the lists afterwards
    QTest::addColumn<QString>("targetAfter");

    const QStringList all{"DVD", "Player"};
    // Whether a name is in use is judged by exact case: another editor holding DVD blocks the
    // delete, but one holding dvd does not. Removal from the list ignores case, so dvd in editor 1
    // deletes DVD. The question quotes the text of editor 1, and a yes also empties editor 1.
    QTest::newRow("in use, same case")
        << true << "DVD"
        << "DVD" << true << "Input port tag in use, can't be deleted." << all << "DVD";
    QTest::newRow("output in use")
        << false << "DVD"
        << "DVD" << true << "Output port tag in use, can't be deleted." << all << "DVD";
    QTest::newRow("other case, yes")
        << true << "DVD"
        << "dvd" << true << "Sure to delete Input port tag: [DVD] ?" << QStringList{"Player"} << "";
    QTest::newRow("output, typed in other case, yes")
        << false << "dvd"
        << "" << true << "Sure to delete Output port tag: [dvd] ?" << QStringList{"Player"} << "";
    // Answering no, or pressing delete on an empty editor, leaves the lists and editor 1 as they
    // were.
    QTest::newRow("no") << true << "DVD"
                        << "" << false << "Sure to delete Input port tag: [DVD] ?" << all << "DVD";
    QTest::newRow("empty editor") << true << ""
                                  << "DVD" << true << "" << all << "";
}

void TestPortTags::deleteRules()
{
    QFETCH(bool, input);
    QFETCH(QString, target);
    QFETCH(QString, fifth);
    QFETCH(bool, yes);
    QFETCH(QString, message);
    QFETCH(QStringList, names);
    QFETCH(QString, targetAfter);

    TTagEditorGroup *group = Group(input ? TTagKind::Input : TTagKind::Output);
    group->SetKnownNames({QStringLiteral("Player"), QStringLiteral("DVD")});
    group->Editor(1)->setEditText(target);
    group->Editor(5)->setEditText(fifth);
    // Editor 7 holds Player in every row, so the row checks that a delete removes only the name in
    // editor 1.
    group->Editor(7)->setEditText(QStringLiteral("Player"));
    FDialogs->answerConfirm(yes);

    // NumberOf maps editor 1 of either kind to its button number, so one row shape serves both
    // groups.
    QTest::mouseClick(group->DeleteButtonByNumber(group->NumberOf(1)), Qt::LeftButton);

    // texts lists every message shown, so a delete that needs no question shows none.
    QCOMPARE(FDialogs->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(Items(group->Editor(k)), names);
    QCOMPARE(group->Editor(1)->currentText(), targetAfter);
    QCOMPARE(group->Editor(5)->currentText(), fifth);
    QCOMPARE(group->Editor(7)->currentText(), QStringLiteral("Player"));
    // The other kind's lists are never touched.
    TTagEditorGroup *other = Group(input ? TTagKind::Output : TTagKind::Input);
    QCOMPARE(other->Editor(1)->count(), 0);
}

void TestPortTags::deleteThenCancelKeepsNameDeleted()
{
    // A confirmed delete takes effect at once. Cancelling the editor afterwards neither restores
    // DVD to the known names nor changes tag 4, and saving the known names writes only Player.
    FEditor->InputTagGroup()->SetKnownNames({QStringLiteral("Player"), QStringLiteral("DVD")});
    FTab->LoadPortTags(TControlMode::cmCOM, QString());
    FTab->FindTagEdit(4)->setText(QStringLiteral("DVD"));
    FDialogs->answerConfirm(true);

    WhenShown(*FEditor, [this] {
        FEditor->InputTagGroup()->DeleteButtonByNumber(4)->click();
        FEditor->CancelButton()->click();
    });
    FTab->btnEditInputPortTagClick();

    QCOMPARE(Items(FEditor->FindDialogCombo(1)), QStringList({"Player"}));
    QCOMPARE(FTab->InputTag(4), QStringLiteral("DVD"));
    TProfileFile file(SettingsPath());
    FEditor->SaveKnownNames(file);
    QVERIFY(file.Flush());
    QCOMPARE(TProfileFile(SettingsPath()).ReadList(QStringLiteral("In device name")),
             QStringList({"Player"}));
}

void TestPortTags::knownNamesLoadSortedAndSaveInListOrder()
{
    // Every value of the section is read whatever its key, X included, and the names are sorted
    // ignoring case. Saving rewrites the keys as Device1 to Device3 in list order, and the empty
    // output list drops its section.
    WriteFile(SettingsPath(),
              "[In device name]\r\nDevice1=player\r\nX=Camera\r\nDevice3=apple TV\r\n"
              "[Out display name]\r\nDisplay1=Wall\r\n");
    FEditor->LoadKnownNames(TProfileFile(SettingsPath()));
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(Items(FEditor->FindDialogCombo(k)), QStringList({"apple TV", "Camera", "player"}));

    FEditor->OutputTagGroup()->SetKnownNames({});
    {
        // The inner scope ends this file object before a fresh one reads what Flush wrote.
        TProfileFile file(SettingsPath());
        FEditor->SaveKnownNames(file);
        QVERIFY(file.Flush());
    }
    const TProfileFile file(SettingsPath());
    QCOMPARE(file.ReadSectionKeys(QStringLiteral("In device name")),
             QStringList({"Device1", "Device2", "Device3"}));
    QCOMPARE(file.ReadList(QStringLiteral("In device name")),
             QStringList({"apple TV", "Camera", "player"}));
    QVERIFY(!file.ReadSections().contains(QStringLiteral("Out display name")));
}

// QTEST_MAIN creates the application that the widgets under test need.
QTEST_MAIN(TestPortTags)
#include "tst_porttags.moc"
