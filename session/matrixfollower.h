// Following the matrix: while the link is up and nothing else runs, the power state and the
// eight routes are read again every few seconds (and, where asked, every few rounds the signal
// presence of each input and output), so changes made at the front panel or by remote
// control show in the program. Each read is one short background read of its own, scheduled
// through the event loop; an operator's command that arrives while one waits runs right after
// it, before the round goes on. A matrix that leaves several reads in a row unanswered is said
// to be not answering until it answers again. The window and matrix-web both follow with it.
#pragma once

#include "commands.h"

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
    // false when it is not idle.
    bool StartRound();
    bool Answering() const { return FUnanswered < kUnansweredRounds; }

signals:
    // A round read the power and, while on, every route.
    void roundDone();
    // The matrix stopped answering the reads (kUnansweredRounds in a row) or answers again.
    void answeringChanged(bool answering);

private:
    bool Idle() const;
    void Step();
    void NoteAnswer(bool answered);
    // The read of a step: 0 power, 1..8 a route, then the input and the output connections.
    static TCommandFrame StepRequest(int step);
    int LastStep() const;

    TCommandSession &FSession;
    bool FEnabled = false;
    bool FStepping = false;
    bool FOneRound = false; // a round asked for while following is off
    int FNextStep = -1;     // the next step of the running round (StepRequest); -1 no round runs
    int FRounds = 0;
    int FConnectionsEvery = 0;
    bool FWithConnections = false; // the running round reads the connections too
    int FUnanswered = 0;
    std::chrono::milliseconds FStepTimeout = kStepTimeout;
    QTimer FRoundTimer;
    std::function<bool()> FIdleQuery = [] { return true; };
};
