/*
 * The timer starts with the current pause before it doubles, so the pauses run 500, 1000, 2000,
 * 4000, 8000, 8000 ms.
 */
#include "reconnectbackoff.h"

TReconnectBackoff::TReconnectBackoff(std::function<void()> attempt, QObject *parent)
    : QObject(parent), FAttempt(std::move(attempt))
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { FAttempt(); });
}

void TReconnectBackoff::Failed()
{
    if (FTimer.isActive())
        return;
    FTimer.start(FPause);
    FPause = std::min(FPause * 2, kLongestPause);
}

void TReconnectBackoff::Succeeded()
{
    FTimer.stop();
    FPause = kFirstPause;
}
