// The other side of the broker in a test: a libmosquitto client on its own network thread that
// records every message it sees (retained ones too) and lets the test wait for a topic to carry
// a payload. Every method may be called from the test's thread.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <functional>
#include <mosquitto.h>

namespace MqttTest {

// One received message, stored together with the flag that tells a retained message from a live
// one.
struct TMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

class TMqttProbe {
public:
    explicit TMqttProbe(const QString &id)
    {
        mosquitto_lib_init();
        // Passing this object as the client's user data lets the capture-less callbacks below find
        // their probe. Each callback runs on the library's network thread, so it changes state
        // only under FMutex and wakes any waiters.
        FHandle = mosquitto_new(id.toUtf8().constData(), true, this);
        mosquitto_int_option(FHandle, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_connect_callback_set(FHandle, [](mosquitto *, void *self, int rc) {
            auto *probe = static_cast<TMqttProbe *>(self);
            QMutexLocker lock(&probe->FMutex);
            // A refused connection leaves FConnected false, so Connect waits out its 5 seconds and
            // returns false.
            probe->FConnected = rc == 0;
            probe->FChanged.wakeAll();
        });
        mosquitto_subscribe_callback_set(FHandle,
                                         [](mosquitto *, void *self, int, int, const int *) {
                                             auto *probe = static_cast<TMqttProbe *>(self);
                                             QMutexLocker lock(&probe->FMutex);
                                             // Counts every subscription the broker confirms;
                                             // Subscribe compares it with the count taken before
                                             // its own request.
                                             ++probe->FSubscribed;
                                             probe->FChanged.wakeAll();
                                         });
        mosquitto_message_callback_set(
            FHandle, [](mosquitto *, void *self, const mosquitto_message *message) {
                auto *probe = static_cast<TMqttProbe *>(self);
                QMutexLocker lock(&probe->FMutex);
                probe->FMessages.append(
                    {QString::fromUtf8(message->topic),
                     QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                     message->retain});
                probe->FChanged.wakeAll();
            });
    }
    // Disconnecting first lets the network loop end on its own before it is joined and the handle
    // is freed.
    ~TMqttProbe()
    {
        mosquitto_disconnect(FHandle);
        mosquitto_loop_stop(FHandle, false);
        mosquitto_destroy(FHandle);
    }
    TMqttProbe(const TMqttProbe &) = delete;
    TMqttProbe &operator=(const TMqttProbe &) = delete;

    bool Connect(quint16 port, const QString &caFile = {})
    {
        // TLS must be configured before connecting; with no CA file, the connection is plain.
        if (!caFile.isEmpty() && mosquitto_tls_set(FHandle, caFile.toUtf8().constData(), nullptr,
                                                   nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS)
            return false;
        if (mosquitto_connect(FHandle, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(FHandle) != MOSQ_ERR_SUCCESS)
            return false;
        // This succeeds only once the connect callback has reported success, within 5 seconds.
        return Wait([this] { return FConnected; }, 5000);
    }

    // Waits until the broker confirms, so retained messages are on their way.
    bool Subscribe(const QString &pattern)
    {
        // The count is taken before the request so that an acknowledgement arriving quickly is not
        // missed.
        int before = 0;
        {
            QMutexLocker lock(&FMutex);
            before = FSubscribed;
        }
        if (mosquitto_subscribe(FHandle, nullptr, pattern.toUtf8().constData(), 1) !=
            MOSQ_ERR_SUCCESS)
            return false;
        return Wait([this, before] { return FSubscribed > before; }, 5000);
    }

    // Success means only that the library accepted the message, not that the broker has it.
    bool Publish(const QString &topic, const QByteArray &payload, bool retain = false, int qos = 1)
    {
        return mosquitto_publish(FHandle, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                 payload.constData(), qos, retain) == MOSQ_ERR_SUCCESS;
    }

    QList<TMessage> Messages() const
    {
        QMutexLocker lock(&FMutex);
        return FMessages;
    }
    void Clear()
    {
        QMutexLocker lock(&FMutex);
        FMessages.clear();
    }
    // The last payload seen on each topic.
    QMap<QString, QByteArray> Latest() const
    {
        // Messages are replayed in the order they arrived, so a later payload on a topic replaces
        // an earlier one.
        QMap<QString, QByteArray> latest;
        for (const TMessage &message : Messages())
            latest.insert(message.topic, message.payload);
        return latest;
    }
    // True once the last payload on `topic` is `payload`.
    bool WaitFor(const QString &topic, const QByteArray &payload, int timeoutMs = 10000)
    {
        return Wait(
            [&] {
                // Only the newest message on the topic counts: if a matching payload was followed
                // by a different one, the wait continues. Wait holds FMutex while this runs, so
                // FMessages can be read directly.
                for (qsizetype i = FMessages.size() - 1; i >= 0; --i)
                    if (FMessages[i].topic == topic)
                        return FMessages[i].payload == payload;
                return false;
            },
            timeoutMs);
    }
    // The first message after the first `skip` that satisfies `match`.
    std::optional<TMessage> WaitForMessage(const std::function<bool(const TMessage &)> &match,
                                           int timeoutMs = 10000, qsizetype skip = 0)
    {
        std::optional<TMessage> found;
        Wait(
            [&] {
                // Passing the current message count as skip lets a test ignore everything that
                // arrived before its own action. On timeout, the result stays empty.
                for (qsizetype i = skip; i < FMessages.size(); ++i)
                    if (match(FMessages[i])) {
                        found = FMessages[i];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

private:
    // Holds FMutex while checking the condition, and releases it while blocked, until the
    // condition holds or the deadline passes.
    bool Wait(const std::function<bool()> &done, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&FMutex);
        while (!done())
            if (!FChanged.wait(&FMutex, deadline))
                return done();
        return true;
    }

    mosquitto *FHandle = nullptr;
    mutable QMutex FMutex;
    QWaitCondition FChanged;
    QList<TMessage> FMessages;
    bool FConnected = false;
    int FSubscribed = 0;
};

} // namespace MqttTest
