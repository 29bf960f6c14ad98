// A list of routes sent in order as one procedure: the crosspoint tab's Take, a stored preset,
// matrix-web's salvo. It holds the session from the first route to the last, so no other
// command slips in between; it reads a cancel request (Clear, Stop, closing) between routes,
// never changing the list it runs; and it stops at the first route that fails. Each route is one
// transaction, retried only as the link retries any command.
#pragma once

#include "commandsession.h"

#include <QList>
#include <QObject>

struct TRoute {
    int output = 0;
    int input = 0;
    bool operator==(const TRoute &) const = default;
};

class TSalvo : public QObject {
    Q_OBJECT
public:
    // What became of each route of a run.
    enum class TStep { Sent, Failed, Skipped };
    struct TResult {
        // Ok when every route was made; otherwise why the run stopped (Busy: another procedure
        // held the session and nothing was sent).
        TCommandSession::TOutcome outcome = TCommandSession::TOutcome::Ok;
        bool cancelled = false;
        QList<TStep> steps; // one per route, in order
        bool Ok() const { return outcome == TCommandSession::TOutcome::Ok && !cancelled; }
    };

    explicit TSalvo(TCommandSession &session, QObject *parent = nullptr);

    // Sends `routes` in order; returns when the last has been sent, one has failed, or a cancel
    // request was read.
    TResult Run(const QList<TRoute> &routes);
    // Asks a running Run to stop after the route in flight; nothing when none runs.
    void Cancel();
    bool Running() const { return FRunning; }

signals:
    // One route's end, as it happens (index into the list given to Run).
    void routeDone(int index, const TRoute &route, TCommandSession::TOutcome outcome);

private:
    TCommandSession &FSession;
    bool FRunning = false;
    bool FCancel = false;
};
