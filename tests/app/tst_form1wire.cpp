// Two things wanting the link at once, in the real window against the simulator with slow
// answers: Clear during a Take, Device status clicked while the matrix is followed, a route
// clicked during a slow poll, a matrix that stops answering, a job import with a live link; and,
// with every option at its default, the window as it always was (a closed connection is not
// shown until the next command; a refused EDID check leaves the General tab alone).
#include "formsteps.h"

#include "crosspointtab.h"
#include "lcd99.h"
#include "linkwatch.h"
#include "matrixfollower.h"
#include "routingbutton.h"
#include "routingview.h"
#include "settingtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

namespace {
QString InfoLabel(TFormFixture &f, int port, bool output)
{
    return f.form->General()
        .FindInfoLabel((output ? kOutputInfoBase : kInputInfoBase) + port)
        ->text();
}

// Follows the matrix in quick rounds.
void Follow(TFormFixture &f)
{
    f.form->Follower().setInterval(30ms);
    Crosspoint(f).cbFollowMatrix->setChecked(true);
}
} // namespace

class TestForm1Wire : public QObject {
    Q_OBJECT
private slots:
    void clearDuringATakeStopsAfterTheRouteInFlight();
    void deviceStatusDuringBackgroundReads();
    void routeClickedDuringASlowPollIsSentOnce();
    void hungMatrixIsShownAndRecovers();
    void jobImportKeepsTheLiveConnection();
    void closedConnectionWaitsForTheNextCommandByDefault();
    void refusedEdidCheckLeavesTheGeneralTabAlone();
};

void TestForm1Wire::clearDuringATakeStopsAfterTheRouteInFlight()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    TCrosspointTab &tab = ShowTakeMode(f);
    for (const auto &[k, m] : {std::pair{1, 4}, {2, 5}, {3, 6}})
        ClickCell(f, k, m);
    // The second route's answer is three seconds late; Clear comes while it waits.
    QVERIFY(f.sim->addFault(QStringLiteral("02:03@2=delay:3000")));
    bool gridWhileTaking = true;
    QTimer::singleShot(300, &tab, [&] {
        gridWhileTaking = tab.Grid()->isEnabled();
        QTest::mouseClick(tab.btnClear, Qt::LeftButton);
    });
    QTest::mouseClick(tab.btnTake, Qt::LeftButton);

    QCOMPARE(Routes(f), QStringList({"4>1", "5>2"}));
    QTest::qWait(300);
    QCOMPARE(Routes(f), QStringList({"4>1", "5>2"}));
    QVERIFY(!gridWhileTaking);
    QVERIFY(tab.Grid()->isEnabled());
    QVERIFY(tab.Pending().empty());
    QCOMPARE(tab.Mark(3, 6), TCrosspointTab::TMark::None);
    QCOMPARE(View(f).FindOutputLed(2)->Value(), QStringLiteral("5"));
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));
}

void TestForm1Wire::deviceStatusDuringBackgroundReads()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    // Every port tells a different story, so a label one off shows.
    for (int n = 1; n <= kPortCount; ++n) {
        f.sim->setInputConnection(n, n % 2 ? 0x00 : 0xFF);
        f.sim->setOutputConnection(n, n % 3 ? 0xFF : 0x00);
        f.sim->setRoute(n, kPortCount + 1 - n);
    }
    QVERIFY(f.sim->addFault(QStringLiteral("any=delay:150")));
    Follow(f);
    TCOMControl &link = f.form->COMControl();
    int retries = 0;
    QObject::connect(&link, &TCOMControl::exchanged, &link, [&](const TLinkExchange &e) {
        if (e.direction == TLinkExchange::TDirection::Sent && e.attempt > 1)
            ++retries;
    });
    int clicks = 0;
    QTimer clicker;
    // Device status, clicked five times, each while a background read waits for its answer.
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&] {
        if (clicks < 5 && f.form->Session().BackgroundReadPending() &&
            f.form->Flags().CommandIdle) {
            ++clicks;
            f.form->General().btnGetDevStatus->click();
        }
    });
    clicker.start(5);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 5, 60000);
    clicker.stop();
    // One whole round more, so that every route has been read.
    QSignalSpy round(&f.form->Follower(), &TMatrixFollower::roundDone);
    QVERIFY(round.wait(10000));
    Crosspoint(f).cbFollowMatrix->setChecked(false);
    QTest::qWait(400);

    // Nothing was sent again: every frame went out on its first attempt.
    QCOMPARE(retries, 0);
    const QList<QByteArray> frames = f.sim->receivedFrames();
    // Each refresh sent its 24 frames once, whatever the reads around them.
    qsizetype refreshFrames = 0;
    for (const QByteArray &frame : frames)
        refreshFrames += uint8_t(frame[2]) == 0x01 ? 1 : 0;
    QCOMPARE(refreshFrames, 5 * (3 + 2 * kPortCount + 3)); // all but IR (04) and power (10)
    for (int n = 1; n <= kPortCount; ++n) {
        QCOMPARE(InfoLabel(f, n, false),
                 QStringLiteral("Input%1: %2").arg(n).arg(n % 2 ? "Connected" : "Not connected"));
        QCOMPARE(InfoLabel(f, n, true),
                 QStringLiteral("Output%1: %2").arg(n).arg(n % 3 ? "Not connected" : "Connected"));
        QCOMPARE(View(f).FindOutputLed(n)->Value(), QString::number(kPortCount + 1 - n));
    }
}

void TestForm1Wire::routeClickedDuringASlowPollIsSentOnce()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Tabs().setCurrentIndex(int(TForm1::TTab::Setting));
    f.sim->clearReceived();
    // The poll's answers come after its own wait has ended.
    QVERIFY(f.sim->addFault(QStringLiteral("02:01=delay:450")));
    QVERIFY(f.sim->addFault(QStringLiteral("10:01=delay:450")));
    Follow(f);
    bool clicked = false;
    QTimer clicker;
    // The click comes while a background read waits for its answer.
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&] {
        if (!clicked && f.form->Session().BackgroundReadPending()) {
            clicked = true;
            QTest::mouseClick(View(f).FindInputButton(5, 2), Qt::LeftButton);
        }
    });
    clicker.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 5000);
    clicker.stop();
    Crosspoint(f).cbFollowMatrix->setChecked(false);
    QTest::qWait(600);
    QCOMPARE(Routes(f), QStringList{"2>5"});
    QCOMPARE(f.sim->state().routes[4], uint8_t(2));
    QCOMPARE(View(f).FindOutputLed(5)->Value(), QStringLiteral("2"));
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));
}

void TestForm1Wire::hungMatrixIsShownAndRecovers()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    f.form->Follower().setStepTimeout(50ms);
    // The matrix stops answering; its connection stays open.
    QVERIFY(f.sim->addFault(QStringLiteral("any=drop")));
    Follow(f);
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(spActivity), AppText::NotAnswering, 5000);
    QVERIFY(f.form->COMControl().Connected());
    f.sim->clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(spActivity), AppText::AnsweringAgain, 5000);

    // With the link watch, a hung matrix is a lost link: closed, then tried again.
    f.form->LinkWatch().setFirstRetry(100ms);
    Crosspoint(f).cbReconnect->setChecked(true);
    QSignalSpy link(&f.form->Session(), &TCommandSession::linkChanged);
    QVERIFY(f.sim->addFault(QStringLiteral("any=drop")));
    QTRY_VERIFY_WITH_TIMEOUT(link.contains(QVariantList{false}), 5000);
    f.sim->clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(spActivity), AppText::AnsweringAgain, 5000);
    QVERIFY(f.form->COMControl().Connected());
    QVERIFY(!f.form->LinkWatch().Reconnecting());
}

void TestForm1Wire::jobImportKeepsTheLiveConnection()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    QTRY_COMPARE(f.sim->tcpConnectionCount(), 1);
    const QString job = f.dir.filePath(QStringLiteral("job.json"));
    f.dialogs.answerFile(job);
    f.form->btnJobExportClick();
    // A tag changes; the matrix named stays the same.
    QString settings = f.readSettings();
    f.writeSettings(settings + QStringLiteral("[Extra]\nx=1\n"));
    f.dialogs.answerFile(job);
    f.dialogs.answerConfirm(true);
    f.form->btnJobImportClick();
    QVERIFY(f.form->COMControl().Connected());
    QCOMPARE(f.sim->tcpConnectionCount(), 1);
    QVERIFY(f.panel(spConnection).endsWith(QStringLiteral(": Connected")));
}

void TestForm1Wire::closedConnectionWaitsForTheNextCommandByDefault()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    PowerUp(f);
    const QString shown = f.panel(spConnection);
    QVERIFY(shown.endsWith(QStringLiteral(": Connected")));
    f.sim->dropConnections();
    QTRY_VERIFY(!f.form->COMControl().Connected());
    QTest::qWait(200);
    // As it always was: nothing shows until the next command finds the link closed.
    QCOMPARE(f.panel(spConnection), shown);
    QCOMPARE(f.panel(spActivity), QStringLiteral("Done"));
    f.form->General().btnGetDevStatus->click();
    QVERIFY(f.form->COMControl().Connected());
}

void TestForm1Wire::refusedEdidCheckLeavesTheGeneralTabAlone()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->setOutputConnection(3, 0x00);
    PowerUp(f);
    QCOMPARE(InfoLabel(f, 3, true), QStringLiteral("Output3: Connected"));
    f.form->Tabs().setCurrentIndex(int(TForm1::TTab::EDIDCtrl));
    QWidget *edid = f.form->Tab(TForm1::TTab::EDIDCtrl);
    edid->findChild<QComboBox *>(QStringLiteral("cbReadEDIDDataOutput"))->setCurrentIndex(3);
    // The check of output 3 fails: the matrix refuses it every time.
    QVERIFY(f.sim->addFault(QStringLiteral("01:05=status:FF")));
    edid->findChild<QPushButton *>(QStringLiteral("btnReadEDIDData"))->click();
    QCOMPARE(f.commands().count(QStringLiteral("01:05")), kAttempts);
    QCOMPARE(InfoLabel(f, 3, true), QStringLiteral("Output3: Connected"));
}

QTEST_MAIN(TestForm1Wire)
#include "tst_form1wire.moc"
