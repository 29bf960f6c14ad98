// Following the matrix: while the link is up and nothing else runs, the power state and the
// eight routes are read again every few seconds, so changes made at the front panel or by remote
// control show in the program. Each read is one quiet step of its own, scheduled through the
// event loop, so an operator's click always comes in between or takes the link over.
#pragma once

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

    explicit TMatrixFollower(TCommandSession &session, QObject *parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void setEnabled(bool on);
    // Tests shorten the pause between two rounds.
    void setInterval(std::chrono::milliseconds interval) { FRoundTimer.setInterval(interval); }
    // Further conditions of the client (no dialog open, ...); a round waits while it says no.
    void setIdleQuery(std::function<bool()> query) { FIdleQuery = std::move(query); }

    // Starts a round now when the program is idle, also while following is off (one round then);
    // false when it is not idle.
    bool StartRound();

signals:
    // A round read the power and, while on, every route.
    void roundDone();

private:
    bool Idle() const;
    void Step();

    TCommandSession &FSession;
    bool FEnabled = false;
    bool FStepping = false;
    bool FOneRound = false; // a round asked for while following is off
    int FNextStep = -1;     // 0 power, 1..8 the route of that output; -1 no round runs
    QTimer FRoundTimer;
    std::function<bool()> FIdleQuery = [] { return true; };
};
