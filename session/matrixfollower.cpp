#include "matrixfollower.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "eventwait.h"

TMatrixFollower::TMatrixFollower(TCommandSession &session, QObject *parent)
    : QObject(parent), FSession(session)
{
    FRoundTimer.setInterval(kInterval);
    connect(&FRoundTimer, &QTimer::timeout, this, &TMatrixFollower::StartRound);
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
    ++FRounds;
    FWithConnections = FConnectionsEvery > 0 && FRounds % FConnectionsEvery == 0;
    QTimer::singleShot(0, this, &TMatrixFollower::Step);
    return true;
}

TCommandFrame TMatrixFollower::StepRequest(int step)
{
    if (step == 0)
        return Cmd::PowerState();
    if (step <= kPortCount)
        return Cmd::ReadRoute(step);
    const int port = step - kPortCount;
    return port <= kPortCount ? Cmd::InputConnection(port)
                              : Cmd::OutputConnection(port - kPortCount);
}

int TMatrixFollower::LastStep() const
{
    return FWithConnections ? 3 * kPortCount : kPortCount;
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
    const TCommandSession::TOutcome outcome =
        FSession.SendQuietly(StepRequest(step), reply, FStepTimeout);
    // The matrix needs a moment between two input connection queries.
    if (step > kPortCount && step <= 2 * kPortCount)
        TEventWait::Hold(FSession.Link().Timings().inputQueryGap);
    FStepping = false;
    const bool ok = outcome == TCommandSession::TOutcome::Ok;
    if (outcome == TCommandSession::TOutcome::Ok || outcome == TCommandSession::TOutcome::Failed)
        NoteAnswer(ok);

    const bool last = step == LastStep() || (step == 0 && !FSession.PowerOn());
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
