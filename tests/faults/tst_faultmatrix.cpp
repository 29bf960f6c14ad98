// Every answer fault the matrix can show, at every step of every exchange, through the window's
// own operations: what the operator is told, how long it takes, whether the program is free for
// the next command, and that nothing half done is ever called done.
#include "faultrig.h"
#include "faultsteps.h"

#include "apptexts.h"
#include "form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TStep)

namespace {
const QString kTimeOut = QStringLiteral("Time out!");
const QString kSendFailed = QStringLiteral("Send data failed!");
const QString kTcpFailed = QStringLiteral("TCP control failed!");

// Every failing exchange gives up after at most five reply waits; the rest of a step (other
// frames, pauses, the reboot grace) is quick with the shortened timings. The slack covers a
// loaded machine, not a sixth wait.
constexpr int kWaitsPerExchange = 5;
constexpr int kReplyWaitMs = 500; // 500 poll cycles of TFaultRig::kPollInterval
constexpr int kSlackMs = 6000;
// Answers this late miss every one of the five waits, even where a loaded machine stretches the
// waits that count poll cycles rather than wall-clock time (the alive check's spinner steps).
constexpr int kPastTimeOutMs = kWaitsPerExchange * kReplyWaitMs + 2500;

enum class TFault { Delay, Split, Trailing, Drop, PastTimeOut, BadSum, WrongEcho, StatusFF, Close };

struct TFaultInfo {
    TFault fault;
    const char *name;
};
const TFaultInfo kFaults[] = {
    {TFault::Delay, "delay"},    {TFault::Split, "split"},      {TFault::Trailing, "trailing"},
    {TFault::Drop, "drop"},      {TFault::PastTimeOut, "late"}, {TFault::BadSum, "badsum"},
    {TFault::WrongEcho, "echo"}, {TFault::StatusFF, "0xFF"},    {TFault::Close, "close"},
};

const TStep kAllSteps[] = {
    TStep::Command,          TStep::CommandSerial,     TStep::EdidReadOpen, TStep::EdidReadBlock,
    TStep::EdidDownloadOpen, TStep::EdidDownloadBlock, TStep::FwOpen,       TStep::FwPrepare,
    TStep::FwBlock,          TStep::FwAlive,           TStep::Module,
};

QString Action(TFault fault, TStep step)
{
    switch (fault) {
    case TFault::Delay:
        return QStringLiteral("delay:150");
    case TFault::Split:
        return QStringLiteral("split:3:30");
    case TFault::Trailing:
        return QStringLiteral("trailing:20");
    case TFault::Drop:
        return QStringLiteral("drop");
    case TFault::PastTimeOut:
        return QStringLiteral("delay:%1").arg(kPastTimeOutMs);
    case TFault::BadSum:
        return QStringLiteral("badsum");
    case TFault::WrongEcho:
        // Management frames echo no command bytes; their echoed part is the header.
        return step == TStep::Module ? QStringLiteral("header") : QStringLiteral("echo");
    case TFault::StatusFF:
        return QStringLiteral("status:FF");
    case TFault::Close:
        return QStringLiteral("close");
    }
    return {};
}

// The link's failure notifications the operator sees for a fault that hits every answer of a step.
QStringList ExpectedFailures(TFault fault, TStep step, TWire wire)
{
    switch (fault) {
    case TFault::Delay:
    case TFault::Split:
    case TFault::Trailing:
        return {};
    case TFault::Drop:
    case TFault::PastTimeOut:
        return {kTimeOut};
    case TFault::Close:
        // A serial line cannot be closed by its peer: the answer just never comes.
        return {wire == TWire::Tcp ? kTcpFailed : kTimeOut};
    case TFault::BadSum:
    case TFault::WrongEcho:
    case TFault::StatusFF:
        // Ten invalid alive answers end in the log's "System reboot failed" alone; management
        // replies are "Send data failed!" only when the last one's checksum was wrong.
        if (step == TStep::FwAlive)
            return {};
        if (step == TStep::Module && fault != TFault::BadSum)
            return {};
        return {kSendFailed};
    }
    return {};
}

bool Succeeds(TFault fault)
{
    return fault == TFault::Delay || fault == TFault::Split || fault == TFault::Trailing;
}
} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFaultAtEveryStep_data();
    void everyFaultAtEveryStep();

private:
    QTemporaryDir FDir;
    TFwPackage FPackage;
};

void TestFaultMatrix::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(FDir.isValid());
    QVERIFY(FPackage.write(FDir.path()));
}

void TestFaultMatrix::everyFaultAtEveryStep_data()
{
    QTest::addColumn<TStep>("step");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("failures");

    for (const TStep step : kAllSteps) {
        const TStepInfo &info = StepInfo(step);
        for (const TFaultInfo &f : kFaults) {
            const QString rule =
                QLatin1String(info.selector) + QLatin1Char('=') + Action(f.fault, step);
            QTest::addRow("%s/%s", info.name, f.name)
                << step << rule << Succeeds(f.fault) << ExpectedFailures(f.fault, step, info.wire);
        }
    }
}

void TestFaultMatrix::everyFaultAtEveryStep()
{
    QFETCH(TStep, step);
    QFETCH(QString, rule);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, failures);

    TFaultRig rig(StepInfo(step).wire);
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY2(rig.sim().addFault(rule, &error), qPrintable(error));

    QElapsedTimer clock;
    clock.start();
    const TStepResult result = RunStep(step, rig, FPackage);
    const qint64 elapsed = clock.elapsed();
    const QString context = QStringLiteral("shown \"%1\", failures [%2], log [%3]")
                                .arg(result.shown, rig.failureTexts.join(QStringLiteral(", ")),
                                     result.log.join(QStringLiteral(" | ")));

    QVERIFY2(elapsed < kWaitsPerExchange * kReplyWaitMs + kSlackMs,
             qPrintable(QStringLiteral("took %1 ms; ").arg(elapsed) + context));
    QVERIFY2(rig.form().Flags().CommandIdle, "the window is left busy");
    // Answer faults are told in the status bar and the log, never by a box the operator must close.
    QVERIFY2(rig.messageBoxes().isEmpty(),
             qPrintable(rig.messageBoxes().join(QStringLiteral(" | "))));
    QVERIFY2(rig.failureTexts == failures, qPrintable(context));
    if (succeeds) {
        QVERIFY2(result.succeeded, qPrintable(context));
        QCOMPARE(result.shown, SuccessText(step));
        QVERIFY2(result.deviceAgrees, "the matrix does not hold what the operation said it did");
    } else {
        QVERIFY2(!result.succeeded, qPrintable(context));
        QVERIFY2(!result.claimsDone, qPrintable(QStringLiteral("presented as done; ") + context));
        const QString conclusion = FailureConclusion(step);
        QCOMPARE(result.shown, conclusion.isEmpty() ? failures.value(0) : conclusion);
        // The operator still sees why, where the link said why.
        if (!failures.isEmpty() && step != TStep::Module)
            QCOMPARE(rig.activity(), failures.first());
        if (step == TStep::FwAlive)
            QVERIFY2(result.log.contains(QStringLiteral("System reboot failed")),
                     qPrintable(context));
        if (IsFirmwareStep(step) && step != TStep::FwAlive)
            QVERIFY2(rig.sim().state().reboots == 0, "a reboot was sent after a failed part");
    }

    rig.sim().clearFaults();
    rig.forgetReports();
    QVERIFY2(rig.nextCommandWorks(), qPrintable(rig.failureTexts.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
