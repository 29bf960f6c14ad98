#include "commandqueue.h"

#include <QTimer>

TCommandQueue::TCommandQueue(int capacity, QObject *parent) : QObject(parent), FCapacity(capacity)
{
}

bool TCommandQueue::Enqueue(TJob job)
{
    if (int(FJobs.size()) - FInternal >= FCapacity)
        return false;
    FJobs.emplace_back(std::move(job), false);
    SchedulePump();
    return true;
}

void TCommandQueue::EnqueueInternal(TJob job)
{
    FJobs.emplace_back(std::move(job), true);
    ++FInternal;
    SchedulePump();
}

void TCommandQueue::SchedulePump()
{
    if (FScheduled)
        return;
    FScheduled = true;
    QTimer::singleShot(0, this, &TCommandQueue::Pump);
}

void TCommandQueue::Pump()
{
    FScheduled = false;
    // A pump that fires inside a running job's wait leaves the job alone; the job's end pumps.
    if (FRunning)
        return;
    FRunning = true;
    bool more = false;
    if (!FJobs.empty()) {
        auto [job, internal] = std::move(FJobs.front());
        FJobs.pop_front();
        if (internal)
            --FInternal;
        job();
        more = true;
    } else if (FIdleStep) {
        more = FIdleStep();
    }
    FRunning = false;
    if (more || !FJobs.empty())
        SchedulePump();
}
