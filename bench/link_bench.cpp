// 1000 routing commands through the link controller against the simulator on loopback, beside
// the same 1000 frames from a raw blocking socket client on the same simulator; once more with
// the activity log listening (every frame and reply put in words and kept).
#include "comcontrol.h"
#include "exchangelog.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {
constexpr int kCommands = 1000;
// Rounds alternate the two clients; the best of each is kept, so a busy moment on a shared
// machine does not decide the figure.
constexpr int kRounds = 3;

qint64 rawClientNs(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCommands; ++i) {
        socket.write(
            Cmd::Route(i % kPortCount + 1, (i / kPortCount) % kPortCount + 1).toByteArray());
        QByteArray reply;
        while (reply.size() < kFrameSize) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000))
                return -1;
            reply += socket.read(kFrameSize - reply.size());
        }
    }
    return clock.nsecsElapsed();
}

qint64 controllerNs(quint16 port, bool logged)
{
    TSharedFlags flags;
    TCOMControl link(flags);
    link.setTracing(false);
    TExchangeLog log;
    if (logged)
        QObject::connect(&link, &TCOMControl::exchanged, &link, [&log](const TLinkExchange &e) {
            log.Add(e, QDateTime::currentMSecsSinceEpoch());
        });
    link.setDeviceIP(QStringLiteral("127.0.0.1"));
    link.setDevicePort(port);
    if (!link.Connect())
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCommands; ++i) {
        TCommandReply reply;
        link.Transact(Cmd::Route(i % kPortCount + 1, (i / kPortCount) % kPortCount + 1), reply);
        if (!reply.Ok)
            return -1;
    }
    return clock.nsecsElapsed();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mxsim::SimOptions options;
    options.tcpPort = 0;
    mxsim::SimulatorThread sim(options);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = sim.sim()->tcpPort();
    qint64 raw = std::numeric_limits<qint64>::max();
    qint64 link = raw;
    qint64 logged = raw;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 r = rawClientNs(port);
        const qint64 l = controllerNs(port, false);
        const qint64 g = controllerNs(port, true);
        if (r <= 0 || l <= 0 || g <= 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        raw = std::min(raw, r);
        link = std::min(link, l);
        logged = std::min(logged, g);
    }
    std::printf("routing commands:     %d over TCP loopback, best of %d rounds\n", kCommands,
                kRounds);
    std::printf("raw blocking client:  %8.1f ms  (%6.1f us per command)\n", double(raw) / 1e6,
                double(raw) / 1e3 / kCommands);
    std::printf("link controller:      %8.1f ms  (%6.1f us per command)\n", double(link) / 1e6,
                double(link) / 1e3 / kCommands);
    std::printf("with the log on:      %8.1f ms  (%6.1f us per command)\n", double(logged) / 1e6,
                double(logged) / 1e3 / kCommands);
    std::printf("ratio controller/raw: %8.2f  (target <= 1.5)\n", double(link) / double(raw));
    std::printf("ratio logged/raw:     %8.2f  (target <= 1.5)\n", double(logged) / double(raw));
    return 0;
}
