// The matrix on an MQTT broker: its state as retained topics (published on change and again
// after every reconnect), Home Assistant discovery, and commands from "…/set" topics run through
// the matrix service's queue as API requests are, one at a time, the latest per output winning
// while they wait. The broker's access rules are the gate: MQTT commands carry no token.
#pragma once

#include "mqttclient.h"
#include "mqttcommand.h"
#include "mqttoptions.h"
#include "mqtttopics.h"
#include "settingswatch.h"
#include "websettings.h"

#include <QElapsedTimer>
#include <QSet>
#include <deque>
#include <map>

class TMatrixService;
struct TWebOptions;

class TMqttBridge : public QObject {
    Q_OBJECT
public:
    // options.mqtt.panelUrl is the configuration link as given or as main derived it.
    TMqttBridge(TMatrixService &service, const TWebOptions &options, QObject *parent = nullptr);

    bool Start(QString *error);
    // Clears every retained message of this matrix (state and discovery) instead of publishing,
    // then disconnects; removed() once the broker has them.
    bool StartRemoval(QString *error);
    QString DeviceId() const { return FDeviceId; }

signals:
    void removed();

private:
    struct TQueued {
        TMqttCommand command;
        QString topic;
        QByteArray payload;
    };

    void ConnectedChanged(bool connected);
    void Message(const QString &topic, const QByteArray &payload);
    void Reload();
    // Publishes what differs from what the broker was last given; `all` forgets that first.
    void Publish(bool all);
    void Retain(const QString &topic, const QByteArray &payload);
    QList<QPair<QString, QByteArray>> Discovery() const;
    void Enqueue(TQueued queued);
    void RunNext();
    TWebResult Run(const TMqttCommand &command);
    void Refuse(const QString &topic, const QByteArray &payload, const TWebResult &refusal);
    bool LogOnce(const QString &kind, const QString &topic);
    bool ResultAllowed(const QString &topic);

    TMatrixService &FService;
    TWebSettings FSettings;
    QString FDeviceId;
    TMqttOptions FOptions;
    TMqttTopics FTopics;
    TMqttClient FClient;
    TSettingsWatch FWatch;
    TStoredTags FTags;
    QList<TPreset> FPresets;
    bool FRemoving = false;
    std::map<QString, QByteArray> FSent;
    std::map<QString, TQueued> FWaiting; // by slot
    std::deque<QString> FOrder;          // slots in the order they were first asked for
    bool FRunning = false;
    QTimer FRetry;
    QSet<QString> FLogged;
    // Refusals of malformed messages sent per command topic in its current window. Only the
    // bridge's own command topics are refused, so the map stays small.
    struct TResultWindow {
        QElapsedTimer clock;
        int sent = 0;
    };
    std::map<QString, TResultWindow> FResultWindows;
};
