#include "matrixfollower.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "sharedflags.h"

TMatrixFollower::TMatrixFollower(TCommandSession &session, QObject *parent)
    : QObject(parent), FSession(session)
{
    FRoundTimer.setInterval(kInterval);
    connect(&FRoundTimer, &QTimer::timeout, this, &TMatrixFollower::StartRound);
}

void TMatrixFollower::setEnabled(bool on)
{
    FEnabled = on;
    if (on)
        FRoundTimer.start();
    else
        FRoundTimer.stop();
}

bool TMatrixFollower::Idle() const
{
    TCOMControl &link = FSession.Link();
    return FSession.Connected() && FSession.Flags().CommandIdle && !FSession.Flags().AppClosing &&
           !link.Waiting() && !link.Searching() && !link.Connecting() && !link.Configuring() &&
           FIdleQuery();
}

bool TMatrixFollower::StartRound()
{
    if (FNextStep >= 0 || !Idle())
        return false;
    FNextStep = 0;
    FOneRound = !FEnabled;
    QTimer::singleShot(0, this, &TMatrixFollower::Step);
    return true;
}

void TMatrixFollower::Step()
{
    if (FStepping || FNextStep < 0)
        return;
    if ((!FEnabled && !FOneRound) || !Idle()) {
        // Something else has the link: this round is over, the next starts afresh.
        FNextStep = -1;
        return;
    }
    FStepping = true;
    TCommandReply reply;
    const int step = FNextStep;
    const TCommandFrame request = step == 0 ? Cmd::PowerState() : Cmd::ReadRoute(step);
    const bool ok =
        FSession.SendQuietly(request, reply, kStepTimeout) == TCommandSession::TOutcome::Ok;
    FStepping = false;

    const bool last = step == kPortCount || (step == 0 && !FSession.PowerOn());
    if (!ok || last) {
        FNextStep = -1;
        if (ok)
            emit roundDone();
        return;
    }
    FNextStep = step + 1;
    QTimer::singleShot(0, this, &TMatrixFollower::Step);
}
