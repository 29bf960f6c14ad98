// The network module's TCP control port: every connection is its own command link.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace mxsim {

class SimCore;
class TcpConnection;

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
    // Hands over each accepted descriptor as it is: the connection reads it itself, to learn
    // when its bytes came in.
    class Listener : public QTcpServer {
    public:
        explicit Listener(TcpEndpoint &endpoint) : m_endpoint(endpoint) {}

    protected:
        void incomingConnection(qintptr descriptor) override { m_endpoint.accept(int(descriptor)); }

    private:
        TcpEndpoint &m_endpoint;
    };

    void accept(int descriptor);

    SimCore &m_core;
    Listener m_server{*this};
    int m_connections = 0;
};

} // namespace mxsim
