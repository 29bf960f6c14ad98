/*
 * Run takes one session hold for the whole list, marks every route Skipped up front and overwrites
 * each step as it is sent. Cancel only sets a flag, which Run reads before each route and clears
 * when it returns.
 */
#include "salvo.h"

#include "sharedflags.h"

TSalvo::TSalvo(TCommandSession &session, QObject *parent) : QObject(parent), FSession(session) {}

TSalvo::TResult TSalvo::Run(const QList<TRoute> &routes)
{
    TResult result;
    result.steps = QList<TStep>(routes.size(), TStep::Skipped);
    const TSessionHold hold(FSession);
    if (!hold.Held()) {
        result.outcome = TCommandSession::TOutcome::Busy;
        return result;
    }
    FRunning = true;
    FCancel = false;
    // The check comes before each route, so a route already in flight is never interrupted.
    for (int i = 0; i < routes.size(); ++i) {
        if (FCancel || FSession.Flags().AppClosing) {
            result.cancelled = true;
            break;
        }
        const TCommandSession::TOutcome outcome = FSession.Route(routes[i].input, routes[i].output);
        result.steps[i] = outcome == TCommandSession::TOutcome::Ok ? TStep::Sent : TStep::Failed;
        emit routeDone(i, routes[i], outcome);
        if (outcome != TCommandSession::TOutcome::Ok) {
            result.outcome = outcome;
            break;
        }
    }
    FRunning = false;
    FCancel = false;
    return result;
}

void TSalvo::Cancel()
{
    if (FRunning)
        FCancel = true;
}
