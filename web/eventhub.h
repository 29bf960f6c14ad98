// The WebSocket clients of /api/v1/events and what they are told: the whole status when they
// join, then every change of routes, power, switches, connections, device and link as it happens.
#pragma once

#include "devicestate.h"

#include <QJsonObject>
#include <QObject>
#include <QWebSocket>
#include <memory>
#include <vector>

class TMatrixService;

class TEventHub : public QObject {
    Q_OBJECT
public:
    explicit TEventHub(TMatrixService &service, QObject *parent = nullptr);

    void Add(std::unique_ptr<QWebSocket> socket);
    int ClientCount() const { return int(FClients.size()); }

private:
    void StateChanged();
    void OnlineChanged(bool online);
    void Broadcast(const QJsonObject &event);
    void Remove(QWebSocket *socket);

    TMatrixService &FService;
    TDeviceState FSent; // what the clients were last told
    std::vector<std::unique_ptr<QWebSocket>> FClients;
};
