// What the matrix-web benchmarks share: the simulator with matrix-web in front of it, and a raw
// client routing straight to the simulator as the figure to compare with.
#pragma once

#include "commands.h"
#include "rawclient.h"
#include "webfixture.h"

#include <QTemporaryDir>
#include <cstdio>

namespace WebBench {

// The simulator in its own thread and matrix-web started against it, ready once the service has
// read the whole matrix.
class TService {
public:
    // False (and the reason on stderr) when either did not start.
    bool Start(const QStringList &arguments = {})
    {
        if (!FSim.start())
            return false;
        if (!FWeb.Start(QStringList{QStringLiteral("--tcp"),
                                    QStringLiteral("127.0.0.1:%1").arg(simPort),
                                    QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:%1").arg(webPort)} +
                        arguments)) {
            std::fprintf(stderr, "matrix-web did not start: %s\n", FWeb.Errors().constData());
            return false;
        }
        WebTest::THttpClient probe(QHostAddress(QHostAddress::LocalHost), webPort);
        while (!WebTest::Settled((status = probe.Request("GET", "/api/v1/status")).json()))
            QThread::msleep(50);
        return true;
    }
    mxsim::Simulator &sim() { return *FSim.sim(); }

    const quint16 simPort = WebTest::FreePort();
    const quint16 webPort = WebTest::FreePort();
    WebTest::THttpAnswer status; // the first settled answer of GET /api/v1/status

private:
    mxsim::SimulatorThread FSim{WebTest::SimAt(simPort)};
    WebTest::TWebProcess FWeb;
};

// matrix-sim as a process of its own, as a matrix is a device of its own: nothing it does
// shares a process with the clients. What it receives goes to a log read back by RouteFrames.
class TSimProcess {
public:
    bool Start(const QStringList &arguments)
    {
        FProcess.start(QStringLiteral(MX_BINARY_DIR "/sim/matrix-sim"),
                       QStringList{QStringLiteral("--tcp"),
                                   QStringLiteral("127.0.0.1:%1").arg(port),
                                   QStringLiteral("--log"), FLog.fileName()} +
                           arguments);
        QByteArray out;
        while (!out.contains("ready") && FProcess.waitForReadyRead(5000))
            out += FProcess.readAllStandardOutput();
        if (!out.contains("ready"))
            std::fprintf(stderr, "matrix-sim did not start: %s\n",
                         FProcess.readAllStandardError().constData());
        return out.contains("ready");
    }
    ~TSimProcess()
    {
        FProcess.terminate();
        FProcess.waitForFinished(3000);
    }
    // The frames received since the last call, in order.
    QList<QByteArray> TakeFrames()
    {
        QList<QByteArray> frames;
        if (!FLog.isOpen() && !FLog.open(QIODevice::ReadOnly))
            return frames;
        for (const QByteArray &line : FLog.readAll().split('\n'))
            if (const QByteArray frame = QByteArray::fromHex(line.trimmed()); !frame.isEmpty())
                frames << frame;
        return frames;
    }
    static bool IsRoute(const QByteArray &frame)
    {
        return frame.startsWith(QByteArray::fromHex("A55B0203"));
    }

    const quint16 port = WebTest::FreePort();

private:
    QTemporaryDir FFolder;
    QFile FLog{FFolder.filePath(QStringLiteral("received.log"))};
    QProcess FProcess;
};

// Seconds for `count` routes from a raw blocking TCP client to the simulator, each waiting for
// its reply; -1 on a failure.
inline double RawRouteSeconds(quint16 simPort, int count)
{
    QList<TRawClient::TStep> steps;
    for (int i = 0; i < count; ++i)
        steps.append(
            {Cmd::Route((i / kPortCount) % kPortCount + 1, i % kPortCount + 1).toByteArray()});
    TRawClient client;
    return client.Connect(simPort) ? client.Seconds(steps) : -1;
}

} // namespace WebBench
