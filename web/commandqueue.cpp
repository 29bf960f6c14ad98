#include "commandqueue.h"

#include <QTimer>

bool TCommandQueue::TLanes::Push(const QString &client, TJob job, int capacity)
{
    std::deque<TJob> &line = lines[client];
    if (int(line.size()) >= capacity)
        return false;
    if (line.empty())
        turns.push_back(client);
    line.push_back(std::move(job));
    return true;
}

bool TCommandQueue::TLanes::Pop(TJob *job)
{
    if (turns.empty())
        return false;
    const QString client = turns.front();
    turns.pop_front();
    std::deque<TJob> &line = lines[client];
    *job = std::move(line.front());
    line.pop_front();
    if (line.empty())
        lines.erase(client);
    else
        turns.push_back(client);
    return true;
}

int TCommandQueue::TLanes::Waiting() const
{
    int count = 0;
    for (const auto &[client, line] : lines)
        count += int(line.size());
    return count;
}

TCommandQueue::TCommandQueue(int capacity, QObject *parent) : QObject(parent), FCapacity(capacity)
{
}

int TCommandQueue::Waiting() const
{
    return int(FInternal.size()) + FTokenHolders.Waiting() + FAnonymous.Waiting();
}

bool TCommandQueue::Enqueue(const QString &client, bool priority, TJob job)
{
    if (!(priority ? FTokenHolders : FAnonymous).Push(client, std::move(job), FCapacity))
        return false;
    SchedulePump();
    return true;
}

void TCommandQueue::EnqueueInternal(TJob job)
{
    FInternal.push_back(std::move(job));
    SchedulePump();
}

void TCommandQueue::SchedulePump()
{
    if (FScheduled)
        return;
    FScheduled = true;
    QTimer::singleShot(0, this, &TCommandQueue::Pump);
}

bool TCommandQueue::Next(TJob *job)
{
    if (!FInternal.empty()) {
        *job = std::move(FInternal.front());
        FInternal.pop_front();
        return true;
    }
    return FTokenHolders.Pop(job) || FAnonymous.Pop(job);
}

void TCommandQueue::Pump()
{
    FScheduled = false;
    // A pump that fires inside a running job's wait leaves the job alone; the job's end pumps.
    if (FRunning)
        return;
    FRunning = true;
    // Jobs run back to back: the one that ends here is off the stack, and a trip round the event
    // loop before the next would only leave the matrix idle for it.
    bool ran = false;
    bool yielded = false;
    for (TJob job; !yielded && Next(&job); job = {}) {
        job();
        ran = true;
        yielded = FYieldQuery && FYieldQuery();
    }
    // After jobs, the idle step waits for a pump of its own, as it always yields to them.
    const bool more = yielded || (FIdleStep && (ran || FIdleStep()));
    FRunning = false;
    if (more)
        SchedulePump();
}
