// The one place that processes events while an operation waits. Long operations are written as
// straight-line conversations (send, wait, check, send the next); each wait runs the event loop in
// short cycles so the window stays alive, and ends a cycle early when the link wakes it.
#pragma once

#include <QObject>
#include <chrono>

class QEventLoop;

class TEventWait : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Processes pending events, then waits for more for at most `interval`; returns as soon as
    // Wake() is called (bytes arrived, a connection changed state).
    void Cycle(std::chrono::milliseconds interval);
    // Runs cycles until `duration` has passed or `stop()` answers true; wakes do not shorten it.
    // No cycle is longer than the cycle limit: a flag that an event handler sets (closing, Stop)
    // ends the pause within one cycle, however long the pause.
    template <typename Stop> void Pause(std::chrono::milliseconds duration, Stop stop);
    void Wake();
    void setCycleLimit(std::chrono::milliseconds limit) { FCycleLimit = limit; }
    // A wait of this object runs somewhere on the call stack: some operation is in the middle of
    // its work.
    bool Active() const { return FDepth > 0; }
    // How many waits, of any object, run on this thread's call stack: code that runs inside one of
    // them (an event handler) sees a greater depth than the code that started it.
    static int StackDepth();

    // Holds the thread without processing events: for the few pauses where nothing else may run
    // (the matrix's breath between two queries, a failure text the operator must see). Bytes that
    // arrive meanwhile wait in the system's buffers; the next send clears them.
    static void Hold(std::chrono::milliseconds duration);

private:
    static constexpr std::chrono::milliseconds kDefaultCycleLimit{10}; // the link's poll cycle
    QEventLoop *FLoop = nullptr;
    std::chrono::milliseconds FCycleLimit = kDefaultCycleLimit;
    bool FWoken = false;
    int FDepth = 0;
};

#include <QElapsedTimer>
#include <algorithm>

template <typename Stop> void TEventWait::Pause(std::chrono::milliseconds duration, Stop stop)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const auto left = duration - std::chrono::milliseconds(clock.elapsed());
        if (left.count() <= 0 || stop())
            return;
        Cycle(std::min(left, FCycleLimit));
    }
}
