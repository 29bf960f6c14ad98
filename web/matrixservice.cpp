#include "matrixservice.h"

#include "eventwait.h"
#include "presetfile.h"
#include "sessiontexts.h"
#include "statejson.h"
#include "weboptions.h"

#include <QJsonArray>

namespace {
using namespace std::chrono_literals;
// Pauses between reconnect attempts: doubled after each failure, up to the last.
constexpr std::chrono::milliseconds kFirstBackoff = 500ms;
constexpr std::chrono::milliseconds kMaxBackoff = 8000ms;
// A poll cycle: the power query, then one route read per output. Every few cycles the signal
// presence of each input and output follows: sixteen more exchanges, for something that changes
// only when a cable or a source does.
constexpr int kRouteSteps = 1 + kPortCount;
constexpr int kSignalSteps = 2 * kPortCount;
constexpr int kSignalEveryCycles = 5;

const QString kNoLink = QStringLiteral("No link to the matrix.");
const QString kFailedFallback = QStringLiteral("The matrix did not answer.");

QJsonObject RouteJson(const TRouteRequest &route, const QString &result)
{
    return {{QStringLiteral("output"), route.output},
            {QStringLiteral("input"), route.input},
            {QStringLiteral("result"), result}};
}
} // namespace

TMatrixService::TMatrixService(const TWebOptions &options, QObject *parent)
    : QObject(parent), FQueue(options.queueSize), FBackoff(kFirstBackoff)
{
    FLink.setTracing(false);
    if (options.serial()) {
        FLink.setControlMode(TControlMode::cmCOM);
        FLink.setComPort(options.serialDevice);
    } else {
        FLink.setControlMode(TControlMode::cmLAN);
        FLink.setDeviceIP(options.tcpHost);
        FLink.setDevicePort(options.tcpPort);
    }
    connect(&FSession, &TCommandSession::failed, this,
            [this](const QString &text) { FFailure = text; });
    connect(&FSession, &TCommandSession::refusedPoweredOff, this,
            [this](const QString &text) { FFailure = text; });
    connect(&FSession, &TCommandSession::linkChanged, this, &TMatrixService::LinkChanged);

    FReconnectTimer.setSingleShot(true);
    connect(&FReconnectTimer, &QTimer::timeout, this,
            [this] { FQueue.EnqueueInternal([this] { TryReconnect(); }); });
    FQueue.setIdleStep([this] { return PollStep(); });
    if (options.pollMs > 0) {
        FPollTimer.setInterval(options.pollMs);
        connect(&FPollTimer, &QTimer::timeout, this, &TMatrixService::StartPollCycle);
    }
}

void TMatrixService::Start()
{
    FQueue.EnqueueInternal([this] { TryReconnect(); });
    if (FPollTimer.interval() > 0)
        FPollTimer.start();
}

bool TMatrixService::Submit(const QString &client, bool priority, TWork work, TDone done)
{
    return FQueue.Enqueue(client, priority, [this, work = std::move(work), done = std::move(done)] {
        FFailure.clear();
        done(work());
    });
}

void TMatrixService::LinkChanged(bool up)
{
    emit onlineChanged(up);
    if (up) {
        FReconnectTimer.stop();
        FBackoff = kFirstBackoff;
        FQueue.EnqueueInternal([this] { Refresh(); });
        return;
    }
    FPollNext = -1;
    FSession.ForgetDevice();
    ScheduleReconnect();
}

void TMatrixService::ScheduleReconnect()
{
    if (!FReconnectTimer.isActive())
        FReconnectTimer.start(FBackoff);
}

void TMatrixService::TryReconnect()
{
    if (FLink.Connected() || FLink.Connect())
        return;
    FBackoff = std::min(FBackoff * 2, kMaxBackoff);
    ScheduleReconnect();
}

void TMatrixService::StartPollCycle()
{
    // A cycle still running, or a link that is down, skips this tick.
    if (FPollNext >= 0 || !FLink.Connected())
        return;
    FPollNext = 0;
    ++FPollCycle;
    FQueue.Kick();
}

bool TMatrixService::PollStep()
{
    if (FPollNext < 0)
        return false;
    if (!FLink.Connected()) {
        FPollNext = -1;
        return false;
    }
    const int step = FPollNext++;
    const int steps = kRouteSteps + (FPollCycle % kSignalEveryCycles == 0 ? kSignalSteps : 0);
    if (step == 0) {
        if (!FSession.QueryPower() || !FSession.PowerOn())
            FPollNext = -1;
    } else if (step < kRouteSteps) {
        FSession.ReadRoute(step);
    } else {
        const int signal = step - kRouteSteps;
        const bool output = signal >= kPortCount;
        FSession.QueryConnection(signal % kPortCount + 1, output);
        // The matrix needs a moment between two input connection queries.
        if (!output)
            TEventWait::Hold(FLink.Timings().inputQueryGap);
    }
    if (FPollNext >= steps)
        FPollNext = -1;
    return FPollNext >= 0;
}

std::optional<TWebResult> TMatrixService::Prepare()
{
    if (!FSession.EnsureConnected())
        return Failure(TCommandSession::TOutcome::NoLink);
    if (FSession.State().power == TPower::Unknown)
        FSession.QueryPower();
    return std::nullopt;
}

void TMatrixService::ReadAllRoutes()
{
    for (int output = 1; output <= kPortCount; ++output)
        if (!FSession.ReadRoute(output))
            return;
}

TWebResult TMatrixService::Failure(TCommandSession::TOutcome outcome) const
{
    using O = TCommandSession::TOutcome;
    switch (outcome) {
    case O::PoweredOff:
        return ErrorResult(TApiError::PoweredOff, SessionText::PowerOffRefusal);
    case O::NoLink:
    case O::Closing:
        return ErrorResult(TApiError::Offline, FFailure.isEmpty() ? kNoLink : FFailure);
    case O::Busy:
        return ErrorResult(TApiError::Busy, SessionText::CommandIgnored);
    case O::Ok:
    case O::Failed:
        break;
    }
    return ErrorResult(TApiError::DeviceFailed, FFailure.isEmpty() ? kFailedFallback : FFailure);
}

TWebResult TMatrixService::RunRoutes(const QList<TRouteRequest> &routes,
                                     std::optional<TWebResult> after)
{
    QJsonArray results;
    std::optional<TWebResult> failure = Prepare();
    for (const TRouteRequest &route : routes) {
        if (failure) {
            results.append(RouteJson(route, QStringLiteral("skipped")));
            continue;
        }
        const TCommandSession::TOutcome outcome = FSession.Route(route.input, route.output);
        if (outcome == TCommandSession::TOutcome::Ok) {
            results.append(RouteJson(route, QStringLiteral("ok")));
            continue;
        }
        failure = Failure(outcome);
        results.append(RouteJson(route, QStringLiteral("failed")));
    }
    if (!failure)
        failure = after;
    TWebResult result = failure.value_or(TWebResult{});
    result.body.insert(QStringLiteral("ok"), !failure);
    result.body.insert(QStringLiteral("results"), results);
    result.body.insert(QStringLiteral("routes"),
                       StateJson::Status(FSession.State(), Online())[QStringLiteral("routes")]);
    return result;
}

TWebResult TMatrixService::Route(const TRouteRequest &route)
{
    if (std::optional<TWebResult> failure = Prepare())
        return *failure;
    const TCommandSession::TOutcome outcome = FSession.Route(route.input, route.output);
    if (outcome != TCommandSession::TOutcome::Ok)
        return Failure(outcome);
    return {200,
            {{QStringLiteral("output"), route.output}, {QStringLiteral("input"), route.input}}};
}

TWebResult TMatrixService::Salvo(const QList<TRouteRequest> &routes)
{
    return RunRoutes(routes, std::nullopt);
}

TWebResult TMatrixService::ApplyPreset(const TPreset &preset)
{
    // The entries up to the first that names no input run; that one stops the preset, as a
    // failed command would.
    QList<TRouteRequest> routes;
    std::optional<TWebResult> stop;
    for (int k = 1; k <= kPresetCount && !stop; ++k) {
        const QString entry = preset.entries.value(k - 1);
        bool isNumber = false;
        const int n = entry.toInt(&isNumber, 10);
        if (!isNumber)
            stop = ErrorResult(TApiError::BadPreset,
                               QStringLiteral("'%1' is not a valid integer value").arg(entry));
        else if (n < 1 || n > kPortCount)
            stop = ErrorResult(
                TApiError::BadPreset,
                QStringLiteral("Pre-Setting stopped at Output%1: no input %2").arg(k).arg(n));
        else
            routes.append({k, n});
    }
    TWebResult result = RunRoutes(routes, stop);
    result.body.insert(QStringLiteral("name"), preset.name);
    return result;
}

TWebResult TMatrixService::SetPower(bool on)
{
    const TCommandSession::TOutcome outcome = FSession.SetPower(on);
    if (outcome != TCommandSession::TOutcome::Ok)
        return Failure(outcome);
    if (FSession.PowerOn()) {
        FSession.RefreshDeviceStatus();
        ReadAllRoutes();
    }
    return {200, StateJson::Status(FSession.State(), Online())};
}

TWebResult TMatrixService::SetSwitch(TSwitch which, bool on)
{
    if (std::optional<TWebResult> failure = Prepare())
        return *failure;
    const TCommandSession::TOutcome outcome = FSession.SetSwitch(which, on);
    if (outcome != TCommandSession::TOutcome::Ok)
        return Failure(outcome);
    return {200, StateJson::Switches(FSession.State())};
}

TWebResult TMatrixService::Refresh()
{
    FFailure.clear();
    switch (FSession.RefreshDeviceStatus()) {
    case TCommandSession::TRefresh::PoweredOff:
        return ErrorResult(TApiError::PoweredOff, SessionText::PowerOffRefusal);
    case TCommandSession::TRefresh::Failed:
        return Failure(FLink.Connected() ? TCommandSession::TOutcome::Failed
                                         : TCommandSession::TOutcome::NoLink);
    case TCommandSession::TRefresh::Done:
        break;
    }
    ReadAllRoutes();
    return {200, StateJson::Status(FSession.State(), Online())};
}

TWebResult TMatrixService::ReadRoutes()
{
    if (std::optional<TWebResult> failure = Prepare())
        return *failure;
    QJsonArray routes;
    for (int output = 1; output <= kPortCount; ++output) {
        if (!FSession.ReadRoute(output))
            return Failure(!FLink.Connected()    ? TCommandSession::TOutcome::NoLink
                           : !FSession.PowerOn() ? TCommandSession::TOutcome::PoweredOff
                                                 : TCommandSession::TOutcome::Failed);
        routes.append(StateJson::Route(FSession.State().routes[size_t(output - 1)]));
    }
    return {200, {{QStringLiteral("routes"), routes}}};
}
