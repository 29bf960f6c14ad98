#include "matrixfollower.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "eventwait.h"

TMatrixFollower::TMatrixFollower(TCommandSession &session, QObject *parent)
    : QObject(parent), FSession(session)
{
    FRoundTimer.setInterval(kInterval);
    connect(&FRoundTimer, &QTimer::timeout, this, &TMatrixFollower::RoundDue);
    FYieldTimer.setSingleShot(true);
    connect(&FYieldTimer, &QTimer::timeout, this, &TMatrixFollower::Step);
    connect(&FSession, &TCommandSession::commandEnded, this, &TMatrixFollower::CommandEnded);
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
    BeginRound();
    return true;
}

void TMatrixFollower::RoundDue()
{
    // A round that finds the link busy waits for it rather than being skipped: under a steady
    // stream of commands every tick would find it busy.
    if (FNextStep < 0 && FSession.Connected())
        BeginRound();
    else
        ScheduleStep();
}

void TMatrixFollower::BeginRound()
{
    FNextStep = 0;
    FOneRound = !FEnabled;
    ++FRounds;
    FWithConnections = FConnectionsEvery > 0 && FRounds % FConnectionsEvery == 0;
    FDueSince.start();
    ScheduleStep();
}

void TMatrixFollower::ScheduleStep()
{
    if (FStepScheduled)
        return;
    FStepScheduled = true;
    QTimer::singleShot(0, this, [this] {
        FStepScheduled = false;
        Step();
    });
}

void TMatrixFollower::CommandEnded()
{
    FLastCommand.start();
    // The link is free again once the command's caller returns to the event loop.
    if (FNextStep >= 0)
        ScheduleStep();
}

bool TMatrixFollower::Overdue() const
{
    return FNextStep >= 0 && FDueSince.hasExpired(kYieldRounds * qint64(FRoundTimer.interval()));
}

std::chrono::milliseconds TMatrixFollower::YieldLeft() const
{
    using std::chrono::milliseconds;
    if (!FLastCommand.isValid() || Overdue())
        return milliseconds(0);
    return std::max(milliseconds(0), kYieldGap - milliseconds(FLastCommand.elapsed()));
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
    if ((!FEnabled && !FOneRound) || !FSession.Connected()) {
        // The round is over; the next starts afresh.
        FNextStep = -1;
        return;
    }
    // Something else has the link: the round goes on when a command ends or the next round is
    // due.
    if (!Idle())
        return;
    if (const std::chrono::milliseconds left = YieldLeft(); left.count() > 0) {
        FYieldTimer.start(left);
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
    ScheduleStep();
}

void TMatrixFollower::NoteAnswer(bool answered)
{
    const bool before = Answering();
    FUnanswered = answered ? 0 : FUnanswered + 1;
    if (Answering() != before)
        emit answeringChanged(Answering());
}
