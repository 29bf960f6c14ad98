#include "eventwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

void TEventWait::Cycle(std::chrono::milliseconds interval)
{
    FWoken = false;
    ++FDepth;
    QCoreApplication::processEvents();
    if (FWoken) {
        --FDepth;
        return;
    }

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
    --FDepth;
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
