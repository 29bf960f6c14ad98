// The network modules' UDP side: search answers on the search port, configuration records on
// the configuration port. Answers go only to the sender of the datagram, never broadcast.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <memory>
#include <vector>

namespace mxsim {

class SimCore;

class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    UdpEndpoint(SimCore &core, QObject *parent = nullptr);
    bool bind(const QHostAddress &address, quint16 searchPort, quint16 configPort,
              bool broadcastListen, QString *error);
    QHostAddress address() const { return m_address; }
    quint16 searchPort() const { return m_search.localPort(); }
    quint16 configPort() const { return m_config.localPort(); }
    void setAnswerFixedPorts(bool fixed) { m_answerFixedPorts = fixed; }

private:
    void readAll(QUdpSocket *from, bool search);
    void answerSearch(const QHostAddress &to, quint16 port);
    void answerConfig(const QByteArray &request, const QHostAddress &to, quint16 port);
    void send(QUdpSocket &socket, const QList<QByteArray> &datagrams, int delayMs,
              const QHostAddress &to, quint16 port);

    SimCore &m_core;
    QHostAddress m_address;
    QUdpSocket m_search;
    QUdpSocket m_config;
    // Broadcasts (limited and the subnet's) arrive here, not at the unicast-bound sockets.
    std::vector<std::unique_ptr<QUdpSocket>> m_broadcastListeners;
    bool m_answerFixedPorts = false;
};

} // namespace mxsim
