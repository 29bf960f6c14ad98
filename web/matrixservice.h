// The one link to the matrix behind matrix-web: the link controller, the command session over it
// and the queue in front of it. It follows the matrix while idle (routes and power every poll
// interval, signal presence every few intervals: the session's poll round), and between two jobs
// when clients have kept it busy for several intervals; it says at once when the link goes down
// and brings it back with growing pauses (the session's reconnect, on this service's schedule).
#pragma once

#include "comcontrol.h"
#include "commandqueue.h"
#include "commandsession.h"
#include "matrixfollower.h"
#include "presetapply.h"
#include "reconnect.h"
#include "salvo.h"
#include "webresult.h"

#include <chrono>

struct TWebOptions;
struct TPreset;

using TRouteRequest = TRoute;

class TMatrixService : public QObject {
    Q_OBJECT
public:
    using TWork = std::function<TWebResult()>;
    using TDone = std::function<void(const TWebResult &)>;

    TMatrixService(const TWebOptions &options, QObject *parent = nullptr);

    // Connects for the first time; later losses reconnect on their own.
    void Start();

    // Queues `work` in `client`'s line (token holders' lines first); `done` gets its result when
    // it has run. False when that line is full (nothing queued, nothing will be sent).
    bool Submit(const QString &client, bool priority, TWork work, TDone done);

    bool Online() const { return FLink.Connected(); }
    const TDeviceState &State() const { return FSession.State(); }
    TCommandSession &Session() { return FSession; }
    const TCommandQueue &Queue() const { return FQueue; }

    // The operations; each runs inside a queued job.
    TWebResult Route(const TRouteRequest &route);
    // In order, stopping at the first failure; one result per requested output.
    TWebResult Salvo(const QList<TRouteRequest> &routes);
    TWebResult ApplyPreset(const TPreset &preset);
    TWebResult SetPower(bool on);
    TWebResult SetSwitch(TSwitch which, bool on);
    TWebResult Refresh();
    TWebResult ReadRoutes();

signals:
    void onlineChanged(bool online);

private:
    void LinkChanged(bool up);
    void FirstConnect();
    // Brings the link up and learns the power state where it is not known (after a reconnect),
    // so that a powered command is not refused for a matrix that is on; the failure otherwise.
    std::optional<TWebResult> Prepare();
    TWebResult Failure(TCommandSession::TOutcome outcome) const;
    // The answer to a salvo or a preset: one result per route ("ok", "failed" or "skipped",
    // from the run's steps; all skipped without them) and the routes as they stand.
    TWebResult RouteReport(const QList<TRoute> &routes, const QList<TSalvo::TStep> &steps,
                           std::optional<TWebResult> failure) const;

    TSharedFlags FFlags;
    TCOMControl FLink{FFlags};
    TCommandSession FSession{FLink, FFlags};
    TCommandQueue FQueue;
    TSalvo FSalvo{FSession};
    TMatrixFollower FFollower{FSession};
    TReconnect FReconnect;
    QString FFailure; // the failure text the session reported during the running job
};
