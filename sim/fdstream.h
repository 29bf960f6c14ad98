// Moves a command link's bytes over one non-blocking descriptor, a TCP connection or the pty's
// master: reads what has come in, with how long ago it came in, and writes, keeping what the
// descriptor cannot take yet until it can.
//
// The age is what lets a paced line start where a real one would: a serial line begins to carry
// the host's bytes when the host writes them, not when this process wakes up to read them. A
// socket tells it from the kernel's receive time stamp, once stampArrivals() was called on it or
// on the listener it came from; a pty cannot, and its bytes count as received when read.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace mxsim {

class FdStream : public QObject {
    Q_OBJECT
public:
    enum class Kind { Socket, Terminal };

    // The descriptor stays the caller's to close; this only reads and writes it.
    FdStream(int fd, Kind kind, QObject *parent = nullptr);

    // Has the kernel note when each byte of `socket` arrives.
    static void stampArrivals(int socket);

    std::function<void(const QByteArray &bytes, qint64 ageNs)> received;
    std::function<void()> ended; // a socket's peer closed it or it failed

    void write(const QByteArray &bytes);
    bool allWritten() const { return m_pending.isEmpty(); }
    void stop(); // reads and writes nothing more; safe to call from inside `received`

signals:
    void written(); // everything handed to write() is in the descriptor now

private:
    void readAvailable();
    qint64 receive(char *buffer, qint64 size, qint64 *ageNs);
    void flush();

    int m_fd;
    Kind m_kind;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    QByteArray m_pending;
    bool m_stopped = false;
};

} // namespace mxsim
