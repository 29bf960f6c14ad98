// The network module's TCP control port: every connection is its own command link.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace mxsim {

class SimCore;

class TcpEndpoint : public QObject {
    Q_OBJECT
public:
    TcpEndpoint(SimCore &core, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    int connectionCount() const { return m_connections; }
    void closeConnections(); // drops every client connection

signals:
    void connectionsChanged(int count);

private:
    void accept();

    SimCore &m_core;
    QTcpServer m_server;
    int m_connections = 0;
};

} // namespace mxsim
