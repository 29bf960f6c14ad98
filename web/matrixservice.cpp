/*
 * Runs every matrix operation of the web service as a job in one command queue, over a single
 * command session on a serial or TCP link chosen by the options. Submit clears the failure text
 * the session reports before each job, and Failure reads it when the job ends. Each operation
 * first calls Prepare, which brings the link up and learns an unknown power state. When the link
 * comes up, the reconnect schedule stops and a Refresh job is queued; when it goes down, the
 * schedule starts. Salvo and ApplyPreset both answer through RouteReport, which pairs each
 * requested route with its run step.
 */
#include "matrixservice.h"

#include "presetfile.h"
#include "presetvalue.h"
#include "routingread.h"
#include "sessiontexts.h"
#include "statejson.h"
#include "weboptions.h"

#include <QJsonArray>
#include <QTimer>

namespace {
using namespace std::chrono_literals;
// Pauses between reconnect attempts: doubled after each failure, up to the last.
constexpr TBackoff kReconnectSchedule{500ms, 8000ms};
// Every few poll rounds the signal presence of each input and output is read as well: sixteen
// more exchanges, for something that changes only when a cable or a source does.
constexpr int kSignalEveryRounds = 5;

// Offline text used when the session reported nothing more specific during the job.
const QString kNoLink = QStringLiteral("No link to the matrix.");
const QString kFailedFallback = QStringLiteral("The matrix did not answer.");

// One entry of a salvo or preset report; `result` is "ok", "failed" or "skipped".
QJsonObject RouteJson(const TRouteRequest &route, const QString &result)
{
    return {{QStringLiteral("output"), route.output},
            {QStringLiteral("input"), route.input},
            {QStringLiteral("result"), result}};
}
} // namespace

TMatrixService::TMatrixService(const TWebOptions &options, QObject *parent)
    : QObject(parent), FQueue(options.queueSize), FReconnect(FSession, kReconnectSchedule)
{
    // The options decide between serial and TCP once; the link keeps that mode for the life of the
    // service.
    FLink.setTracing(false);
    if (options.serial()) {
        FLink.setControlMode(TControlMode::cmCOM);
        FLink.setComPort(options.serialDevice);
    } else {
        FLink.setControlMode(TControlMode::cmLAN);
        FLink.setDeviceIP(options.tcpHost);
        FLink.setDevicePort(options.tcpPort);
    }
    // Both signals only store their text; Failure prefers it over the fixed fallbacks, and Submit
    // and Refresh clear it before their work so one job's text never reaches the next.
    connect(&FSession, &TCommandSession::failed, this,
            [this](const QString &text) { FFailure = text; });
    connect(&FSession, &TCommandSession::refusedPoweredOff, this,
            [this](const QString &text) { FFailure = text; });
    connect(&FSession, &TCommandSession::linkChanged, this, &TMatrixService::LinkChanged);

    // Neither a try nor a poll round starts while a job runs or waits; but a round that clients
    // have kept waiting too long reads between two jobs, so that a change at the front panel
    // shows however busy the service.
    const auto queueIdle = [this] { return !FQueue.Running() && FQueue.Waiting() == 0; };
    // Reconnect attempts wait for an empty, idle queue, so a try never lands between a job's
    // frames.
    FReconnect.setIdleQuery(queueIdle);
    // The follower may also poll while jobs wait but none runs, once its round is overdue.
    FFollower.setIdleQuery(
        [this, queueIdle] { return queueIdle() || (!FQueue.Running() && FFollower.Overdue()); });
    // While a follower round is overdue, the queue lets it read before starting the next job.
    FQueue.setYieldQuery([this] { return FFollower.Overdue(); });
    // A zero or negative pollMs leaves the interval at the follower's own default and switches
    // polling off.
    if (options.pollMs > 0)
        FFollower.setInterval(std::chrono::milliseconds(options.pollMs));
    FFollower.setConnectionsEvery(kSignalEveryRounds);
    FFollower.setEnabled(options.pollMs > 0);
}

void TMatrixService::Start()
{
    // Queued as an internal job so the first connect cannot overlap a client's job.
    FQueue.EnqueueInternal([this] { FirstConnect(); });
}

bool TMatrixService::Submit(const QString &client, bool priority, TWork work, TDone done)
{
    // The queue's answer is returned as is: false means the line was full, `work` never runs and
    // `done` is never called.
    return FQueue.Enqueue(client, priority, [this, work = std::move(work), done = std::move(done)] {
        FFailure.clear();
        TWebResult result = work();
        // With another job waiting, its frame goes out first and this answer while the matrix
        // takes it in: built and sent then, the answer costs the wire nothing.
        if (FQueue.Waiting() == 0)
            done(result);
        else
            QTimer::singleShot(0, this, [done, result = std::move(result)] { done(result); });
    });
}

void TMatrixService::FirstConnect()
{
    // An already connected link is left alone; only a failed first attempt hands over to the
    // reconnect schedule.
    if (!FLink.Connected() && !FLink.Connect())
        FReconnect.Start();
}

void TMatrixService::LinkChanged(bool up)
{
    emit onlineChanged(up);
    // On the way up the schedule stops, and a queued Refresh re-reads status and routing before
    // the state is trusted again.
    if (up) {
        FReconnect.Stop();
        FQueue.EnqueueInternal([this] { Refresh(); });
        return;
    }
    // The session drops what it knew of the device before the schedule starts trying again.
    FSession.ForgetDevice();
    FReconnect.Start();
}

// Returns nothing when the operation may go ahead, otherwise the result to answer with.
std::optional<TWebResult> TMatrixService::Prepare()
{
    if (!FSession.EnsureConnected())
        return Failure(TCommandSession::TOutcome::NoLink);
    // The outcome of the power query is not checked; a later refused or failed command reports it.
    if (FSession.State().power == TPower::Unknown)
        FSession.QueryPower();
    return std::nullopt;
}

// Maps a session outcome to an API error; NoLink and Closing share the offline answer.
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
    // Ok reaching here is treated like Failed and answered as a device failure.
    case O::Ok:
    case O::Failed:
        break;
    }
    return ErrorResult(TApiError::DeviceFailed, FFailure.isEmpty() ? kFailedFallback : FFailure);
}

TWebResult TMatrixService::RouteReport(const QList<TRoute> &routes,
                                       const QList<TSalvo::TStep> &steps,
                                       std::optional<TWebResult> failure) const
{
    QJsonArray results;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        // Steps missing for a route count as skipped: with three routes and steps {Sent, Failed},
        // the report reads ok, failed, skipped; an empty step list marks every route skipped.
        const TSalvo::TStep step = steps.value(i, TSalvo::TStep::Skipped);
        results.append(RouteJson(routes[i], step == TSalvo::TStep::Sent ? QStringLiteral("ok")
                                            : step == TSalvo::TStep::Failed
                                                ? QStringLiteral("failed")
                                                : QStringLiteral("skipped")));
    }
    // A failure keeps its status and error body, and the report fields are added to it.
    TWebResult result = failure.value_or(TWebResult{});
    result.body.insert(QStringLiteral("ok"), !failure);
    result.body.insert(QStringLiteral("results"), results);
    // The routes come from the current device state, so even a failed run reports where every
    // output now stands.
    result.body.insert(QStringLiteral("routes"),
                       StateJson::Status(FSession.State(), Online())[QStringLiteral("routes")]);
    return result;
}

TWebResult TMatrixService::Route(const TRouteRequest &route)
{
    if (std::optional<TWebResult> failure = Prepare())
        return *failure;
    // The session takes the input first, then the output.
    const TCommandSession::TOutcome outcome = FSession.Route(route.input, route.output);
    if (outcome != TCommandSession::TOutcome::Ok)
        return Failure(outcome);
    // Success echoes the request rather than re-reading the matrix.
    return {200,
            {{QStringLiteral("output"), route.output}, {QStringLiteral("input"), route.input}}};
}

TWebResult TMatrixService::Salvo(const QList<TRouteRequest> &routes)
{
    if (std::optional<TWebResult> failure = Prepare())
        return RouteReport(routes, {}, failure);
    const TSalvo::TResult run = FSalvo.Run(routes);
    return RouteReport(routes, run.steps,
                       run.Ok() ? std::nullopt : std::optional(Failure(run.outcome)));
}

TWebResult TMatrixService::ApplyPreset(const TPreset &preset)
{
    TPresetApply::TResult applied;
    std::optional<TWebResult> failure = Prepare();
    if (failure) {
        // Without a link only the plan is built, so the report still lists every route the preset
        // would set, all skipped.
        applied.plan = TPresetApply::Plan(preset.entries, PresetOutputCount);
    } else {
        applied = TPresetApply(FSalvo).Run(preset.entries, PresetOutputCount);
        // An entry that names no input stops the preset, as a failed command would.
        if (applied.stop == TPresetApply::TStop::NotANumber ||
            applied.stop == TPresetApply::TStop::NoInput)
            failure = ErrorResult(TApiError::BadPreset, applied.plan.stopText);
        else if (!applied.Ok())
            failure = Failure(applied.run.outcome);
    }
    TWebResult result = RouteReport(applied.plan.routes, applied.run.steps, failure);
    result.body.insert(QStringLiteral("name"), preset.name);
    return result;
}

TWebResult TMatrixService::SetPower(bool on)
{
    // Power is set without Prepare, so the link and power check are left to the session.
    const TCommandSession::TOutcome outcome = FSession.SetPower(on);
    if (outcome != TCommandSession::TOutcome::Ok)
        return Failure(outcome);
    // After switching on, status and routing are read again so the answer shows the matrix as it
    // now is; after switching off, the state is returned as it stands.
    if (FSession.PowerOn()) {
        FSession.RefreshDeviceStatus();
        ReadRouting(FSession);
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
    // Only the switch states are returned, not the full status.
    return {200, StateJson::Switches(FSession.State())};
}

TWebResult TMatrixService::Refresh()
{
    // Refresh also runs as an internal job outside Submit, so it clears the failure text itself.
    FFailure.clear();
    switch (FSession.RefreshDeviceStatus()) {
    case TCommandSession::TRefresh::PoweredOff:
        return ErrorResult(TApiError::PoweredOff, SessionText::PowerOffRefusal);
    case TCommandSession::TRefresh::Failed:
        // A refresh that failed because the link dropped meanwhile is answered as offline, not as
        // a device failure.
        return Failure(FLink.Connected() ? TCommandSession::TOutcome::Failed
                                         : TCommandSession::TOutcome::NoLink);
    case TCommandSession::TRefresh::Done:
        break;
    }
    ReadRouting(FSession);
    return {200, StateJson::Status(FSession.State(), Online())};
}

TWebResult TMatrixService::ReadRoutes()
{
    if (std::optional<TWebResult> failure = Prepare())
        return *failure;
    // An incomplete read is explained in order: no link first, then power off, otherwise a
    // failure.
    if (!ReadRouting(FSession).complete)
        return Failure(!FLink.Connected()    ? TCommandSession::TOutcome::NoLink
                       : !FSession.PowerOn() ? TCommandSession::TOutcome::PoweredOff
                                             : TCommandSession::TOutcome::Failed);
    QJsonArray routes;
    // Outputs are numbered from 1; the state array is indexed from 0.
    for (int output = 1; output <= kPortCount; ++output)
        routes.append(StateJson::Route(FSession.State().routes[size_t(output - 1)]));
    return {200, {{QStringLiteral("routes"), routes}}};
}
