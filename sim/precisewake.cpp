#include "precisewake.h"

#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mxsim {

namespace {
constexpr qint64 kNsPerSecond = 1000000000;
}

PreciseWake::PreciseWake(QObject *parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        qFatal("timerfd_create failed: %s",
               std::strerror(errno)); // out of descriptors: nothing can run
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PreciseWake::fired);
}

PreciseWake::~PreciseWake()
{
    delete m_notifier;
    ::close(m_fd);
}

void PreciseWake::start(qint64 waitNs)
{
    // An all-zero value would disarm the timer instead of firing it.
    const qint64 ns = qMax<qint64>(waitNs, 1);
    itimerspec deadline{};
    deadline.it_value.tv_sec = time_t(ns / kNsPerSecond);
    deadline.it_value.tv_nsec = long(ns % kNsPerSecond);
    timerfd_settime(m_fd, 0, &deadline, nullptr);
}

void PreciseWake::stop()
{
    const itimerspec disarmed{};
    timerfd_settime(m_fd, 0, &disarmed, nullptr);
}

void PreciseWake::fired()
{
    std::uint64_t expirations = 0;
    // Nothing to read: the wake-up was re-armed or stopped after it had fired.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
        return;
    emit timeout();
}

} // namespace mxsim
