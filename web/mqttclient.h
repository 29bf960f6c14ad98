// One MQTT connection through libmosquitto, driven from the Qt thread: the library's socket under
// QSocketNotifiers and a timer for its keep-alive work, so every callback (and every command the
// bridge queues from one) runs in the thread that owns the command session. A lost broker is
// retried with growing pauses; the last will says "gone" for us when the broker loses us.
#pragma once

#include "reconnect.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <memory>

struct mosquitto;
struct mosquitto_message;
struct TMqttOptions;

class TMqttClient : public QObject {
    Q_OBJECT
public:
    struct TWill {
        QString topic;
        QByteArray payload;
    };

    TMqttClient(const TMqttOptions &options, const QString &clientId, const TWill &will,
                QObject *parent = nullptr);
    ~TMqttClient() override;
    TMqttClient(const TMqttClient &) = delete;
    TMqttClient &operator=(const TMqttClient &) = delete;

    // False with *error set when the options cannot make a connection (a TLS file it refuses).
    bool Start(QString *error);
    bool Connected() const { return FConnected; }
    // Subscribed again after every reconnect.
    void Subscribe(const QStringList &patterns) { FPatterns = patterns; }
    // Dropped while not connected: the bridge publishes everything again once connected.
    void Publish(const QString &topic, const QByteArray &payload, bool retain);
    // Closes without the will once the broker has every message published so far (only some
    // are in flight at a time); disconnected() once it is closed.
    void Disconnect();

signals:
    void connectedChanged(bool connected);
    void messageReceived(const QString &topic, const QByteArray &payload);
    void disconnected();

private:
    static void OnConnect(mosquitto *handle, void *self, int code);
    static void OnMessage(mosquitto *handle, void *self, const mosquitto_message *message);
    static void OnPublish(mosquitto *handle, void *self, int messageId);
    void DisconnectWhenDone();
    void Attempt();
    void Attach();
    void Detach();
    // After each call into the library: a closed socket is a lost connection; otherwise the
    // call may have queued bytes, written when the socket takes them.
    void Settle(int code);
    void Lost();
    // The next attempt after the current pause, which then doubles; nothing while one waits.
    void RetryLater();

    struct THandleDeleter {
        void operator()(mosquitto *handle) const;
    };
    std::unique_ptr<mosquitto, THandleDeleter> FHandle;
    QString FHost;
    int FPort;
    int FKeepAlive;
    bool FTls;
    QString FCaFile;
    QStringList FPatterns;
    std::unique_ptr<QSocketNotifier> FReader;
    std::unique_ptr<QSocketNotifier> FWriter;
    QTimer FMiscTimer;
    // Pauses between attempts to reach the broker, as the link to the matrix has them; the link's
    // TReconnect tries through the command session, so the broker has its own timer.
    static constexpr TBackoff kBackoff{std::chrono::milliseconds(500),
                                       std::chrono::milliseconds(8000)};
    QTimer FRetry;
    std::chrono::milliseconds FPause = kBackoff.first;
    bool FConnected = false;
    bool FClosing = false;
    int FUnacknowledged = 0; // published, not yet confirmed by the broker
};
