// The queue in front of the command session: jobs run one after another. Each client (an
// address, after a trusted proxy) has its own bounded line, served in turn with the others, so
// one busy client delays everyone else by one job at most; token holders' lines go before
// anonymous ones, so no amount of anonymous traffic starves them. The session's waits run the
// event loop, so requests arrive while a job runs; they are queued, and the next job starts only
// once the running one has returned, never inside it: at once, when it was waiting then.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>

class TCommandQueue : public QObject {
    Q_OBJECT
public:
    using TJob = std::function<void()>;
    // Background work, one short step at a time; true while it has more to do.
    using TIdleStep = std::function<bool()>;

    // `capacity`: the jobs one client may have waiting.
    explicit TCommandQueue(int capacity, QObject *parent = nullptr);

    // False when `capacity` jobs of this client wait already. Jobs of one client run in the
    // order they were queued.
    bool Enqueue(const QString &client, bool priority, TJob job);
    // The service's own jobs (reconnect, the refresh after it): never refused, run first.
    void EnqueueInternal(TJob job);
    // Runs while no job waits, so it delays a queued command by one step at most.
    void setIdleStep(TIdleStep step) { FIdleStep = std::move(step); }
    // The idle step has new work.
    void Kick() { SchedulePump(); }
    // Background work that runs from the event loop has waited too long for the queue to empty:
    // while this says so, the queue returns to the event loop after each job before the next.
    void setYieldQuery(std::function<bool()> query) { FYieldQuery = std::move(query); }

    bool Running() const { return FRunning; }
    int Waiting() const;
    int Capacity() const { return FCapacity; }

private:
    // Clients' lines taken in turn.
    struct TLanes {
        std::map<QString, std::deque<TJob>> lines;
        std::deque<QString> turns; // clients with waiting jobs, the next first
        bool Push(const QString &client, TJob job, int capacity);
        bool Pop(TJob *job);
        int Waiting() const;
    };

    // The next job: the service's own first, then token holders', then anonymous ones.
    bool Next(TJob *job);
    void SchedulePump();
    void Pump();

    int FCapacity;
    std::deque<TJob> FInternal;
    TLanes FTokenHolders;
    TLanes FAnonymous;
    TIdleStep FIdleStep;
    std::function<bool()> FYieldQuery;
    bool FRunning = false;
    bool FScheduled = false;
};
