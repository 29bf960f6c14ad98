#include "linkwatch.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "connection.h"

TLinkWatch::TLinkWatch(TCommandSession &session, TConnectionControl &connection, QObject *parent)
    : QObject(parent), FSession(session), FConnection(connection),
      FReconnect(session, {kFirstRetry, kLongestRetry})
{
    // Tries go through the connect button, so the window shows them as the operator's would.
    FReconnect.setConnect([this] {
        if (FSession.Link().ControlMode() != TControlMode::cmLAN) {
            FReconnect.Stop();
            return false;
        }
        FConnection.btnConnectClick();
        return FSession.Connected();
    });
    connect(&FConnection, &TConnectionControl::linkLost, this, &TLinkWatch::LinkLost);
    // The operator's own connect or disconnect ends the retries; ours do not.
    connect(&FConnection, &TConnectionControl::toggled, this, [this] {
        if (!FReconnect.Trying())
            FReconnect.Stop();
    });
}

void TLinkWatch::setEnabled(bool on)
{
    FEnabled = on;
    if (!on)
        FReconnect.Stop();
}

void TLinkWatch::setFirstRetry(std::chrono::milliseconds pause)
{
    FReconnect.setSchedule({pause, kLongestRetry});
}

void TLinkWatch::LinkLost()
{
    if (FEnabled && FSession.Link().ControlMode() == TControlMode::cmLAN)
        FReconnect.Start();
}
