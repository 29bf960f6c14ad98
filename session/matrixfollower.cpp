#include "matrixfollower.h"

#include "commandsession.h"

TMatrixFollower::TMatrixFollower(TCommandSession &session, QObject *parent)
    : QObject(parent), FSession(session)
{
    FRoundTimer.setInterval(kInterval);
    connect(&FRoundTimer, &QTimer::timeout, this, &TMatrixFollower::StartRound);
    // A new link (or none) starts the count afresh.
    connect(&FSession, &TCommandSession::linkChanged, this, [this] { NoteAnswer(true); });
}

void TMatrixFollower::setEnabled(bool on)
{
    FEnabled = on;
    if (on) {
        FRoundTimer.start();
        return;
    }
    FRoundTimer.stop();
    NoteAnswer(true);
}

bool TMatrixFollower::Idle() const
{
    return FSession.Connected() && FSession.LinkIdle() && FIdleQuery();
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
    const TCommandSession::TOutcome outcome = FSession.SendQuietly(request, reply, FStepTimeout);
    FStepping = false;
    const bool ok = outcome == TCommandSession::TOutcome::Ok;
    if (outcome == TCommandSession::TOutcome::Ok || outcome == TCommandSession::TOutcome::Failed)
        NoteAnswer(ok);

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

void TMatrixFollower::NoteAnswer(bool answered)
{
    const bool before = Answering();
    FUnanswered = answered ? 0 : FUnanswered + 1;
    if (Answering() != before)
        emit answeringChanged(Answering());
}
