// matrixctl --timeout: how close to the limit a command that gets no answer ends. matrixctl runs
// as a process against a simulator that answers nothing; its run time, less the time a process
// takes to start and end (matrixctl --version, best of several), is set beside the limit. The
// promise is one poll cycle (10 ms) at most past the limit.
#include "simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRuns = 5; // per limit; the median counts
constexpr int kPollCycleMs = 10;
constexpr int kStartRuns = 5;
const QList<int> kLimitsMs{50, 100, 200, 500, 1000, 2000};

double RunMs(const QStringList &args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(MX_BINARY_DIR "/cli/matrixctl"), args);
    p.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mxsim::SimOptions options;
    options.tcpPort = 0;
    options.faults = {QStringLiteral("any=drop")};
    mxsim::SimulatorThread sim(options);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    const QString target = QStringLiteral("127.0.0.1:%1").arg(sim.sim()->tcpPort());

    QList<double> starts;
    for (int i = 0; i < kStartRuns; ++i)
        starts << RunMs({QStringLiteral("--version")});
    const double start = *std::min_element(starts.begin(), starts.end());
    std::printf("process start and end (matrixctl --version, best of %d): %.1f ms\n", kStartRuns,
                start);
    std::printf("%-14s %12s %12s %12s %8s\n", "--timeout", "run (median)", "less start",
                "past limit", "/cycle");
    bool within = true;
    for (int limit : kLimitsMs) {
        QList<double> runs;
        for (int i = 0; i < kRuns; ++i)
            runs << RunMs({QStringLiteral("--timeout"), QString::number(limit),
                           QStringLiteral("--tcp"), target, QStringLiteral("power")});
        const double run = Median(runs);
        const double past = run - start - limit;
        within = within && past <= kPollCycleMs;
        std::printf("%-14d %9.1f ms %9.1f ms %9.1f ms %8.2f\n", limit, run, run - start, past,
                    past / kPollCycleMs);
    }
    std::printf("every limit kept to within one poll cycle (%d ms): %s\n", kPollCycleMs,
                within ? "yes" : "no");
    return 0;
}
