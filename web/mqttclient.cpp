#include "mqttclient.h"

#include "mqttoptions.h"

#include <QDebug>
#include <mosquitto.h>

namespace {
using namespace std::chrono_literals;
// How often the library's keep-alive work runs: pings are due every keep-alive (at least five
// seconds), and a broker that stopped answering is noticed within this much of its deadline.
constexpr std::chrono::milliseconds kMiscInterval = 250ms;
// The broker holds on to retained state and discovery; QoS 1 has it there even when the
// connection drops right after the publish.
constexpr int kQos = 1;
// Messages taken or sent per notification; the notifier fires again for the rest.
constexpr int kPacketsPerCall = 16;
const char *const kSystemAuthorities = "/etc/ssl/certs";

void InitLibrary()
{
    static const int once = mosquitto_lib_init();
    Q_UNUSED(once);
}
} // namespace

void TMqttClient::THandleDeleter::operator()(mosquitto *handle) const
{
    mosquitto_destroy(handle);
}

TMqttClient::TMqttClient(const TMqttOptions &options, const QString &clientId, const TWill &will,
                         QObject *parent)
    : QObject(parent), FHost(options.host), FPort(options.port),
      FKeepAlive(options.keepAliveSeconds), FTls(options.tls), FCaFile(options.caFile)
{
    InitLibrary();
    FHandle.reset(mosquitto_new(clientId.toUtf8().constData(), true, this));
    mosquitto_connect_callback_set(FHandle.get(), &TMqttClient::OnConnect);
    mosquitto_message_callback_set(FHandle.get(), &TMqttClient::OnMessage);
    mosquitto_publish_callback_set(FHandle.get(), &TMqttClient::OnPublish);
    // Commands and state are a few bytes each: Nagle's wait for the previous acknowledgement
    // (delayed by the peer) would add tens of milliseconds to each.
    mosquitto_int_option(FHandle.get(), MOSQ_OPT_TCP_NODELAY, 1);
    if (!options.user.isEmpty())
        mosquitto_username_pw_set(
            FHandle.get(), options.user.toUtf8().constData(),
            options.password.isEmpty() ? nullptr : options.password.toUtf8().constData());
    const QByteArray willTopic = will.topic.toUtf8();
    mosquitto_will_set(FHandle.get(), willTopic.constData(), int(will.payload.size()),
                       will.payload.constData(), kQos, true);
    FMiscTimer.setInterval(kMiscInterval);
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, &TMqttClient::Attempt);
    connect(&FMiscTimer, &QTimer::timeout, this,
            [this] { Settle(mosquitto_loop_misc(FHandle.get())); });
}

TMqttClient::~TMqttClient()
{
    FReader.reset();
    FWriter.reset();
}

bool TMqttClient::Start(QString *error)
{
    if (FTls) {
        const QByteArray ca = FCaFile.toUtf8();
        const int rc = FCaFile.isEmpty()
                           ? mosquitto_tls_set(FHandle.get(), nullptr, kSystemAuthorities, nullptr,
                                               nullptr, nullptr)
                           : mosquitto_tls_set(FHandle.get(), ca.constData(), nullptr, nullptr,
                                               nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("MQTT TLS: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    Attempt();
    return true;
}

void TMqttClient::Attempt()
{
    if (FClosing)
        return;
    const QByteArray host = FHost.toUtf8();
    const int rc = mosquitto_connect_async(FHandle.get(), host.constData(), FPort, FKeepAlive);
    if (rc != MOSQ_ERR_SUCCESS) {
        RetryLater();
        return;
    }
    Attach();
}

void TMqttClient::Attach()
{
    Detach();
    const int socket = mosquitto_socket(FHandle.get());
    if (socket < 0) {
        RetryLater();
        return;
    }
    FReader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read, this);
    connect(FReader.get(), &QSocketNotifier::activated, this,
            [this] { Settle(mosquitto_loop_read(FHandle.get(), kPacketsPerCall)); });
    FWriter = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write, this);
    connect(FWriter.get(), &QSocketNotifier::activated, this,
            [this] { Settle(mosquitto_loop_write(FHandle.get(), kPacketsPerCall)); });
    // A connect in progress is done when the socket takes writes.
    FWriter->setEnabled(true);
    FMiscTimer.start();
}

// Often called from a notifier's own signal: the notifiers are switched off at once (the
// descriptor number may be reused by the next connection) and deleted once that returns.
void TMqttClient::Detach()
{
    for (std::unique_ptr<QSocketNotifier> *notifier : {&FReader, &FWriter})
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    FMiscTimer.stop();
}

void TMqttClient::Settle(int code)
{
    if (mosquitto_socket(FHandle.get()) < 0) {
        Lost();
        return;
    }
    if (code != MOSQ_ERR_SUCCESS && code != MOSQ_ERR_NO_CONN)
        qWarning().noquote() << "MQTT:" << QString::fromUtf8(mosquitto_strerror(code));
    if (FWriter)
        FWriter->setEnabled(mosquitto_want_write(FHandle.get()));
}

// The library has closed its socket (inside its read, write or keep-alive work, so no disconnect
// callback is needed to learn it); the notifiers on it go first.
void TMqttClient::Lost()
{
    if (!FReader)
        return;
    Detach();
    // Whatever was in flight is gone with the session; everything is published again.
    FUnacknowledged = 0;
    const bool was = FConnected;
    FConnected = false;
    if (was)
        emit connectedChanged(false);
    if (FClosing) {
        emit disconnected();
        return;
    }
    RetryLater();
}

void TMqttClient::RetryLater()
{
    if (FRetry.isActive())
        return;
    FRetry.start(FPause);
    FPause = std::min(FPause * 2, kBackoff.longest);
}

void TMqttClient::Publish(const QString &topic, const QByteArray &payload, bool retain)
{
    if (!FConnected)
        return;
    const QByteArray name = topic.toUtf8();
    const int rc = mosquitto_publish(FHandle.get(), nullptr, name.constData(), int(payload.size()),
                                     payload.constData(), kQos, retain);
    if (rc == MOSQ_ERR_SUCCESS)
        ++FUnacknowledged;
    Settle(rc);
}

void TMqttClient::Disconnect()
{
    FClosing = true;
    FRetry.stop();
    if (!FReader) {
        emit disconnected();
        return;
    }
    DisconnectWhenDone();
}

void TMqttClient::DisconnectWhenDone()
{
    if (FClosing && FUnacknowledged == 0)
        Settle(mosquitto_disconnect(FHandle.get()));
}

void TMqttClient::OnConnect(mosquitto *, void *self, int code)
{
    auto *client = static_cast<TMqttClient *>(self);
    if (code != 0) {
        qWarning().noquote() << "MQTT broker refused the connection:"
                             << QString::fromUtf8(mosquitto_connack_string(code));
        return; // the broker closes the connection; Lost() retries
    }
    client->FRetry.stop();
    client->FPause = kBackoff.first;
    for (const QString &pattern : client->FPatterns)
        mosquitto_subscribe(client->FHandle.get(), nullptr, pattern.toUtf8().constData(), kQos);
    client->FConnected = true;
    emit client->connectedChanged(true);
}

void TMqttClient::OnPublish(mosquitto *, void *self, int)
{
    auto *client = static_cast<TMqttClient *>(self);
    client->FUnacknowledged = std::max(0, client->FUnacknowledged - 1);
    client->DisconnectWhenDone();
}

void TMqttClient::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<TMqttClient *>(self);
    emit client->messageReceived(
        QString::fromUtf8(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen));
}
