#include "linkwatch.h"

#include "comcontrol.h"
#include "commandsession.h"

TLinkWatch::TLinkWatch(TCommandSession &session, QObject *parent)
    : QObject(parent), FSession(session), FReconnect(session, {kFirstRetry, kLongestRetry})
{
    // Only a TCP connection drops on its own; once the operator chose COM mode there is nothing
    // to bring back.
    FReconnect.setConnect([this] {
        if (FSession.Link().ControlMode() != TControlMode::cmLAN) {
            FReconnect.Stop();
            return false;
        }
        return FSession.EnsureConnected();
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

void TLinkWatch::LinkToggled()
{
    // The operator's own connect or disconnect ends the tries; ours do not.
    if (!FReconnect.Trying())
        FReconnect.Stop();
}
