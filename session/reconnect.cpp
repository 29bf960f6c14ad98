/*
 * A single-shot timer drives Try. Start and Stop reset the pause to the schedule's first, and each
 * failed connect doubles it before the timer is rearmed.
 */
#include "reconnect.h"

#include "commandsession.h"

#include <algorithm>

TReconnect::TReconnect(TCommandSession &session, TBackoff schedule, QObject *parent)
    : QObject(parent), FSession(session), FSchedule(schedule), FPause(schedule.first),
      FConnect([this] { return FSession.EnsureConnected(); })
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TReconnect::Try);
}

void TReconnect::setSchedule(TBackoff schedule)
{
    FSchedule = schedule;
    FPause = schedule.first;
}

void TReconnect::Start()
{
    FPause = FSchedule.first;
    FRunning = true;
    FTimer.start(FPause);
}

void TReconnect::Stop()
{
    FTimer.stop();
    FRunning = false;
    FPause = FSchedule.first;
}

void TReconnect::Try()
{
    if (FSession.Connected()) {
        Stop();
        return;
    }
    // While the link is busy or the idle query says no, the pause is left as it is and the timer
    // simply rearms.
    if (FSession.LinkIdle() && FIdleQuery()) {
        FTrying = true;
        const bool up = FConnect();
        FTrying = false;
        if (up) {
            Stop();
            emit reconnected();
            return;
        }
        // The connect callback may have called Stop; then no further try is armed.
        if (!FRunning)
            return;
        FPause = std::min(FPause * 2, FSchedule.longest);
    }
    FTimer.start(FPause);
}
