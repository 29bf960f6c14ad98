// The EDID tab without a device: its lists, the grid, files, refusals and settings.
#include "comcontrol.h"
#include "edidcontentgrid.h"
#include "edidfixtures.h"
#include "edidgrid.h"
#include "edidtab.h"
#include "fixedtags.h"
#include "profilefile.h"
#include "scripteddialogs.h"
#include "sessionprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gives an empty array when the file cannot be opened, so an unreadable file compares unequal to
// any record.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY inside this void helper returns only from the helper, and the calling test goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Members are built in declaration order, and each later member takes earlier ones, so reordering
// them would hand the tab objects that are not yet constructed.
struct TTabRig {
    TSharedFlags flags;
    TCOMControl link{flags};
    TScriptedDialogs dialogs;
    TSessionProbe host{link, &dialogs};
    TFixedTags tags;
    TEdidTab tab{link, flags, host.session, dialogs, tags};

    // Dropping the last mode matches what the window does once it is created, which leaves the
    // 19-item list without Auto EDID.
    TTabRig() { tab.DropLastMode(); }

    // Widgets are found by object name, so renaming one in the tab breaks these helpers.
    QComboBox *list(const char *name) { return tab.findChild<QComboBox *>(name); }
    QLineEdit *edit(const char *name) { return tab.findChild<QLineEdit *>(name); }
    TEdidContentGrid *grid() { return tab.findChild<TEdidContentGrid *>("sgEDIDContent"); }
    QString summary() { return tab.findChild<QLabel *>("lblEDIDSummary")->text(); }
    QByteArray shown()
    {
        // b starts empty and stays empty when the tab cannot collect a whole record.
        QByteArray b;
        tab.CollectEDIDContent(b);
        return b;
    }
    bool dataEmpty()
    {
        // Only the 256 data cells are visited, through EdidCellOf, so the header row and column
        // are skipped.
        for (int i = 0; i < 256; ++i) {
            const TGridCell c = EdidCellOf(i);
            if (!grid()->CellText(c.column, c.row).isEmpty())
                return false;
        }
        return true;
    }
    void open(const QString &path)
    {
        // The answer is queued before the click because the tab asks for the file during
        // btnOpenEDIDClick.
        dialogs.answerFile(path);
        tab.btnOpenEDIDClick();
    }
};

class TestEdidTab : public QObject {
    Q_OBJECT
private slots:
    void creation();
    void refreshKeepsPositionsWithNewTags();
    void nothingChosenSendsNothing_data();
    void nothingChosenSendsNothing();
    void openRefusesAndKeepsTheEarlierRecord_data();
    void openRefusesAndKeepsTheEarlierRecord();
    void open257SavesBack256();
    void realRecordsRoundTrip_data();
    void realRecordsRoundTrip();
    void saveNaming_data();
    void saveNaming();
    void overwriteQuestion();
    void saveWithEmptyGrid();
    void saveWriteErrorIsReported();
    void cancelledDialogsChangeNothing();
    void downloadRefusals();
    void clearKeepsHeaders();
    void settingsLoad();
    void settingsSave();
};

void TestEdidTab::creation()
{
    {
        TSharedFlags flags;
        TCOMControl link{flags};
        TScriptedDialogs dialogs;
        TSessionProbe host{link, &dialogs};
        TFixedTags noTags;
        TEdidTab bare{link, flags, host.session, dialogs, noTags};
        // Before DropLastMode, a bare tab still lists Auto EDID as its 20th mode.
        QComboBox *design = bare.findChild<QComboBox *>("cbEDIDMode");
        QCOMPARE(design->count(), 20);
        QCOMPARE(design->itemText(19), QStringLiteral("Auto EDID"));
    }
    TTabRig rig; // as the window leaves it after its creation
    QComboBox *modes = rig.list("cbEDIDMode");
    QCOMPARE(modes->count(), 19);
    QCOMPARE(modes->itemText(18), QStringLiteral("Default EDID"));
    QCOMPARE(modes->findText("Auto EDID"), -1);
    QCOMPARE(modes->currentIndex(), 0);
    QCOMPARE(modes->maxVisibleItems(), 20);
    for (const char *name : {"cbSetEDIDModeInput", "cbCopyEDIDInput"})
        QCOMPARE(rig.list(name)->count(), 10);
    QCOMPARE(rig.list("cbDownloadEDIDInput")->count(), 12);
    QCOMPARE(rig.list("cbDownloadEDIDInput")->itemText(11), QStringLiteral("User2 Memory"));
    QCOMPARE(rig.list("cbReadEDIDDataOutput")->itemText(0), QStringLiteral("Select Output"));
    QCOMPARE(rig.list("cbCopyEDIDOutput")->maxVisibleItems(), 16);

    TEdidContentGrid *grid = rig.grid();
    // 17 by 17 is one header row and one header column plus 16 of each for the bytes.
    QCOMPARE(grid->rowCount(), 17);
    QCOMPARE(grid->columnCount(), 17);
    QCOMPARE(grid->columnWidth(5), 19);
    QCOMPARE(grid->CellText(0, 0), QString());
    QCOMPARE(grid->CellText(1, 0), QStringLiteral("0"));
    QCOMPARE(grid->CellText(16, 0), QStringLiteral("F"));
    QCOMPARE(grid->CellText(0, 1), QStringLiteral("00"));
    QCOMPARE(grid->CellText(0, 16), QStringLiteral("F0"));
    QVERIFY(rig.dataEmpty());
}

void TestEdidTab::refreshKeepsPositionsWithNewTags()
{
    TTabRig rig;
    // The picks include the last item of several lists, for example 11, which is User2 Memory.
    const QList<QPair<const char *, int>> picks = {{"cbSetEDIDModeInput", 3},
                                                   {"cbCopyEDIDInput", 9},
                                                   {"cbDownloadEDIDInput", 11},
                                                   {"cbCopyEDIDOutput", 2},
                                                   {"cbReadEDIDDataOutput", 8}};
    for (const auto &[name, position] : picks)
        rig.list(name)->setCurrentIndex(position);
    // The tag arrays are 0-based, so index 2 is In3 and index 7 is Out8.
    rig.tags.inputs[2] = "DVD";
    rig.tags.outputs[7] = "Projector";
    // Showing the tab refills the lists with the new tags and puts each list back at its earlier
    // position.
    rig.tab.tsEDIDCtrlShow();
    for (const auto &[name, position] : picks)
        QCOMPARE(rig.list(name)->currentIndex(), position);
    QCOMPARE(rig.list("cbSetEDIDModeInput")->currentText(), QStringLiteral("In3 - [DVD]"));
    QCOMPARE(rig.list("cbReadEDIDDataOutput")->currentText(), QStringLiteral("Out8 - [Projector]"));
    // Filling alone starts every list over.
    rig.tab.FillEDIDPortLists();
    for (const auto &[name, position] : picks)
        QCOMPARE(rig.list(name)->currentIndex(), 0);
}

void TestEdidTab::nothingChosenSendsNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("port");
    QTest::newRow("set: no mode") << "set" << 0 << 4;
    QTest::newRow("set: no input") << "set" << 6 << 0;
    QTest::newRow("copy: no output") << "copy" << 0 << 5;
    QTest::newRow("copy: no input") << "copy" << 2 << 0;
    QTest::newRow("read: no output") << "read" << 0 << 0;
    QTest::newRow("download: no input") << "download" << 0 << 0;
}

void TestEdidTab::nothingChosenSendsNothing()
{
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(int, port);
    TTabRig rig;
    // A record is loaded first, so the final check can show that the grid was left alone.
    rig.open(EdidFixtures::dir() + "/dell-del2009.bin");
    // Clearing the dialog record leaves only what the click itself shows.
    rig.dialogs.clear();
    if (button == "set") {
        rig.list("cbEDIDMode")->setCurrentIndex(mode);
        rig.list("cbSetEDIDModeInput")->setCurrentIndex(port);
        rig.tab.btnSetEDIDModeClick();
    } else if (button == "copy") {
        rig.list("cbCopyEDIDOutput")->setCurrentIndex(mode);
        rig.list("cbCopyEDIDInput")->setCurrentIndex(port);
        rig.tab.btnCopyEDIDClick();
    } else if (button == "read") {
        rig.tab.btnReadEDIDDataClick();
    } else {
        rig.tab.btnDownloadEDIDClick();
    }
    // The refusal shows only in the notice panel, with no activity text and no dialog.
    QCOMPARE(rig.host.panels.value(spNotice), QStringLiteral("Select list item first"));
    QVERIFY(rig.host.texts(spActivity).isEmpty());
    QVERIFY(rig.dialogs.shown().empty());
    QVERIFY(!rig.dataEmpty()); // not even a read clears the grid before its list is chosen
}

void TestEdidTab::openRefusesAndKeepsTheEarlierRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = EdidFixtures::synthetic(0x66);
    // The tab opens only 256-byte records, or 257 bytes with the stray byte, so base-only and
    // two-extension records are refused even though both decode.
    QTest::newRow("128-byte EDID") << EdidFixtures::real("benq-bnq7685.bin");
    QTest::newRow("384-byte EDID") << EdidFixtures::real("csot-cso1600.bin");
    QByteArray sumWrong = EdidFixtures::real("dell-del2009.bin");
    sumWrong[200] = char(uint8_t(sumWrong[200]) ^ 0x01); // base block's own checksum still right
    QTest::newRow("header right, record sum wrong") << sumWrong;
    QByteArray noHeader = good;
    noHeader[3] = 0; // the sum is kept, so the header test alone refuses it
    // Byte 3 drops from 0xFF to 0, and adding 0xFF to byte 20 modulo 256 restores the sum.
    noHeader[20] = char(uint8_t(noHeader[20]) + 0xFF);
    QTest::newRow("header wrong") << noHeader;
    QTest::newRow("258 bytes") << good + QByteArray(2, 0);
    QTest::newRow("empty file") << QByteArray();
}

void TestEdidTab::openRefusesAndKeepsTheEarlierRecord()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    TTabRig rig;
    const QByteArray earlier = EdidFixtures::real("acer-acr0000.bin");
    rig.open(EdidFixtures::dir() + "/acer-acr0000.bin");
    const QString earlierSummary = rig.summary();
    QVERIFY(earlierSummary.contains("ED270R"));
    rig.dialogs.clear();

    const QString path = dir.filePath("bad.bin");
    writeFile(path, bytes);
    rig.open(path);
    // The refusal is a single error dialog with this text.
    QCOMPARE(rig.dialogs.texts().last(), QStringLiteral("EDID content error."));
    QCOMPARE(rig.dialogs.shown().back().kind, TScriptedDialogs::TKind::Error);
    // The path box takes the refused path, but the grid and summary still show the acer record.
    QCOMPARE(rig.edit("edtOpenEDID")->text(), path);
    QCOMPARE(rig.shown(), earlier);
    QCOMPARE(rig.summary(), earlierSummary);
}

void TestEdidTab::open257SavesBack256()
{
    QTemporaryDir dir;
    TTabRig rig;
    const QByteArray record = EdidFixtures::real("sharp-shp1022.bin");
    // A trailing 0x0A makes a 257-byte file, which the tab accepts.
    writeFile(dir.filePath("in.bin"), record + char(0x0A));
    rig.open(dir.filePath("in.bin"));
    QCOMPARE(rig.shown(), record);
    rig.dialogs.answerFile(dir.filePath("out.bin"));
    rig.tab.btnSaveEDIDClick();
    // The stray byte is not written back.
    QCOMPARE(readFile(dir.filePath("out.bin")), record);
}

void TestEdidTab::realRecordsRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    // Only 256-byte fixtures qualify, since the tab refuses the 128- and 384-byte ones.
    for (const QString &name : EdidFixtures::realNames())
        if (EdidFixtures::real(name).size() == 256)
            QTest::newRow(qPrintable(name)) << name;
}

void TestEdidTab::realRecordsRoundTrip()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    TTabRig rig;
    const QByteArray record = EdidFixtures::real(file);
    rig.open(EdidFixtures::dir() + '/' + file);
    // Any dialog text containing "error" would mean the open was refused.
    QVERIFY(rig.dialogs.texts().filter("error").isEmpty());
    // Cells (1,1) and (2,1) are offsets 0 and 1, the start of the fixed header, and (16,16) is
    // offset 255.
    QCOMPARE(rig.grid()->CellText(1, 1), QStringLiteral("00"));
    QCOMPARE(rig.grid()->CellText(2, 1), QStringLiteral("FF"));
    QCOMPARE(rig.grid()->CellText(16, 16), EdidCellText(uint8_t(record[255])));
    QCOMPARE(rig.shown(), record);
    QVERIFY(rig.summary().startsWith("Manufacturer: "));
    QVERIFY(rig.summary().contains("Preferred: "));

    rig.dialogs.answerFile(dir.filePath("copy.bin"));
    rig.tab.btnSaveEDIDClick();
    QCOMPARE(readFile(dir.filePath("copy.bin")), record);
}

void TestEdidTab::saveNaming_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Names are relative to the temporary folder, and the expected name follows EdidSaveName's
    // rule.
    QTest::newRow("edid") << "edid"
                          << "edid.bin";
    QTest::newRow("edid.txt") << "edid.txt"
                              << "edid.txt.bin";
    QTest::newRow("EDID.BIN") << "EDID.BIN"
                              << "EDID.BIN";
}

void TestEdidTab::saveNaming()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    TTabRig rig;
    rig.open(EdidFixtures::dir() + "/vizio-viz0050.bin");
    rig.dialogs.answerFile(dir.filePath(chosen));
    rig.tab.btnSaveEDIDClick();
    // Only the final name is created, with no file under the name that was chosen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(readFile(dir.filePath(written)), EdidFixtures::real("vizio-viz0050.bin"));
    QCOMPARE(rig.edit("edtSaveEDID")->text(), dir.filePath(written));
    // The save box shows the name actually written, with the cursor at its end.
    QCOMPARE(rig.edit("edtSaveEDID")->cursorPosition(), dir.filePath(written).size());
}

void TestEdidTab::overwriteQuestion()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("edid.bin");
    const QByteArray old = EdidFixtures::synthetic(0x01);
    writeFile(target, old);
    TTabRig rig;
    rig.open(EdidFixtures::dir() + "/panasonic-meia0a6.bin");
    rig.dialogs.clear();

    rig.dialogs.answerFile(dir.filePath("edid")); // becomes edid.bin, which exists
    // Answering no to the question must leave the existing file as it was.
    rig.dialogs.answerConfirm(false);
    rig.tab.btnSaveEDIDClick();
    QCOMPARE(rig.dialogs.shown().back().kind, TScriptedDialogs::TKind::Confirm);
    QCOMPARE(rig.dialogs.texts().last(), target + " exists, overwrite it?");
    QCOMPARE(readFile(target), old);

    rig.dialogs.answerFile(dir.filePath("edid"));
    rig.dialogs.answerConfirm(true);
    rig.tab.btnSaveEDIDClick();
    QCOMPARE(readFile(target), EdidFixtures::real("panasonic-meia0a6.bin"));

    // A new name is written without a question.
    rig.dialogs.clear();
    rig.dialogs.answerFile(dir.filePath("fresh.bin"));
    rig.tab.btnSaveEDIDClick();
    // A single recorded dialog means no overwrite question was asked.
    QCOMPARE(rig.dialogs.shown().size(), size_t(1));
    QVERIFY(QFile::exists(dir.filePath("fresh.bin")));
}

void TestEdidTab::saveWithEmptyGrid()
{
    TTabRig rig;
    // With nothing in the grid, the save stops before any file dialog.
    rig.tab.btnSaveEDIDClick();
    QCOMPARE(rig.host.panels.value(spNotice), QStringLiteral("EDID Content empty"));
    QVERIFY(rig.dialogs.shown().empty());
}

void TestEdidTab::saveWriteErrorIsReported()
{
    QTemporaryDir dir;
    TTabRig rig;
    rig.open(EdidFixtures::dir() + "/sony-sny02a2.bin");
    // A folder that does not exist makes the write fail, and the error names the full path.
    const QString path = dir.filePath("gone/edid.bin");
    rig.dialogs.answerFile(path);
    rig.tab.btnSaveEDIDClick();
    QCOMPARE(rig.dialogs.shown().back().kind, TScriptedDialogs::TKind::Error);
    QCOMPARE(rig.dialogs.texts().last(), "Unable to write to " + path);
}

void TestEdidTab::cancelledDialogsChangeNothing()
{
    TTabRig rig;
    rig.open(EdidFixtures::dir() + "/sony-sny02a2.bin");
    rig.edit("edtSaveEDID")->clear();
    rig.tab.btnSaveEDIDClick(); // no answer scripted: cancelled
    // Open is cancelled the same way, because nothing is scripted.
    rig.tab.btnOpenEDIDClick();
    QVERIFY(rig.edit("edtSaveEDID")->text().isEmpty());
    // Cancelling open leaves the earlier path and record in place.
    QCOMPARE(rig.edit("edtOpenEDID")->text(), EdidFixtures::dir() + "/sony-sny02a2.bin");
    QCOMPARE(rig.shown(), EdidFixtures::real("sony-sny02a2.bin"));
}

void TestEdidTab::downloadRefusals()
{
    TTabRig rig;
    // Position 10 is User1 Memory.
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(10);
    // No matrix has said that it is on.
    rig.tab.btnDownloadEDIDClick();
    // The power check comes first and is shown as an information dialog, not as a notice.
    QCOMPARE(rig.dialogs.texts(), QStringList{"System is power off, please turn it on first."});
    QCOMPARE(rig.dialogs.shown().back().kind, TScriptedDialogs::TKind::Information);
    QVERIFY(rig.host.panels.value(spNotice).isEmpty());
    QVERIFY(rig.host.texts(spActivity).isEmpty());
}

void TestEdidTab::clearKeepsHeaders()
{
    TTabRig rig;
    rig.open(EdidFixtures::dir() + "/lg-gsm0001.bin");
    QVERIFY(!rig.summary().isEmpty());
    rig.tab.btnClearEDIDContentClick();
    QVERIFY(rig.dataEmpty());
    QVERIFY(rig.summary().isEmpty());
    // Header cells keep their texts: column 11 shows A and row 11 shows A0.
    QCOMPARE(rig.grid()->CellText(11, 0), QStringLiteral("A"));
    QCOMPARE(rig.grid()->CellText(0, 11), QStringLiteral("A0"));
    QByteArray bytes("x");
    // An emptied grid gives false and clears the output array.
    QVERIFY(!rig.tab.CollectEDIDContent(bytes));
    QVERIFY(bytes.isEmpty());
}

void TestEdidTab::settingsLoad()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    // Stored values are list texts, and matching ignores case, as "user2" and "all inputs" show.
    writeFile(path, "[EDID setting]\r\n"
                    "EDID mode=user2\r\n"
                    "In of EDID mode=In2 - [Player]\r\n"
                    "Out of Copy EDID=Out4\r\n"
                    "In of Copy EDID=all inputs\r\n"
                    "Out of Read EDID=Out9\r\n"
                    "In of Download EDID=User1 Memory\r\n"
                    "Save EDID file=/somewhere/a.bin\r\n"
                    "Open EDID file=/somewhere/b.bin\r\n");
    TTabRig rig;
    // The stale text shows that loading empties the save box instead of keeping it.
    rig.edit("edtSaveEDID")->setText("stale");
    // inputs[1] is In2, so the stored "In2 - [Player]" matches only while this tag is set.
    rig.tags.inputs[1] = "Player";
    {
        // The block closes this profile before the second load.
        TProfileFile ini(path);
        rig.tab.LoadSettings(ini);
    }
    QCOMPARE(rig.list("cbEDIDMode")->currentText(), QStringLiteral("User2"));
    QCOMPARE(rig.list("cbSetEDIDModeInput")->currentIndex(), 2);
    QCOMPARE(rig.list("cbCopyEDIDOutput")->currentIndex(), 4);
    QCOMPARE(rig.list("cbCopyEDIDInput")->currentIndex(), 9);
    // Out9 is not in the 8-output list, so that list stays at 0.
    QCOMPARE(rig.list("cbReadEDIDDataOutput")->currentIndex(), 0);
    QCOMPARE(rig.list("cbDownloadEDIDInput")->currentIndex(), 10);
    // Both path boxes end empty even though the file holds paths.
    QVERIFY(rig.edit("edtSaveEDID")->text().isEmpty());
    QVERIFY(rig.edit("edtOpenEDID")->text().isEmpty());

    // The stored selection carries the tag: once the tag changes it no longer matches.
    rig.tags.inputs[1] = "Console";
    TProfileFile ini(path);
    rig.tab.LoadSettings(ini);
    QCOMPARE(rig.list("cbSetEDIDModeInput")->currentIndex(), 0);
}

void TestEdidTab::settingsSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    TTabRig rig;
    rig.tags.outputs[2] = "TV";
    // The lists are refilled so that Out3 carries the new TV tag before it is chosen.
    rig.tab.FillEDIDPortLists();
    rig.list("cbEDIDMode")->setCurrentIndex(6);
    rig.list("cbCopyEDIDOutput")->setCurrentIndex(3);
    rig.list("cbDownloadEDIDInput")->setCurrentIndex(11);
    // Opening a file sets the open path that is saved below.
    rig.dialogs.answerFile(EdidFixtures::dir() + "/dell-del2009.bin");
    rig.tab.btnOpenEDIDClick();
    {
        TProfileFile ini(path);
        rig.tab.SaveSettings(ini);
        // Flush writes the file before a second profile reads it.
        QVERIFY(ini.Flush());
    }
    TProfileFile ini(path);
    const QString s = "EDID setting";
    // Keys are written in this order.
    QCOMPARE(ini.ReadSectionKeys(s),
             (QStringList{"EDID mode", "In of EDID mode", "Out of Copy EDID", "In of Copy EDID",
                          "Out of Read EDID", "In of Download EDID", "Save EDID file",
                          "Open EDID file"}));
    QCOMPARE(ini.ReadString(s, "EDID mode"), QStringLiteral("1080p, HD Audio 7.1"));
    // A list left unchosen is saved as its prompt text.
    QCOMPARE(ini.ReadString(s, "In of EDID mode"), QStringLiteral("Select Input"));
    QCOMPARE(ini.ReadString(s, "Out of Copy EDID"), QStringLiteral("Out3 - [TV]"));
    QCOMPARE(ini.ReadString(s, "In of Download EDID"), QStringLiteral("User2 Memory"));
    // No save was made, so the save path is stored empty.
    QCOMPARE(ini.ReadString(s, "Save EDID file"), QString());
    QCOMPARE(ini.ReadString(s, "Open EDID file"), EdidFixtures::dir() + "/dell-del2009.bin");
}

QTEST_MAIN(TestEdidTab)
#include "tst_edidtab.moc"
