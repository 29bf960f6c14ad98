#include "tcpendpoint.h"

#include "fdstream.h"
#include "streamsession.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mxsim {

// One accepted connection: its descriptor, the stream over it and the command link it carries.
class TcpConnection : public QObject {
    Q_OBJECT
public:
    TcpConnection(SimCore &core, int descriptor, QObject *parent)
        : QObject(parent), m_descriptor(descriptor),
          m_stream(descriptor, FdStream::Kind::Socket, this),
          m_session(core, QStringLiteral("tcp"), this)
    {
        const int on = 1;
        ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) | O_NONBLOCK);
        m_session.write = [this](const QByteArray &b) { m_stream.write(b); };
        // As the network module does: what it has sent still reaches the host before the close.
        m_session.close = [this] {
            m_closing = true;
            if (m_stream.allWritten())
                finish();
        };
        m_stream.received = [this](const QByteArray &b, qint64 ageNs) { m_session.feed(b, ageNs); };
        m_stream.ended = [this] { finish(); };
        connect(&m_stream, &FdStream::written, this, [this] {
            if (m_closing)
                finish();
        });
    }
    ~TcpConnection() override
    {
        m_stream.stop();
        ::close(m_descriptor);
    }

    std::function<void()> finished; // once, when the connection has ended for any reason

    // Ends the connection; its object goes when the event loop next runs, as this may be called
    // from inside its own handlers.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_stream.stop();
        ::shutdown(m_descriptor, SHUT_RDWR);
        deleteLater();
        if (finished)
            finished();
    }

private:
    int m_descriptor;
    FdStream m_stream;
    StreamSession m_session;
    bool m_closing = false;
    bool m_finished = false;
};

TcpEndpoint::TcpEndpoint(SimCore &core, QObject *parent) : QObject(parent), m_core(core) {}

bool TcpEndpoint::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server.listen(address, port)) {
        // Set on the listener, so that a request which comes before its connection is accepted
        // is stamped too; every accepted connection inherits it.
        FdStream::stampArrivals(int(m_server.socketDescriptor()));
        return true;
    }
    if (error)
        *error = QStringLiteral("tcp %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(m_server.errorString());
    return false;
}

void TcpEndpoint::accept(int descriptor)
{
    auto *connection = new TcpConnection(m_core, descriptor, this);
    connection->finished = [this] { emit connectionsChanged(--m_connections); };
    emit connectionsChanged(++m_connections);
}

void TcpEndpoint::closeConnections()
{
    for (TcpConnection *c : findChildren<TcpConnection *>(Qt::FindDirectChildrenOnly))
        c->finish();
}

} // namespace mxsim

#include "tcpendpoint.moc"
