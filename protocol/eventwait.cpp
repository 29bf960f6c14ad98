#include "eventwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

namespace {
thread_local int gStackDepth = 0;

// Counts a wait on the object's and the thread's depth for as long as it runs.
class TDepthCount {
public:
    explicit TDepthCount(int &depth) : FDepth(depth)
    {
        ++FDepth;
        ++gStackDepth;
    }
    ~TDepthCount()
    {
        --FDepth;
        --gStackDepth;
    }
    TDepthCount(const TDepthCount &) = delete;
    TDepthCount &operator=(const TDepthCount &) = delete;

private:
    int &FDepth;
};
} // namespace

int TEventWait::StackDepth()
{
    return gStackDepth;
}

void TEventWait::Cycle(std::chrono::milliseconds interval)
{
    FWoken = false;
    const TDepthCount counted(FDepth);
    QCoreApplication::processEvents();
    if (FWoken)
        return;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(interval);

    // Waits may nest (a handler run during one wait starts another); each restores the outer loop.
    QEventLoop *outer = FLoop;
    FLoop = &loop;
    loop.exec();
    FLoop = outer;
}

void TEventWait::Wake()
{
    FWoken = true;
    if (FLoop)
        FLoop->quit();
}

void TEventWait::Hold(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}
