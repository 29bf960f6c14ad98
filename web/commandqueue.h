// One queue in front of the command session: requests of every client run one after another in
// arrival order. The session's waits run the event loop, so requests arrive while a job runs;
// they are queued, and the next job starts only from the top of the event loop once the running
// one has returned, never inside it.
#pragma once

#include <QObject>
#include <deque>
#include <functional>

class TCommandQueue : public QObject {
    Q_OBJECT
public:
    using TJob = std::function<void()>;
    // Background work, one short step at a time; true while it has more to do.
    using TIdleStep = std::function<bool()>;

    explicit TCommandQueue(int capacity, QObject *parent = nullptr);

    // False when `capacity` jobs wait already.
    bool Enqueue(TJob job);
    // The service's own jobs (reconnect, the refresh after it): never refused.
    void EnqueueInternal(TJob job);
    // Runs while no job waits, so it delays a queued command by one step at most.
    void setIdleStep(TIdleStep step) { FIdleStep = std::move(step); }
    // The idle step has new work.
    void Kick() { SchedulePump(); }

    bool Running() const { return FRunning; }
    int Waiting() const { return int(FJobs.size()); }
    int Capacity() const { return FCapacity; }

private:
    void SchedulePump();
    void Pump();

    int FCapacity;
    int FInternal = 0; // internal jobs waiting, not counted against the capacity
    std::deque<std::pair<TJob, bool>> FJobs;
    TIdleStep FIdleStep;
    bool FRunning = false;
    bool FScheduled = false;
};
