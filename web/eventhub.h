// The WebSocket clients of /api/v1/events and what they are told: the whole status when they
// join, then every change of routes, power, switches, connections, device and link as it happens.
// Each is pinged now and then and closed when its pong does not come in time, or when it leaves
// more unread than the output limit.
#pragma once

#include "httplimits.h"
#include "matrixstate.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <memory>
#include <vector>

class TMatrixService;

class TEventHub : public QObject {
    Q_OBJECT
public:
    TEventHub(TMatrixService &service, const THttpLimits &limits, QObject *parent = nullptr);

    void Add(std::unique_ptr<QWebSocket> socket);
    int ClientCount() const { return int(FClients.size()); }

private:
    struct TClient {
        std::unique_ptr<QWebSocket> socket;
        QElapsedTimer pongDue;  // since the ping whose pong is awaited; invalid while none is
        QElapsedTimer lastPing; // since the last ping (or joining)
    };

    void KeepAlive();
    void StateChanged();
    void OnlineChanged(bool online);
    void Broadcast(const QJsonObject &event);
    void Remove(QWebSocket *socket);
    // Aborting emits `disconnected`, which removes from FClients: never inside a loop over it.
    static void Abort(const QList<QPointer<QWebSocket>> &sockets);

    TMatrixService &FService;
    TDeviceState FSent; // what the clients were last told
    const THttpLimits &FLimits;
    QTimer FKeepAlive;
    std::vector<TClient> FClients;
};
