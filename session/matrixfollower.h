// Following the matrix: while the link is up and nothing else runs, the power state and the
// eight routes are read again every few seconds (and, where asked, every few rounds the signal
// presence of each input and output), so changes made at the front panel or by remote
// control show in the program. Each read is one short background read of its own, scheduled
// through the event loop; an operator's command that arrives while one waits runs right after
// it, before the round goes on. While operator commands follow each other closely (a script or
// a client routing back to back), a read would slip in between two of them and delay the second
// by a whole exchange on the wire, so the round gives way until the link has been quiet for a
// moment; a round kept waiting several intervals runs anyway, so that a change at the front panel
// still shows. A matrix that leaves several reads in a row unanswered is said to be not
// answering until it answers again. The window and matrix-web both follow with it.
#pragma once

#include "commands.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TCommandSession;

class TMatrixFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{3000};
    // The longest one background read may wait for its reply.
    static constexpr std::chrono::milliseconds kStepTimeout{300};
    // Rounds in a row whose read went unanswered before the matrix counts as not answering.
    static constexpr int kUnansweredRounds = 3;
    // How long the link must have been free of operator commands before a read goes out. Longer
    // than a client takes from one answer to its next request (a keep-alive HTTP client, a
    // script calling matrixctl), far shorter than a person takes between two clicks.
    static constexpr std::chrono::milliseconds kYieldGap{25};
    // Intervals a round may wait for such a gap; after that its reads go out between the
    // commands, each delaying the next command by one exchange at most.
    static constexpr int kYieldRounds = 3;

    explicit TMatrixFollower(TCommandSession &session, QObject *parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void setEnabled(bool on);
    // The pause between two rounds (matrix-web's poll interval; tests shorten it).
    void setInterval(std::chrono::milliseconds interval) { FRoundTimer.setInterval(interval); }
    // Further conditions of the client (no dialog open, no queued job, ...); a round waits while
    // it says no.
    void setIdleQuery(std::function<bool()> query) { FIdleQuery = std::move(query); }
    // Every `rounds` rounds (0: never), the round also reads the sixteen port connections, which
    // change only when a cable or a source does.
    void setConnectionsEvery(int rounds) { FConnectionsEvery = rounds; }
    // Tests shorten the wait of one read.
    void setStepTimeout(std::chrono::milliseconds timeout) { FStepTimeout = timeout; }

    // Starts a round now when the program is idle, also while following is off (one round then);
    // false when it is not idle. Its reads still give way to operator commands.
    bool StartRound();
    bool Answering() const { return FUnanswered < kUnansweredRounds; }
    // A round has waited its kYieldRounds intervals: its reads no longer wait for a gap between
    // operator commands, and a client that keeps the link busy should make room for them.
    bool Overdue() const;

signals:
    // A round read the power and, while on, every route.
    void roundDone();
    // The matrix stopped answering the reads (kUnansweredRounds in a row) or answers again.
    void answeringChanged(bool answering);

private:
    bool Idle() const;
    // The interval's round is due: it starts as soon as the link is idle and quiet.
    void RoundDue();
    void BeginRound();
    // The round's next read is tried from the event loop, once however often it is asked.
    void ScheduleStep();
    void CommandEnded();
    // Operator commands are close together and the round has not waited too long for a gap: how
    // long until the gap is complete; zero when the read may go out.
    std::chrono::milliseconds YieldLeft() const;
    void Step();
    void NoteAnswer(bool answered);
    // The read of a step: 0 power, 1..8 a route, then the input and the output connections.
    static TCommandFrame StepRequest(int step);
    int LastStep() const;

    TCommandSession &FSession;
    bool FEnabled = false;
    bool FStepping = false;
    bool FStepScheduled = false;
    bool FOneRound = false; // a round asked for while following is off
    int FNextStep = -1;     // the next step of the running round (StepRequest); -1 no round runs
    int FRounds = 0;
    int FConnectionsEvery = 0;
    bool FWithConnections = false; // the running round reads the connections too
    int FUnanswered = 0;
    std::chrono::milliseconds FStepTimeout = kStepTimeout;
    QTimer FRoundTimer;
    QTimer FYieldTimer;         // the end of the quiet gap the next read waits for
    QElapsedTimer FDueSince;    // since the owed or running round fell due
    QElapsedTimer FLastCommand; // since an operator command last ended
    std::function<bool()> FIdleQuery = [] { return true; };
};
