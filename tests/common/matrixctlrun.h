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

// Runs matrixctl to its end, behind `wrapper` when given (e.g. ip netns exec NS). This thread's
// events keep flowing meanwhile, so that a simulator living in the test's own thread can answer.
inline TMatrixctlRun RunMatrixctl(const QStringList &args, int timeoutMs = 60000,
                                  const QStringList &wrapper = {})
{
    constexpr int kPumpMs = 5;
    const QString matrixctl = QStringLiteral(MX_BINARY_DIR "/cli/matrixctl");
    QProcess p;
    if (wrapper.isEmpty())
        p.start(matrixctl, args);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{matrixctl} + args);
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
