// The crosspoint grid as an operator meets it, in the real window against the simulator: headers
// that name port and tag, the keyboard, routes read on showing and on a new link only when asked
// (frame for frame), a greyed grid while the matrix is off or the link is lost, a failed
// crosspoint's mark going once the output is routed or read again, and the question before
// "Store as preset" replaces a preset the operator keeps.
#include "formsteps.h"

#include "crosspointtab.h"
#include "matrixfollower.h"
#include "porttagtab.h"
#include "presetspanel.h"
#include "settingtab.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

namespace {
TPresetsPanel &Presets(TFormFixture &f)
{
    return *static_cast<TSettingTab *>(f.form->Tab(TForm1::TTab::Setting))->Presets();
}

void ShowGrid(TFormFixture &f)
{
    f.form->Tabs().setCurrentIndex(int(TForm1::TTab::General));
    f.form->Tabs().setCurrentWidget(&Crosspoint(f));
}

} // namespace

class TestCrosspointGrid : public QObject {
    Q_OBJECT
private slots:
    void headersNamePortAndTag();
    void keyboardReachesEveryCellAndTake();
    void routesAreReadOnlyWhenAsked_data();
    void routesAreReadOnlyWhenAsked();
    void greyedWhileOffOrWithoutLink();
    void failedMarkGoesWithTheNextRouteOrRead();
    void storeAsPresetAsksBeforeReplacingAKeptPreset();
};

void TestCrosspointGrid::headersNamePortAndTag()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    const QString longTag = QStringLiteral("Projector at the back of the main hall");
    f.form->PortTags().FindTagEdit(3)->setText(longTag);
    f.form->PortTags().FindTagEdit(45)->setText(longTag);
    f.form->PortTags().FindTagEdit(2)->setText(QStringLiteral("PC"));
    ShowGrid(f);
    QTableWidget *grid = Crosspoint(f).Grid();

    struct TCase {
        QHeaderView *header;
        QTableWidgetItem *item;
        int section;
        QString port;
        QString tag;
    };
    const QList<TCase> cases{
        {grid->horizontalHeader(), grid->horizontalHeaderItem(2), 2, "Input 3", longTag},
        {grid->verticalHeader(), grid->verticalHeaderItem(4), 4, "Output 5", longTag},
        {grid->horizontalHeader(), grid->horizontalHeaderItem(1), 1, "Input 2", "PC"},
        {grid->horizontalHeader(), grid->horizontalHeaderItem(0), 0, "Input 1", ""},
    };
    for (const TCase &c : cases) {
        const QStringList lines = c.item->text().split('\n');
        QCOMPARE(lines.first(), c.port); // the number never gives way to the tag
        const QString full = c.tag.isEmpty() ? c.port : c.port + ": " + c.tag;
        QCOMPARE(c.item->toolTip(), full);
        QCOMPARE(c.item->data(Qt::AccessibleTextRole).toString(), full);
        if (c.tag.isEmpty()) {
            QCOMPARE(lines.size(), 1);
            continue;
        }
        QCOMPARE(lines.size(), 2);
        // Every line fits its section; a long tag ends in "…".
        const int margin = c.header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        const int room = c.header->orientation() == Qt::Horizontal
                             ? c.header->sectionSize(c.section)
                             : c.header->width();
        for (const QString &line : lines)
            QVERIFY2(c.header->fontMetrics().horizontalAdvance(line) <= room - 2 * margin,
                     qPrintable(line));
        QCOMPARE(lines[1].endsWith(QChar(0x2026)), c.tag == longTag);
        QVERIFY(c.tag.startsWith(lines[1].chopped(c.tag == longTag ? 1 : 0)));
    }
    // Both lines of a column header fit its height.
    QVERIFY(grid->horizontalHeader()->height() >=
            2 * grid->horizontalHeader()->fontMetrics().lineSpacing());

    QCOMPARE(Crosspoint(f).findChild<QLabel *>("lblInputs")->text(), QStringLiteral("Inputs"));
    QCOMPARE(Crosspoint(f).findChild<QLabel *>("lblOutputs")->text(), QStringLiteral("Outputs"));
    // One font family and size across the tab.
    const QFont font = Crosspoint(f).font();
    for (QWidget *w : Crosspoint(f).findChildren<QWidget *>()) {
        // The grid's corner button shows no text (the "Outputs" label lies over it).
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->text().isEmpty())
            continue;
        QVERIFY2(w->font().family() == font.family() && w->font().pixelSize() == font.pixelSize(),
                 qPrintable(QString::fromLatin1(w->metaObject()->className()) + " " +
                            w->objectName() + " " + w->font().toString()));
    }
    for (int k = 0; k < 8; ++k)
        for (int m = 0; m < 8; ++m)
            QVERIFY(!grid->item(k, m)->data(Qt::FontRole).isValid());
}

void TestCrosspointGrid::keyboardReachesEveryCellAndTake()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    PowerUp(f);
    ShowGrid(f);
    f.sim->clearReceived();
    TCrosspointTab &tab = Crosspoint(f);
    QTableWidget *grid = tab.Grid();
    grid->setFocus();
    grid->setCurrentCell(0, 0);

    // Down four, right two: output 5, input 3; Space routes it.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(f.sim->receivedFrames().size(), 1);
    QCOMPARE(f.sim->receivedFrames().first().toHex(' ').toUpper(),
             QByteArray("A5 5B 02 03 03 00 05 00 00 00 00 00 F3"));
    QCOMPARE(tab.Mark(5, 3), TCrosspointTab::TMark::Routed);

    // In take mode Enter stages; Tab leaves the grid for the take controls.
    tab.cbTakeMode->setChecked(true);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(tab.Mark(4, 3), TCrosspointTab::TMark::Pending);
    QCOMPARE(f.sim->receivedFrames().size(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tab.cbTakeMode);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tab.btnTake);
    QTest::keyClick(tab.btnTake, Qt::Key_Space);
    QCOMPARE(f.sim->receivedFrames().size(), 2);
    QCOMPARE(f.sim->receivedFrames().last().toHex(' ').toUpper(),
             QByteArray("A5 5B 02 03 03 00 04 00 00 00 00 00 F4"));
    QCOMPARE(tab.Mark(4, 3), TCrosspointTab::TMark::Routed);
    QTest::keyClick(tab.btnTake, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tab.btnClear);
}

void TestCrosspointGrid::routesAreReadOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("following");
    QTest::addColumn<bool>("gridInFront");
    QTest::addColumn<QStringList>("frames");
    const QStringList round{"10:01", "02:01", "02:01", "02:01", "02:01",
                            "02:01", "02:01", "02:01", "02:01"};
    QTest::newRow("every option off") << false << false << QStringList();
    QTest::newRow("grid in front") << false << true << round;
    QTest::newRow("following") << true << false << round;
}

void TestCrosspointGrid::routesAreReadOnlyWhenAsked()
{
    QFETCH(bool, following);
    QFETCH(bool, gridInFront);
    QFETCH(QStringList, frames);
    TFormFixture f;
    QVERIFY(f.startAll());
    f.form->Follower().setInterval(1h); // only the round of the new link
    Crosspoint(f).cbFollowMatrix->setChecked(following);
    if (gridInFront)
        f.form->Tabs().setCurrentWidget(&Crosspoint(f));
    f.sim->setRoute(6, 2);

    f.form->Connection().btnConnectClick();
    QVERIFY(f.form->COMControl().Connected());
    QTest::qWait(300); // long enough for a round that should not come
    QCOMPARE(f.commands(), frames);
    if (!frames.isEmpty())
        QCOMPARE(Crosspoint(f).ShownInput(6), 2);

    // Showing the grid reads the eight routes as the Setting tab does, once the matrix is on.
    PowerUp(f);
    f.sim->clearReceived();
    f.sim->setRoute(6, 4);
    ShowGrid(f);
    QCOMPARE(f.commands(), QStringList(8, QStringLiteral("02:01")));
    QCOMPARE(Crosspoint(f).ShownInput(6), 4);
}

void TestCrosspointGrid::greyedWhileOffOrWithoutLink()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.sim->setRoute(2, 7);
    ShowGrid(f);
    TCrosspointTab &tab = Crosspoint(f);
    auto *reason = tab.findChild<QLabel *>("lblGridState");
    const auto shownMarks = [&tab] {
        int marks = 0;
        for (int k = 0; k < 8; ++k)
            for (int m = 0; m < 8; ++m)
                marks += tab.Grid()->item(k, m)->text().isEmpty() ? 0 : 1;
        return marks;
    };
    QCOMPARE(tab.GridState(), TCrosspointTab::TGridState::Live);
    QCOMPARE(shownMarks(), 8);
    QVERIFY(!reason->isVisible());

    // Switched off at the front panel; a status refresh learns it.
    f.sim->setPower(false);
    f.form->General().btnGetDevStatus->click();
    QCOMPARE(tab.GridState(), TCrosspointTab::TGridState::PoweredOff);
    QCOMPARE(shownMarks(), 0);
    QVERIFY(reason->isVisible());
    QVERIFY(reason->text().contains(QStringLiteral("off")));
    QVERIFY(tab.Grid()->item(1, 6)->background().color() != tab.Grid()->palette().base().color());

    f.sim->setPower(true);
    f.form->General().btnGetDevStatus->click();
    QCOMPARE(tab.GridState(), TCrosspointTab::TGridState::Live);
    QVERIFY(!reason->isVisible());

    // The matrix closes the connection: the routes shown before are not shown as if they held.
    f.sim->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(tab.GridState(), TCrosspointTab::TGridState::LinkLost, 3000);
    QCOMPARE(shownMarks(), 0);
    QVERIFY(reason->isVisible());
    QVERIFY2(reason->text().contains(QStringLiteral("closed by the matrix")),
             qPrintable(reason->text()));
    QCOMPARE(tab.ShownInput(2), 0);

    // Back on the link, with the grid in front: it reads what holds now.
    f.form->Connection().btnConnectClick();
    QTRY_COMPARE_WITH_TIMEOUT(tab.ShownInput(2), 7, 3000);
    QCOMPARE(tab.GridState(), TCrosspointTab::TGridState::Live);
}

void TestCrosspointGrid::failedMarkGoesWithTheNextRouteOrRead()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    ShowGrid(f);
    TCrosspointTab &tab = Crosspoint(f);
    const auto failTake = [&] {
        tab.cbTakeMode->setChecked(true);
        ClickCell(f, 3, 8);
        QVERIFY(f.sim->addFault(QStringLiteral("02:03=status:FF")));
        QTest::mouseClick(tab.btnTake, Qt::LeftButton);
        QCOMPARE(tab.Mark(3, 8), TCrosspointTab::TMark::Failed);
        f.sim->clearFaults();
        tab.cbTakeMode->setChecked(false);
    };

    failTake();
    ClickCell(f, 5, 1); // another output: the mark stays
    QCOMPARE(tab.Mark(3, 8), TCrosspointTab::TMark::Failed);
    ClickCell(f, 3, 2); // this output, routed: the mark goes
    QCOMPARE(tab.Mark(3, 8), TCrosspointTab::TMark::None);
    QCOMPARE(tab.Mark(3, 2), TCrosspointTab::TMark::Routed);

    failTake();
    ShowGrid(f); // reads the routes again: what the matrix says now holds, the mark is gone
    QVERIFY(tab.Mark(3, 8) != TCrosspointTab::TMark::Failed);
    QCOMPARE(tab.ShownInput(3), int(f.sim->state().routes[2]));
    QCOMPARE(tab.Mark(3, tab.ShownInput(3)), TCrosspointTab::TMark::Routed);
}

void TestCrosspointGrid::storeAsPresetAsksBeforeReplacingAKeptPreset()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    TPresetsPanel &presets = Presets(f);
    presets.ChangePreset(1, QStringLiteral("Stage left"), QString("2,2,2,2,2,2,2,2").split(','));
    PowerUp(f);
    for (int k = 1; k <= 8; ++k)
        f.sim->setRoute(k, 9 - k);
    ShowGrid(f);
    TCrosspointTab &tab = Crosspoint(f);
    tab.cbPresetTarget->setCurrentIndex(1);
    f.dialogs.clear();

    f.dialogs.answerConfirm(false);
    QTest::mouseClick(tab.btnStorePreset, Qt::LeftButton);
    QCOMPARE(f.dialogs.shown().size(), size_t(1));
    QCOMPARE(f.dialogs.shown().front().kind, TScriptedDialogs::TKind::Confirm);
    const QString question = f.dialogs.shown().front().text;
    QVERIFY2(question.contains(QStringLiteral("Preset 2 (Stage left)")), qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("2,2,2,2,2,2,2,2")));
    QCOMPARE(presets.PresetEntries(1).join(','), QStringLiteral("2,2,2,2,2,2,2,2"));

    f.dialogs.answerConfirm(true);
    QTest::mouseClick(tab.btnStorePreset, Qt::LeftButton);
    QCOMPARE(presets.PresetEntries(1).join(','), QStringLiteral("8,7,6,5,4,3,2,1"));
    QCOMPARE(presets.PresetName(1), QStringLiteral("Stage left"));

    // Storing the same routing again replaces nothing, so nothing is asked.
    f.dialogs.clear();
    QTest::mouseClick(tab.btnStorePreset, Qt::LeftButton);
    QCOMPARE(f.dialogs.shown().size(), size_t(1));
    QCOMPARE(f.dialogs.shown().front().kind, TScriptedDialogs::TKind::Information);
}

QTEST_MAIN(TestCrosspointGrid)
#include "tst_crosspointgrid.moc"
