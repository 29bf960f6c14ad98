// The program's way to the matrix (the command session over the link controller, over TCP to the
// simulator) beside a raw blocking client sending the same frames to the same simulator. First
// 1000 routes on an unpaced loopback line, where the controller's own cost shows, with the
// exchange log off and on; then the matrix's own pace (57600 baud): routes, the "Device status"
// refresh and a preset apply, each called as the window calls it.
#include "comcontrol.h"
#include "commandsession.h"
#include "cpuwake.h"
#include "exchangelog.h"
#include "pairs.h"
#include "presetapply.h"
#include "presetvalue.h"
#include "rawclient.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
constexpr int kLoopbackRoutes = 1000;
constexpr int kLoopbackPairs = 41;
constexpr double kLoopbackTarget = 1.5;

constexpr int kBaud = 57600;
constexpr int kBitsPerByte = 10; // start, 8 data, stop
constexpr int kPacedPairs = 15;
// Rounds of about a third of a second each.
constexpr int kPacedRoutes = 64;
constexpr int kPacedRefreshes = 3;
constexpr int kPacedPresets = 8;
// On the matrix's line the wire is the cost; the program's work between frames must not show.
constexpr double kPacedTarget = 1.1;

// One item of a round, called as the window calls it; false when it did not succeed.
using TItem = std::function<bool(TCommandSession &, int index)>;

// The window's side of the link: the controller, the command session on it and, when logged,
// the Log tab's memory taking every exchange. The link puts its exchanges into records only
// while something listens, so with the log off it costs what matrixctl and matrix-web pay.
class TController {
public:
    explicit TController(bool logged)
    {
        FLink.setTracing(false);
        if (logged)
            QObject::connect(&FLink, &TCOMControl::exchanged, &FLink,
                             [this](const TLinkExchange &exchange) {
                                 FLog.Add(exchange, QDateTime::currentMSecsSinceEpoch());
                             });
    }
    // Connected, and the matrix known to be on (routes are refused until a reply has said so).
    bool Connect(quint16 port)
    {
        FLink.setDeviceIP(QStringLiteral("127.0.0.1"));
        FLink.setDevicePort(port);
        return FLink.Connect() && FSession.QueryPower() && FSession.PowerOn();
    }
    // Seconds for `items` items one after another; -1 when one failed.
    double Seconds(int items, const TItem &item)
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < items; ++i)
            if (!item(FSession, i))
                return -1;
        return double(clock.nsecsElapsed()) / 1e9;
    }

private:
    TSharedFlags FFlags;
    TCOMControl FLink{FFlags};
    TCommandSession FSession{FLink, FFlags};
    TExchangeLog FLog;
};

// The raw client's script: the frames the controller sent, in order, with the pause the status
// refresh holds after each input connection query.
QList<TRawClient::TStep> Script(const QList<QByteArray> &sent)
{
    const TCommandFrame inputQuery = Cmd::InputConnection(1);
    const TLinkTimings shipped;
    QList<TRawClient::TStep> steps;
    for (const QByteArray &frame : sent) {
        const bool gap = uint8_t(frame[2]) == inputQuery.command() &&
                         uint8_t(frame[3]) == inputQuery.subCommand();
        steps.append({frame, gap ? shipped.inputQueryGap : std::chrono::milliseconds(0)});
    }
    return steps;
}

// The line's own time for a script at kBaud: every frame and its answer, and the pauses.
double WireSeconds(const QList<TRawClient::TStep> &steps)
{
    double seconds = 0;
    for (const TRawClient::TStep &step : steps)
        seconds += 2.0 * kFrameSize * kBitsPerByte / kBaud +
                   std::chrono::duration<double>(step.pause).count();
    return seconds;
}

// `pairs` pairs of rounds of `items` items each: the controller's round, and the raw client
// sending what one round of the controller sent. Prints the line and, paced, the wire's time.
bool Measure(mxsim::Simulator &sim, const char *name, bool logged, int pairs, int items,
             const TItem &item, double target)
{
    const QByteArray what = QStringLiteral("  %1, %2 a round").arg(name).arg(items).toUtf8();
    TController controller(logged);
    TRawClient raw;
    if (!controller.Connect(sim.tcpPort()) || !raw.Connect(sim.tcpPort())) {
        std::fprintf(stderr, "%s: no link to the simulator\n", what.constData());
        return false;
    }
    sim.clearReceived();
    const auto round = [&] { return controller.Seconds(items, item); };
    if (round() <= 0) {
        std::fprintf(stderr, "%s: the controller's round failed\n", what.constData());
        return false;
    }
    const QList<TRawClient::TStep> script = Script(sim.receivedFrames());
    const std::optional<BenchPairs::TFigures> figures =
        BenchPairs::Run(pairs, round, [&] { return raw.Seconds(script); });
    if (!figures)
        return false;
    BenchPairs::Print(what.constData(), "controller", "raw", *figures, items, target);
    if (sim.config().baud > 0)
        std::printf(
            "    the wire's own time: %.2f ms each; the raw client keeps %.3f of its pace\n",
            WireSeconds(script) * 1e3 / items, WireSeconds(script) * pairs / figures->reference);
    return true;
}

bool Route(TCommandSession &session, int i)
{
    return session.Route(i % kPortCount + 1, (i / kPortCount) % kPortCount + 1) ==
           TCommandSession::TOutcome::Ok;
}

bool RefreshDeviceStatus(TCommandSession &session, int)
{
    return session.RefreshDeviceStatus() == TCommandSession::TRefresh::Done;
}

// Preset i routes output k from input k + i (wrapping), as stored: one entry per output.
bool ApplyPreset(TCommandSession &session, int i)
{
    QStringList entries;
    for (int k = 0; k < PresetOutputCount; ++k)
        entries << QString::number((k + i) % kPortCount + 1);
    TSalvo salvo(session);
    return TPresetApply(salvo).Run(entries, PresetOutputCount).Ok();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const TCpuWake cpus(arguments);
    mxsim::SimOptions options;
    options.tcpPort = 0;
    mxsim::SimulatorThread thread(options);
    QString error;
    if (!thread.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    mxsim::Simulator &sim = *thread.sim();

    std::printf("%d routes a round over unpaced TCP loopback, %d pairs of rounds:\n",
                kLoopbackRoutes, kLoopbackPairs);
    bool ok = Measure(sim, "route, exchange log off", false, kLoopbackPairs, kLoopbackRoutes, Route,
                      kLoopbackTarget) &&
              Measure(sim, "route, exchange log on", true, kLoopbackPairs, kLoopbackRoutes, Route,
                      kLoopbackTarget);

    sim.setBaudRate(kBaud);
    std::printf("paced at %d baud, %d pairs of rounds, the exchange log on as in the window:\n",
                kBaud, kPacedPairs);
    ok = ok && Measure(sim, "route", true, kPacedPairs, kPacedRoutes, Route, kPacedTarget) &&
         Measure(sim, "Device status", true, kPacedPairs, kPacedRefreshes, RefreshDeviceStatus,
                 kPacedTarget) &&
         Measure(sim, "preset apply", true, kPacedPairs, kPacedPresets, ApplyPreset, kPacedTarget);
    return ok ? 0 : 1;
}
