// The tabs beyond the six against the simulator: the crosspoint grid and its take salvo, following
// the matrix (with a click in the middle of a background read), a dropped TCP connection noticed
// on its own, the activity log of a device status refresh, and job files through the window.
#include "formsteps.h"

#include "crosspointtab.h"
#include "lcd99.h"
#include "linkwatch.h"
#include "logtab.h"
#include "matrixfollower.h"
#include "presetspanel.h"
#include "profilefile.h"
#include "routingbutton.h"
#include "routingview.h"
#include "settingtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

namespace {
TLogTab &Log(TFormFixture &f)
{
    return *static_cast<TLogTab *>(f.form->Tab(TForm1::TTab::Log));
}

// Both views show input m on output k.
bool ViewsAgree(TFormFixture &f, int k, int m)
{
    return Crosspoint(f).ShownInput(k) == m &&
           Crosspoint(f).Mark(k, m) == TCrosspointTab::TMark::Routed &&
           View(f).FindOutputLed(k)->Value() == QString::number(m) &&
           View(f).FindInputButton(k, m)->isChecked();
}
} // namespace

class TestForm1Extras : public QObject {
    Q_OBJECT
private slots:
    void newTabsFollowTheSixUnderTheGuard();
    void crosspointClickRoutesAndBothViewsAgree();
    void crosspointFailureGoesBack();
    void takeSendsInOrderAndStopsAtTheFailure();
    void storeAsPresetTakesTheCurrentRouting();
    void followingShowsFrontPanelChanges();
    void clickDuringABackgroundReadIsNotRefused();
    void droppedConnectionShowsAtOnceAndReconnects();
    void logNamesEveryFrameOfAStatusRefreshAndSaves();
};

void TestForm1Extras::newTabsFollowTheSixUnderTheGuard()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    QTabWidget &tabs = f.form->Tabs();
    QCOMPARE(tabs.count(), 8);
    QCOMPARE(tabs.tabText(6), QStringLiteral("Crosspoint"));
    QCOMPARE(tabs.tabText(7), QStringLiteral("Log"));
    // The options are off and the file has no section of theirs until the operator sets one.
    QVERIFY(!Crosspoint(f).cbFollowMatrix->isChecked());
    QVERIFY(!f.readSettings().contains(QStringLiteral("[Following]")));

    PowerUp(f);
    // While a command runs with the matrix on, the new tabs are guarded like the others.
    f.form->Flags().CommandIdle = false;
    tabs.setCurrentIndex(6);
    QCOMPARE(tabs.currentIndex(), 0);
    f.form->Flags().CommandIdle = true;
    tabs.setCurrentIndex(6);
    QCOMPARE(tabs.currentIndex(), 6);
}

void TestForm1Extras::crosspointClickRoutesAndBothViewsAgree()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Tabs().setCurrentWidget(&Crosspoint(f)); // reads the routes
    f.sim->clearReceived();

    ClickCell(f, 5, 3);

    QCOMPARE(f.sim->receivedFrames().size(), 1);
    QCOMPARE(f.sim->receivedFrames().first().toHex(' ').toUpper(),
             QByteArray("A5 5B 02 03 03 00 05 00 00 00 00 00 F3"));
    QVERIFY(ViewsAgree(f, 5, 3));
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));

    // And the other way: the routing view's click shows on the grid.
    f.form->Tabs().setCurrentWidget(f.form->Tab(TForm1::TTab::Setting));
    QTest::mouseClick(View(f).FindInputButton(2, 7), Qt::LeftButton);
    QVERIFY(ViewsAgree(f, 2, 7));
}

void TestForm1Extras::crosspointFailureGoesBack()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Tabs().setCurrentWidget(&Crosspoint(f));
    ClickCell(f, 4, 2);
    QVERIFY(f.sim->addFault(QStringLiteral("02:03=status:FF")));

    ClickCell(f, 4, 6);

    QVERIFY(ViewsAgree(f, 4, 2));
    QVERIFY(f.form->Flags().RouteFailed);
    QCOMPARE(f.panel(spActivity), QStringLiteral("Send data failed!"));
}

void TestForm1Extras::takeSendsInOrderAndStopsAtTheFailure()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    TCrosspointTab &tab = ShowTakeMode(f);
    f.sim->clearReceived();

    for (const auto &[k, m] : {std::pair{1, 4}, {6, 2}, {3, 8}, {8, 5}})
        ClickCell(f, k, m);
    QCOMPARE(f.sim->receivedFrames().size(), 0);
    QCOMPARE(tab.Mark(6, 2), TCrosspointTab::TMark::Pending);
    QCOMPARE(tab.Pending().size(), size_t(4));

    // The third routing command of the salvo is refused for all its attempts.
    QVERIFY(f.sim->addFault(QStringLiteral("02:03@3-7=status:FF")));
    QTest::mouseClick(tab.btnTake, Qt::LeftButton);

    QCOMPARE(Routes(f), QStringList({"4>1", "2>6", "8>3", "8>3", "8>3", "8>3", "8>3"}));
    QVERIFY(ViewsAgree(f, 1, 4));
    QVERIFY(ViewsAgree(f, 6, 2));
    QCOMPARE(tab.Mark(3, 8), TCrosspointTab::TMark::Failed);
    QCOMPARE(tab.Mark(8, 5), TCrosspointTab::TMark::Pending);
    QCOMPARE(View(f).FindOutputLed(8)->Value(), QStringLiteral("8"));

    QTest::mouseClick(tab.btnClear, Qt::LeftButton);
    QVERIFY(tab.Pending().empty());
    QCOMPARE(tab.Mark(3, 8), TCrosspointTab::TMark::None);
    QCOMPARE(tab.Mark(8, 5), TCrosspointTab::TMark::None);
}

void TestForm1Extras::storeAsPresetTakesTheCurrentRouting()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    for (int k = 1; k <= 8; ++k)
        f.sim->setRoute(k, 9 - k);
    TCrosspointTab &tab = Crosspoint(f);
    f.form->Tabs().setCurrentWidget(&tab);
    tab.cbPresetTarget->setCurrentIndex(2);

    // Nothing is known yet (the power state neither, so showing the tab read nothing).
    QTest::mouseClick(tab.btnStorePreset, Qt::LeftButton);
    TPresetsPanel &presets =
        *static_cast<TSettingTab *>(f.form->Tab(TForm1::TTab::Setting))->Presets();
    QCOMPARE(presets.PresetEntries(2).join(','), QStringLiteral("1,2,3,4,5,6,7,8"));

    PowerUp(f);
    f.form->Tabs().setCurrentIndex(int(TForm1::TTab::General));
    f.form->Tabs().setCurrentWidget(&tab); // reads the routing
    f.dialogs.clear();
    QTest::mouseClick(tab.btnStorePreset, Qt::LeftButton);
    QCOMPARE(presets.PresetEntries(2).join(','), QStringLiteral("8,7,6,5,4,3,2,1"));
    QCOMPARE(presets.PresetName(2), QStringLiteral("Setting3"));
    // A preset as it came is replaced without a question.
    QVERIFY(f.dialogs.shown().size() == 1 &&
            f.dialogs.shown().front().kind == TScriptedDialogs::TKind::Information);

    // In the settings file at once, as every preset change is: a crash would not lose it.
    const TProfileFile file(f.settingsPath());
    QCOMPARE(file.ReadString("Pre-Setting value", "value3"), QStringLiteral("8,7,6,5,4,3,2,1"));
}

void TestForm1Extras::followingShowsFrontPanelChanges()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Follower().setInterval(50ms);
    Crosspoint(f).cbFollowMatrix->setChecked(true);
    QVERIFY(f.readSettings().contains(QStringLiteral("[Following]\nFollow matrix=1")));

    f.sim->setRoute(6, 3); // at the front panel
    QTRY_VERIFY_WITH_TIMEOUT(ViewsAgree(f, 6, 3), 5000);
    // Background reads write no status texts.
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));

    f.sim->setPower(false);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->PowerOn(), 5000);
}

void TestForm1Extras::clickDuringABackgroundReadIsNotRefused()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    TMatrixFollower &follower = f.form->Follower();
    follower.setInterval(1h); // rounds only when asked
    Crosspoint(f).cbFollowMatrix->setChecked(true);
    f.form->Tabs().setCurrentWidget(&Crosspoint(f));
    // Every background read waits 150 ms for its answer; the operator clicks in that time.
    QVERIFY(f.sim->addFault(QStringLiteral("02:01=delay:150")));
    QVERIFY(f.sim->addFault(QStringLiteral("10:01=delay:150")));

    for (int round = 0; round < 3; ++round) {
        QVERIFY(follower.StartRound());
        const int input = round + 2;
        QTimer::singleShot(60, &Crosspoint(f), [&f, input] { ClickCell(f, 7, input); });
        QSignalSpy done(&follower, &TMatrixFollower::roundDone);
        // The click waits behind the read on the wire, runs, and the round then goes on.
        QVERIFY(done.wait(5000));
        QVERIFY(ViewsAgree(f, 7, input));
        QVERIFY(f.panel(spNotice) != QStringLiteral("In processing, command ignored"));
        QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));
    }
    QCOMPARE(Routes(f), QStringList({"2>7", "3>7", "4>7"}));
}

void TestForm1Extras::droppedConnectionShowsAtOnceAndReconnects()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    QVERIFY(f.form->COMControl().Connected());
    QVERIFY(f.panel(spConnection).endsWith(QStringLiteral(": Connected")));
    f.form->LinkWatch().setFirstRetry(100ms);
    Crosspoint(f).cbReconnect->setChecked(true);

    f.sim->dropConnections();

    QTRY_COMPARE_WITH_TIMEOUT(f.panel(spConnection), QStringLiteral("Disconnect"), 3000);
    QCOMPARE(f.form->General().btnConnect->text(), QStringLiteral("&Connect"));
    QVERIFY(f.form->General().imgClose->isVisible());
    QCOMPARE(f.panel(spActivity), QStringLiteral("TCP control failed!"));
    QCOMPARE(f.sim->receivedFrames().size(), 0); // nobody had to click

    // With the option on, the link comes back by itself.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->COMControl().Connected(), 5000);
    QVERIFY(f.panel(spConnection).endsWith(QStringLiteral(": Connected")));
    QVERIFY(!f.form->LinkWatch().Reconnecting());
}

void TestForm1Extras::logNamesEveryFrameOfAStatusRefreshAndSaves()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->setOutputConnection(2, 0x00);
    f.form->General().btnGetDevStatus->click();
    const QStringList lines = Log(f).Log().Lines();
    // The link coming up on demand, then 24 commands (power, three device queries, sixteen
    // connections, four switches), each sent and answered.
    QCOMPARE(lines.size(), 49);
    QCOMPARE(Log(f).List()->count(), 49);
    QVERIFY(lines[0].contains(
        QStringLiteral("link     Link up: TCP connection to 127.0.0.1:%1").arg(f.sim->tcpPort())));
    QVERIFY(lines[1].contains(QStringLiteral("send     Query power  [A5 5B 10 01 FE 00")));
    QVERIFY(lines[2].contains(QStringLiteral("receive  Reply: power on")));
    QVERIFY(lines.filter(QStringLiteral("Reply: output 2 connected")).size() == 1);
    QVERIFY(lines.filter(QStringLiteral("Query input 8 connection")).size() == 1);

    Log(f).Filter()->setText(QStringLiteral("output2"));
    QCOMPARE(Log(f).List()->count(), 2);

    const QString path = f.dir.filePath(QStringLiteral("support.txt"));
    f.dialogs.answerFile(path);
    f.form->Tabs().setCurrentWidget(&Log(f));
    QTest::mouseClick(Log(f).findChild<QPushButton *>(QStringLiteral("btnLogSave")),
                      Qt::LeftButton);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QStringList savedLines =
        QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(savedLines, lines.filter(QStringLiteral("output 2"), Qt::CaseInsensitive));
}

QTEST_MAIN(TestForm1Extras)
#include "tst_form1extras.moc"
