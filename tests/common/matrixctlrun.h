// matrixctl as scripts use it: a separate process, judged by its exit status and its output.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

struct TMatrixctlRun {
    int code = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs matrixctl to its end. This thread's events keep flowing meanwhile, so that a simulator
// living in the test's own thread can answer it.
inline TMatrixctlRun RunMatrixctl(const QStringList &args, int timeoutMs = 60000)
{
    constexpr int kPumpMs = 5;
    QProcess p;
    p.start(QStringLiteral(MX_BINARY_DIR "/cli/matrixctl"), args);
    if (!p.waitForStarted())
        return {-1, {}, QStringLiteral("did not start")};
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(kPumpMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
