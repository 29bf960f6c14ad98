/*
 * Moves bytes between the Qt event loop and a raw descriptor that is either a socket or a pty
 * master. A read notifier drains the descriptor in 4096-byte chunks and passes each chunk to the
 * received callback with its age on arrival. Writes are queued and flushed; the write notifier is
 * on only while bytes remain, and written is emitted once the queue empties. The draining loops
 * need a non-blocking descriptor, and stop silences both directions without closing it.
 */
#include "fdstream.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace mxsim {

namespace {
constexpr qint64 kNsPerSecond = 1000000000;
constexpr qint64 kReadChunk = 4096;

qint64 toNs(const timespec &t)
{
    return qint64(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}
} // namespace

FdStream::FdStream(int fd, Kind kind, QObject *parent)
    : QObject(parent), m_fd(fd), m_kind(kind), m_readNotifier(fd, QSocketNotifier::Read),
      m_writeNotifier(fd, QSocketNotifier::Write)
{
    // Starts off because a writable descriptor would fire on every pass of the loop; flush turns
    // it on only while bytes are queued.
    m_writeNotifier.setEnabled(false);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &FdStream::readAvailable);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &FdStream::flush);
}

void FdStream::stampArrivals(int socket)
{
    // Asks the kernel to attach a nanosecond arrival time to data received on the socket, which
    // receive turns into an age.
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

void FdStream::stop()
{
    m_stopped = true;
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
}

void FdStream::readAvailable()
{
    char buffer[kReadChunk];
    // Reads until the descriptor reports nothing left, so one notifier activation drains all
    // queued data.
    while (!m_stopped) {
        qint64 ageNs = 0;
        const qint64 n = receive(buffer, kReadChunk, &ageNs);
        if (n > 0) {
            if (received)
                received(QByteArray(buffer, int(n)), ageNs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // The end of a socket; a pty's master neither ends nor fails while the simulator holds
        // its slave open.
        if (m_kind == Kind::Socket) {
            // Stops before ended runs, so no further activation or write reaches the closed
            // socket.
            stop();
            if (ended)
                ended();
        }
        return;
    }
}

qint64 FdStream::receive(char *buffer, qint64 size, qint64 *ageNs)
{
    // A pty carries no arrival stamps, so ageNs keeps the 0 the caller set.
    if (m_kind == Kind::Terminal)
        return ::read(m_fd, buffer, size_t(size));
    iovec data{buffer, size_t(size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const qint64 n = ::recvmsg(m_fd, &message, 0);
    // A result of 0 means the peer closed; readAvailable treats it as the end of the socket.
    if (n <= 0)
        return n;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        // The age is the wall-clock time now minus the kernel's arrival stamp, clamped at 0 if the
        // clock stepped back; without a stamp it stays 0.
        timespec stamp{}, now{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        ::clock_gettime(CLOCK_REALTIME, &now);
        *ageNs = qMax<qint64>(0, toNs(now) - toNs(stamp));
    }
    return n;
}

void FdStream::write(const QByteArray &bytes)
{
    // After stop, bytes are dropped instead of queued.
    if (m_stopped)
        return;
    m_pending.append(bytes);
    flush();
}

void FdStream::flush()
{
    while (!m_pending.isEmpty()) {
        const size_t size = size_t(m_pending.size());
        // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; the failure comes back as an
        // error and ends the loop instead.
        const qint64 n = m_kind == Kind::Socket
                             ? ::send(m_fd, m_pending.constData(), size, MSG_NOSIGNAL)
                             : ::write(m_fd, m_pending.constData(), size);
        if (n > 0) {
            // Only the sent prefix is removed after a partial write: with 100 bytes queued and 60
            // sent, 40 wait for the next pass.
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Full (the notifier says when it takes more), or a socket the peer has gone from,
        // which its read side reports.
        break;
    }
    // Armed only while bytes remain, so the notifier calls flush again once the descriptor can
    // take more.
    m_writeNotifier.setEnabled(!m_stopped && !m_pending.isEmpty());
    // Also fires when write was handed an empty array, since the queue is then empty at once.
    if (m_pending.isEmpty())
        emit written();
}

} // namespace mxsim
