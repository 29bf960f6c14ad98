// The procedures every client runs the same way, against the simulator: the salvo (Take), the
// preset apply, the routing read, the poll round that follows the matrix, and reconnecting with
// back-off. The window, matrixctl and matrix-web call exactly these.
#include "matrixfollower.h"
#include "presetapply.h"
#include "reconnect.h"
#include "routingread.h"
#include "salvo.h"
#include "sessiontexts.h"
#include "simsession.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace std::chrono_literals;
using O = TCommandSession::TOutcome;

Q_DECLARE_METATYPE(TPresetApply::TStop)

class TestProcedures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void salvoSendsEachRouteOnceAndHolds();
    void cancelStopsAfterTheRouteInFlight();
    void salvoStopsAtTheFirstFailure();
    void presetPlan_data();
    void presetPlan();
    void presetApplyRoutesUpToTheStop();
    void routingReadStopsAtTheFirstFailure();
    void followerReadsTheMatrix();
    void followerGivesWayToQuickCommands_data();
    void followerGivesWayToQuickCommands();
    void hungMatrixIsNotAnsweringUntilItAnswers();
    void reconnectBacksOffAndComesBack();

private:
    QList<QByteArray> frames() const { return FRig.sim->receivedFrames(); }

    TSimSessionRig FRig;
    QStringList FNotices;
};

void TestProcedures::init()
{
    QString error;
    QVERIFY2(FRig.Start(&error), qPrintable(error));
    FNotices.clear();
    connect(FRig.session.get(), &TCommandSession::statusText, this,
            [this](int panel, const QString &text, bool) {
                if (panel == spNotice && !text.isEmpty())
                    FNotices << text;
            });
    QVERIFY(FRig.session->QueryPower());
    FRig.sim->clearReceived();
}

void TestProcedures::cleanup()
{
    FRig.Stop();
}

void TestProcedures::salvoSendsEachRouteOnceAndHolds()
{
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=delay:100")));
    TSalvo salvo(*FRig.session);
    QSignalSpy done(&salvo, &TSalvo::routeDone);
    O foreign = O::Ok;
    // A click handled while the first route waits is refused; it never slips in between.
    QTimer::singleShot(30, this, [&] { foreign = FRig.session->Route(8, 8); });
    const TSalvo::TResult result = salvo.Run({{1, 4}, {2, 5}, {3, 6}});
    QVERIFY(result.Ok());
    QCOMPARE(result.steps, QList<TSalvo::TStep>(3, TSalvo::TStep::Sent));
    QCOMPARE(foreign, O::Busy);
    QCOMPARE(FNotices, QStringList{SessionText::CommandIgnored});
    QCOMPARE(done.size(), 3);
    QCOMPARE(frames().size(), 3);
    QCOMPARE(FRig.sim->state().routes[0], uint8_t(4));
    QCOMPARE(FRig.sim->state().routes[2], uint8_t(6));
    QVERIFY(FRig.flags.CommandIdle);
}

void TestProcedures::cancelStopsAfterTheRouteInFlight()
{
    // The second route's answer is slow; Clear comes while it waits.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@2=delay:200")));
    TSalvo salvo(*FRig.session);
    QTimer::singleShot(60, this, [&] { salvo.Cancel(); });
    const TSalvo::TResult result = salvo.Run({{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    QVERIFY(result.cancelled);
    QCOMPARE(result.outcome, O::Ok);
    QCOMPARE(result.steps, (QList<TSalvo::TStep>{TSalvo::TStep::Sent, TSalvo::TStep::Sent,
                                                 TSalvo::TStep::Skipped, TSalvo::TStep::Skipped}));
    QTest::qWait(50);
    QCOMPARE(frames().size(), 2);
    QCOMPARE(FRig.sim->state().routes[1], uint8_t(3));
    QVERIFY(!salvo.Running());
    // The next run is not cancelled by the old request.
    QVERIFY(salvo.Run({{5, 5}}).Ok());
}

void TestProcedures::salvoStopsAtTheFirstFailure()
{
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@2-6=status:FF")));
    TSalvo salvo(*FRig.session);
    const TSalvo::TResult result = salvo.Run({{1, 2}, {2, 3}, {3, 4}});
    QCOMPARE(result.outcome, O::Failed);
    QCOMPARE(result.steps, (QList<TSalvo::TStep>{TSalvo::TStep::Sent, TSalvo::TStep::Failed,
                                                 TSalvo::TStep::Skipped}));
    // The failing route had the link's five attempts, the third none.
    QCOMPARE(frames().size(), 1 + kAttempts);
    QVERIFY(FRig.flags.CommandIdle);
}

void TestProcedures::presetPlan_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("routes");
    QTest::addColumn<TPresetApply::TStop>("stop");
    QTest::addColumn<QString>("text");
    using S = TPresetApply::TStop;
    QTest::newRow("all eight") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << 8
                               << S::None << QString();
    QTest::newRow("not a number") << QStringList{"1", "2", "x", "4"} << 2 << S::NotANumber
                                  << "'x' is not a valid integer value";
    QTest::newRow("empty entry") << QStringList{"3", ""} << 1 << S::NotANumber
                                 << "'' is not a valid integer value";
    QTest::newRow("no such input") << QStringList{"1", "9", "3"} << 1 << S::NoInput
                                   << "Pre-Setting stopped at Output2: no input 9";
    QTest::newRow("input 0") << QStringList{"0"} << 0 << S::NoInput
                             << "Pre-Setting stopped at Output1: no input 0";
}

void TestProcedures::presetPlan()
{
    QFETCH(QStringList, entries);
    QFETCH(int, routes);
    QFETCH(TPresetApply::TStop, stop);
    QFETCH(QString, text);
    // Entries past the outputs applied are never read.
    const TPresetApply::TPlan plan =
        TPresetApply::Plan(entries + QStringList(kPortCount, QStringLiteral("x")), kPortCount);
    QCOMPARE(plan.routes.size(), routes);
    QCOMPARE(plan.stop, stop);
    QCOMPARE(plan.stopText, text);
    for (int k = 1; k <= routes; ++k)
        QCOMPARE(plan.routes[k - 1], (TRoute{k, entries[k - 1].toInt()}));
}

void TestProcedures::presetApplyRoutesUpToTheStop()
{
    TSalvo salvo(*FRig.session);
    TPresetApply apply(salvo);
    TPresetApply::TResult result = apply.Run({"8", "7", "6", "5", "4", "3", "2", "1"}, kPortCount);
    QVERIFY(result.Ok());
    for (int k = 1; k <= kPortCount; ++k)
        QCOMPARE(FRig.sim->state().routes[size_t(k - 1)], uint8_t(kPortCount + 1 - k));
    FRig.sim->clearReceived();
    result = apply.Run({"2", "2", "bad", "1"}, kPortCount);
    QCOMPARE(result.stop, TPresetApply::TStop::NotANumber);
    QCOMPARE(frames().size(), 2);
    // A first entry that is wrong sends nothing, even while something else holds the session.
    FRig.sim->clearReceived();
    const TSessionHold other(*FRig.session);
    QTimer::singleShot(0, this, [&] { result = apply.Run({"bad"}, kPortCount); });
    QTest::qWait(20);
    QCOMPARE(result.stop, TPresetApply::TStop::NotANumber);
    QCOMPARE(frames().size(), 0);
}

void TestProcedures::routingReadStopsAtTheFirstFailure()
{
    for (int k = 1; k <= kPortCount; ++k)
        FRig.sim->setRoute(k, k % kPortCount + 1);
    TRoutingRead read = ReadRouting(*FRig.session);
    QVERIFY(read.complete);
    for (int k = 1; k <= kPortCount; ++k) {
        QCOMPARE(read.named[size_t(k - 1)], std::optional<int>(k % kPortCount + 1));
        QCOMPARE(FRig.session->State().routes[size_t(k - 1)], k % kPortCount + 1);
    }
    FRig.sim->clearReceived();
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:01@3-7=drop")));
    read = ReadRouting(*FRig.session);
    QVERIFY(!read.complete);
    QVERIFY(read.named[1]);
    QVERIFY(!read.named[2]);
    QVERIFY(!read.named[3]);
    QCOMPARE(frames().size(), 2 + kAttempts);
}

void TestProcedures::followerReadsTheMatrix()
{
    FRig.sim->setRoute(4, 2);
    TMatrixFollower follower(*FRig.session);
    follower.setInterval(20ms);
    QSignalSpy rounds(&follower, &TMatrixFollower::roundDone);
    follower.setEnabled(true);
    QVERIFY(rounds.wait(2000));
    QCOMPARE(FRig.session->State().routes[3], 2);
    // Power, then the eight routes, each once.
    const QList<QByteArray> sent = frames().mid(0, 1 + kPortCount);
    QCOMPARE(sent[0].mid(2, 2), QByteArray::fromHex("1001"));
    for (int k = 1; k <= kPortCount; ++k)
        QCOMPARE(sent[k].mid(2, 3), QByteArray::fromHex("0201") + char(k));
    // Every second round (as asked) also reads the sixteen connections, inputs first.
    follower.setEnabled(false);
    QTest::qWait(30);
    FRig.sim->setOutputConnection(6, 0x00);
    TMatrixFollower withConnections(*FRig.session);
    withConnections.setInterval(1h); // rounds only when asked
    withConnections.setConnectionsEvery(2);
    QSignalSpy both(&withConnections, &TMatrixFollower::roundDone);
    FRig.sim->clearReceived();
    withConnections.setEnabled(true);
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(withConnections.StartRound());
        QTRY_COMPARE_WITH_TIMEOUT(both.size(), round, 4000);
    }
    const QList<QByteArray> read = frames();
    QCOMPARE(read.size(), 2 * (1 + kPortCount) + 2 * kPortCount);
    QCOMPARE(read[2 * (1 + kPortCount)].mid(2, 3), QByteArray::fromHex("010401"));
    QCOMPARE(read.last().mid(2, 3), QByteArray::fromHex("010508"));
    QCOMPARE(FRig.session->State().outputs[5], TPortState::Connected);
    // No round starts while a procedure holds the session.
    follower.setEnabled(false);
    QTest::qWait(30);
    FRig.sim->clearReceived();
    follower.setEnabled(true);
    {
        const TSessionHold hold(*FRig.session);
        QTest::qWait(100);
        QCOMPARE(frames().size(), 0);
    }
}

void TestProcedures::followerGivesWayToQuickCommands_data()
{
    QTest::addColumn<std::chrono::milliseconds>("turnaround");
    QTest::addColumn<bool>("waitsForTheBound");
    // A client that sends its next route as soon as it has the answer to the last.
    QTest::newRow("back to back") << 10ms << true;
    // One that pauses longer than the gap between its routes is no reason to wait.
    QTest::newRow("pausing") << 2 * TMatrixFollower::kYieldGap << false;
}

void TestProcedures::followerGivesWayToQuickCommands()
{
    QFETCH(std::chrono::milliseconds, turnaround);
    QFETCH(bool, waitsForTheBound);
    constexpr int kBaud = 57600; // the matrix's own pace: a route takes 4.5 ms on the wire
    constexpr std::chrono::milliseconds kInterval{100};
    constexpr qint64 kBoundMs = TMatrixFollower::kYieldRounds * kInterval.count();
    constexpr qint64 kRunMs = kInterval.count() + kBoundMs + 1500;
    FRig.sim->setBaudRate(kBaud);
    TMatrixFollower follower(*FRig.session);
    follower.setInterval(kInterval);
    QSignalSpy rounds(&follower, &TMatrixFollower::roundDone);
    QList<QByteArray> sent;
    qint64 firstRead = -1;
    QElapsedTimer clock;
    clock.start();
    follower.setEnabled(true);
    while (rounds.isEmpty() && clock.elapsed() < kRunMs) {
        const int input = int(sent.size()) % kPortCount + 1;
        const int output = int(sent.size() / kPortCount) % kPortCount + 1;
        QCOMPARE(FRig.session->Route(input, output), O::Ok);
        sent << Cmd::Route(input, output).toByteArray();
        if (firstRead < 0 && frames().size() > sent.size())
            firstRead = clock.elapsed();
        QTest::qWait(int(turnaround.count()));
    }
    follower.setEnabled(false);
    QVERIFY2(!rounds.isEmpty(), "no round came through the client's routes");
    QVERIFY(firstRead >= 0);
    // The round, due after one interval, waited for its bound only while the routes came back
    // to back; either way it came, and the client's routes reached the matrix once each and in
    // order.
    QCOMPARE(firstRead >= kInterval.count() / 2 + kBoundMs, waitsForTheBound);
    QList<QByteArray> routes = frames();
    routes.removeIf([](const QByteArray &frame) { return frame.mid(2, 2) != "\x02\x03"; });
    QCOMPARE(routes, sent);
}

void TestProcedures::hungMatrixIsNotAnsweringUntilItAnswers()
{
    TMatrixFollower follower(*FRig.session);
    follower.setInterval(20ms);
    follower.setStepTimeout(30ms);
    QSignalSpy answering(&follower, &TMatrixFollower::answeringChanged);
    // The matrix stops answering, the connection stays open.
    QVERIFY(FRig.sim->addFault(QStringLiteral("any=drop")));
    follower.setEnabled(true);
    QVERIFY(answering.wait(3000));
    QCOMPARE(answering.first().first().toBool(), false);
    QVERIFY(!follower.Answering());
    // One unanswered read per round, three rounds in a row.
    QCOMPARE(frames().size(), TMatrixFollower::kUnansweredRounds);
    FRig.sim->clearFaults();
    QVERIFY(answering.wait(3000));
    QCOMPARE(answering.last().first().toBool(), true);
    QVERIFY(follower.Answering());
}

void TestProcedures::reconnectBacksOffAndComesBack()
{
    // Nothing listens on the port first.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    FRig.link->Disconnect();
    FRig.link->setDevicePort(deadPort);

    TReconnect reconnect(*FRig.session, {20ms, 80ms});
    QSignalSpy back(&reconnect, &TReconnect::reconnected);
    QList<std::chrono::milliseconds> pauses;
    reconnect.setIdleQuery([&] {
        pauses << reconnect.NextPause();
        return true;
    });
    reconnect.Start();
    QTRY_VERIFY_WITH_TIMEOUT(pauses.size() >= 4, 3000);
    QCOMPARE(pauses.mid(0, 4), (QList<std::chrono::milliseconds>{20ms, 40ms, 80ms, 80ms}));
    QVERIFY(reconnect.Active());

    // No try while a procedure holds the session.
    {
        const TSessionHold hold(*FRig.session);
        const qsizetype before = pauses.size();
        QTest::qWait(200);
        QCOMPARE(pauses.size(), before);
    }
    FRig.link->setDevicePort(FRig.sim->tcpPort());
    QVERIFY(back.wait(3000));
    QVERIFY(FRig.session->Connected());
    QVERIFY(!reconnect.Active());
    QCOMPARE(reconnect.NextPause(), 20ms);
}

QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
