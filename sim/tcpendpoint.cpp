#include "tcpendpoint.h"

#include "streamsession.h"

#include <QTcpSocket>

namespace mxsim {

TcpEndpoint::TcpEndpoint(SimCore &core, QObject *parent) : QObject(parent), m_core(core)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpEndpoint::accept);
}

bool TcpEndpoint::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("tcp %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(m_server.errorString());
    return false;
}

void TcpEndpoint::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *session = new StreamSession(m_core, QStringLiteral("tcp"), socket);
        session->write = [socket](const QByteArray &b) {
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(b);
                socket->flush();
            }
        };
        session->close = [socket] { socket->disconnectFromHost(); };
        connect(socket, &QTcpSocket::readyRead, session,
                [socket, session] { session->feed(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            emit connectionsChanged(--m_connections);
        });
        emit connectionsChanged(++m_connections);
    }
}

void TcpEndpoint::closeConnections()
{
    for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>())
        s->abort();
}

} // namespace mxsim
