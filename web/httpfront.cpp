#include "httpfront.h"

#include "httpconnection.h"
#include "proxytrust.h"

#include <QSslSocket>
#include <QWebSocket>

namespace {
// An event socket's read buffer: a few of the small messages it may send.
constexpr qint64 kWebSocketReadBuffer = 64 * 1024;
} // namespace

THttpFront::THttpFront(THttpApplication &application, const TProxyTrust &proxies,
                       const THttpLimits &limits, QObject *parent)
    : QTcpServer(parent), FApplication(application), FProxies(proxies), FLimits(limits),
      FWebSockets(QStringLiteral("matrix-web"), QWebSocketServer::NonSecureMode)
{
    FWebSockets.setHandshakeTimeout(FLimits.headerMs);
    connect(&FWebSockets, &QWebSocketServer::newConnection, this, &THttpFront::TakeWebSockets);
}

void THttpFront::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = FTls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const QString client = peer.toString();
    // Refused at once: the descriptor goes back before anything is read, so a flood of
    // connections never reaches the open-files limit and everyone else is still served.
    const bool perClientFull =
        !FProxies.Trusted(peer) && FPerClient.value(client) >= FLimits.perClient;
    if (FTotal >= FLimits.connections || perClientFull) {
        socket->abort();
        delete socket;
        return;
    }
    const bool reserve = FTotal >= FLimits.connections - FLimits.tokenReserve;
    ++FTotal;
    ++FPerClient[client];
    connect(socket, &QObject::destroyed, this, [this, client] {
        --FTotal;
        if (--FPerClient[client] <= 0)
            FPerClient.remove(client);
    });
    if (FTls) {
        auto *tls = static_cast<QSslSocket *>(socket);
        tls->setSslConfiguration(*FTls);
        tls->startServerEncryption();
    }
    auto *connection = new THttpConnection(socket, FApplication, FProxies, FLimits,
                                           FTls.has_value(), reserve, this);
    connect(connection, &THttpConnection::upgradeRequested, this, &THttpFront::HandOff);
}

void THttpFront::HandOff(QTcpSocket *socket)
{
    socket->setReadBufferSize(kWebSocketReadBuffer);
    // Pongs and answers to a client that does not read pile up here; past the limit it goes.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (socket->bytesToWrite() > FLimits.output)
            socket->abort();
    });
    FWebSockets.handleConnection(socket);
}

void THttpFront::TakeWebSockets()
{
    while (FWebSockets.hasPendingConnections()) {
        QWebSocket *socket = FWebSockets.nextPendingConnection();
        socket->setMaxAllowedIncomingFrameSize(quint64(FLimits.wsMessage));
        socket->setMaxAllowedIncomingMessageSize(quint64(FLimits.wsMessage));
        emit webSocketConnected(socket);
    }
}
