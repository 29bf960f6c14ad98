// The HTTP/1.1 front of matrix-web on a plain QTcpServer: it counts connections in all and per
// client before reading a byte, gives each to a THttpConnection, and hands WebSocket upgrades
// to the socket side with their incoming messages and unsent output bounded.
#pragma once

#include "httplimits.h"

#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QWebSocketServer>
#include <optional>

class THttpApplication;
class TProxyTrust;
class QWebSocket;

class THttpFront : public QTcpServer {
    Q_OBJECT
public:
    THttpFront(THttpApplication &application, const TProxyTrust &proxies, const THttpLimits &limits,
               QObject *parent = nullptr);

    void setTls(const QSslConfiguration &configuration) { FTls = configuration; }

signals:
    // An accepted event socket; the receiver owns it.
    void webSocketConnected(QWebSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void HandOff(QTcpSocket *socket);
    void TakeWebSockets();

    THttpApplication &FApplication;
    const TProxyTrust &FProxies;
    const THttpLimits &FLimits;
    std::optional<QSslConfiguration> FTls;
    QWebSocketServer FWebSockets;
    QHash<QString, int> FPerClient;
    int FTotal = 0;
};
