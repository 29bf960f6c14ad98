/*
 * Opens a pseudo-terminal in raw mode at 57600 baud, optionally publishes its slave under a
 * symlink, and joins the master to a StreamSession through an FdStream. The session's writes go to
 * the stream, and the stream's received bytes, with their age, go to the session's feed. The
 * destructor undoes this in reverse: stream first, then the link, then both descriptors.
 */
#include "ptyendpoint.h"

#include "fdstream.h"
#include "streamsession.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace mxsim {

PtyEndpoint::PtyEndpoint(SimCore &core, QObject *parent) : QObject(parent), m_core(core) {}

PtyEndpoint::~PtyEndpoint()
{
    // The stream only reads and writes the master and does not close it, so it goes before the
    // master is closed.
    m_stream.reset();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyEndpoint::open(const QString &linkPath, QString *error)
{
    char name[256] = {};
    termios tio{};
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B57600);
    ::cfsetospeed(&tio, B57600);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    if (::openpty(&m_master, &m_slave, name, &tio, nullptr) != 0) {
        if (error)
            *error =
                QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    m_slavePath = QString::fromLocal8Bit(name);

    if (!linkPath.isEmpty()) {
        // Any existing file at the link path is removed first, because QFile::link does not
        // replace one.
        QFile::remove(linkPath);
        if (!QFile::link(m_slavePath, linkPath)) {
            if (error)
                *error = QStringLiteral("cannot make link %1 -> %2").arg(linkPath, m_slavePath);
            // The pty stays open after this failure; its descriptors are closed by the destructor.
            return false;
        }
        m_linkPath = linkPath;
    }

    m_session = new StreamSession(m_core, QStringLiteral("pty"), this);
    m_stream = std::make_unique<FdStream>(m_master, FdStream::Kind::Terminal);
    // Both lambdas capture this; the session and the stream are owned by this endpoint and end
    // with it.
    m_session->write = [this](const QByteArray &b) { m_stream->write(b); };
    m_stream->received = [this](const QByteArray &b, qint64 ageNs) { m_session->feed(b, ageNs); };
    return true;
}

} // namespace mxsim
