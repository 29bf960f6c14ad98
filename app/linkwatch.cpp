#include "linkwatch.h"

#include "comcontrol.h"
#include "connection.h"

#include <algorithm>

TLinkWatch::TLinkWatch(TCOMControl &link, TConnectionControl &connection, QObject *parent)
    : QObject(parent), FLink(link), FConnection(connection)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TLinkWatch::Retry);
    connect(&FConnection, &TConnectionControl::linkLost, this, &TLinkWatch::LinkLost);
    // The operator's own connect or disconnect ends the retries; ours do not.
    connect(&FConnection, &TConnectionControl::toggled, this, [this] {
        if (!FRetrying)
            Stop();
    });
}

void TLinkWatch::setEnabled(bool on)
{
    FEnabled = on;
    if (!on)
        Stop();
}

void TLinkWatch::Stop()
{
    FTimer.stop();
    FPause = FFirstRetry;
}

void TLinkWatch::LinkLost()
{
    if (!FEnabled)
        return;
    FPause = FFirstRetry;
    FTimer.start(FPause);
}

void TLinkWatch::Retry()
{
    if (!FEnabled || FLink.Connected() || FLink.ControlMode() != TControlMode::cmLAN) {
        Stop();
        return;
    }
    const bool busy = !FLink.Flags().CommandIdle || FLink.Waiting() || FLink.Searching() ||
                      FLink.Connecting() || FLink.Configuring();
    if (!busy) {
        FRetrying = true;
        FConnection.btnConnectClick();
        FRetrying = false;
        if (FLink.Connected()) {
            Stop();
            return;
        }
        FPause = std::min(FPause * 2, kLongestRetry);
    }
    FTimer.start(FPause);
}
