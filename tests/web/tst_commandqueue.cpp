// The queue in front of the command session, without a service: clients are served in turn, a
// token holder's job goes before every waiting anonymous one, the queue goes on by itself after
// each job, and a job whose wait runs the event loop is never interrupted by the next one.
#include "commandqueue.h"

#include <QTest>
#include <QTimer>

namespace {
constexpr int kCapacity = 4;
constexpr int kWaitMs = 5; // a job's wait, as the session's waits run the event loop
} // namespace

class tst_CommandQueue : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FOrder.clear();
        FMaxDepth = 0;
    }
    void clientsTakeTurnsAndTokenHoldersGoFirst();
    void eachClientIsBoundedOnItsOwn();
    void idleStepsYieldToWaitingJobs();
    void overdueWorkRunsBetweenJobs();

private:
    // A job that notes its name and, for a while, runs the event loop as a command would.
    TCommandQueue::TJob Job(const QString &name, std::function<void()> during = {})
    {
        return [this, name, during] {
            FOrder << name;
            ++FDepth;
            FMaxDepth = std::max(FMaxDepth, FDepth);
            if (during)
                during();
            QTest::qWait(kWaitMs);
            --FDepth;
        };
    }

    QStringList FOrder;
    int FDepth = 0;
    int FMaxDepth = 0;
};

void tst_CommandQueue::clientsTakeTurnsAndTokenHoldersGoFirst()
{
    TCommandQueue queue(kCapacity);
    // Three anonymous clients fill their lines; while the first job runs, a token holder asks.
    for (const QString &client : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        for (int n = 1; n <= kCapacity; ++n) {
            const QString name = client + QString::number(n);
            const auto during = [&, name] {
                if (name == QLatin1String("a1"))
                    QVERIFY(queue.Enqueue(QStringLiteral("t"), true, Job(QStringLiteral("t1"))));
            };
            QVERIFY(queue.Enqueue(client, false, Job(name, during)));
        }
    // Nothing but the queue itself starts the jobs after the first: each one's end pumps again.
    QTRY_COMPARE(FOrder.size(), 3 * kCapacity + 1);
    QCOMPARE(FOrder.join(QLatin1Char(' ')),
             QStringLiteral("a1 t1 b1 c1 a2 b2 c2 a3 b3 c3 a4 b4 c4"));
    QCOMPARE(FMaxDepth, 1);
    QCOMPARE(queue.Waiting(), 0);
    QVERIFY(!queue.Running());
}

void tst_CommandQueue::eachClientIsBoundedOnItsOwn()
{
    TCommandQueue queue(kCapacity);
    for (int n = 0; n < kCapacity; ++n)
        QVERIFY(queue.Enqueue(QStringLiteral("busy"), false, Job(QStringLiteral("busy"))));
    QVERIFY(!queue.Enqueue(QStringLiteral("busy"), false, Job(QStringLiteral("refused"))));
    // A token holder at the same address has its own line, and so has everyone else.
    QVERIFY(queue.Enqueue(QStringLiteral("busy"), true, Job(QStringLiteral("token"))));
    QVERIFY(queue.Enqueue(QStringLiteral("other"), false, Job(QStringLiteral("other"))));
    QCOMPARE(queue.Waiting(), kCapacity + 2);
    QTRY_COMPARE(queue.Waiting(), 0);
    QVERIFY(!FOrder.contains(QStringLiteral("refused")));
    QCOMPARE(FOrder.first(), QStringLiteral("token"));
}

void tst_CommandQueue::idleStepsYieldToWaitingJobs()
{
    TCommandQueue queue(kCapacity);
    constexpr int kSteps = 3;
    int steps = 0;
    queue.setIdleStep([&] {
        FOrder << QStringLiteral("step");
        // The first step finds a command waiting when it returns.
        if (++steps == 1)
            queue.Enqueue(QStringLiteral("a"), false, Job(QStringLiteral("a1")));
        return steps < kSteps;
    });
    queue.Kick();
    QTRY_COMPARE(steps, kSteps);
    QCOMPARE(FOrder.join(QLatin1Char(' ')), QStringLiteral("step a1 step step"));
    // Done: no step runs again until there is new work.
    QTest::qWait(kWaitMs * 4);
    QCOMPARE(steps, kSteps);
}

void tst_CommandQueue::overdueWorkRunsBetweenJobs()
{
    TCommandQueue queue(kCapacity);
    int overdue = 1; // the yield query says yes once
    queue.setYieldQuery([&] { return overdue-- > 0; });
    // Each job, as it ends, leaves work for the event loop, which notes whether it runs between
    // two jobs or inside the next one's wait.
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("a%1").arg(n);
        QVERIFY(queue.Enqueue(QStringLiteral("a"), false, [&, name] {
            FOrder << name;
            QTest::qWait(kWaitMs);
            QTimer::singleShot(0, &queue, [&] {
                FOrder << (queue.Running() ? QStringLiteral("inside") : QStringLiteral("between"));
            });
        }));
    }
    QTRY_COMPARE(FOrder.size(), 6);
    QCOMPARE(FOrder.join(QLatin1Char(' ')), QStringLiteral("a1 between a2 a3 inside between"));
}

QTEST_GUILESS_MAIN(tst_CommandQueue)
#include "tst_commandqueue.moc"
