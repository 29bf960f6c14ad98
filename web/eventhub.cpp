/*
 * Keeps the clients of the event socket and turns changes in the matrix's state into JSON events.
 * A new socket is sent the whole status at once. After that, StateChanged compares the service's
 * state with FSent, broadcasts one event per field that differs, then takes the new state as sent.
 * One timer handles keep-alive for every client. Sockets to be aborted are gathered first and
 * aborted after each loop, since an abort removes its client from FClients.
 */
#include "eventhub.h"

#include "matrixservice.h"
#include "statejson.h"

#include <QJsonDocument>

namespace {
// The keep-alive check runs this many times per pong deadline.
constexpr int kChecksPerDeadline = 4;

QJsonObject Event(const QString &name, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), name);
    return fields;
}
} // namespace

TEventHub::TEventHub(TMatrixService &service, const THttpLimits &limits, QObject *parent)
    : QObject(parent), FService(service), FSent(service.State()), FLimits(limits)
{
    // Example: ping 30000 ms and pong 10000 ms give 10000 / 4 = 2500 ms. The floor of 1 keeps
    // limits below 4 ms from making a zero interval, which would fire on every turn of the event
    // loop.
    FKeepAlive.setInterval(
        std::max(1, std::min(FLimits.wsPingMs, FLimits.wsPongMs) / kChecksPerDeadline));
    connect(&FKeepAlive, &QTimer::timeout, this, &TEventHub::KeepAlive);
    FKeepAlive.start();
    connect(&FService.Session(), &TCommandSession::stateChanged, this, &TEventHub::StateChanged);
    connect(&FService, &TMatrixService::onlineChanged, this, &TEventHub::OnlineChanged);
}

void TEventHub::Add(std::unique_ptr<QWebSocket> socket)
{
    QWebSocket *raw = socket.get();
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { Remove(raw); });
    // The client is looked up by pointer, since its place in FClients moves as others join and
    // leave. Clearing pongDue lets the next ping go out.
    connect(raw, &QWebSocket::pong, this, [this, raw] {
        for (TClient &client : FClients)
            if (client.socket.get() == raw)
                client.pongDue.invalidate();
    });
    const QJsonObject status =
        Event(QStringLiteral("status"),
              {{QStringLiteral("status"), StateJson::Status(FService.State(), FService.Online())}});
    raw->sendTextMessage(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
    // pongDue starts invalid, so no pong is awaited yet. lastPing starts at joining, so the first
    // ping goes out wsPingMs after it.
    TClient client{std::move(socket), {}, {}};
    client.lastPing.start();
    FClients.push_back(std::move(client));
}

void TEventHub::KeepAlive()
{
    QList<QPointer<QWebSocket>> silent;
    for (TClient &client : FClients) {
        // A client still within its pong deadline gets no new ping. So at most one ping per client
        // is unanswered at a time.
        if (client.pongDue.isValid() && client.pongDue.elapsed() > FLimits.wsPongMs) {
            silent << client.socket.get();
        } else if (!client.pongDue.isValid() && client.lastPing.elapsed() >= FLimits.wsPingMs) {
            client.socket->ping();
            client.pongDue.start();
            client.lastPing.start();
        }
    }
    Abort(silent);
}

void TEventHub::Abort(const QList<QPointer<QWebSocket>> &sockets)
{
    // A pointer that has become null by now is skipped.
    for (const QPointer<QWebSocket> &socket : sockets)
        if (socket)
            socket->abort();
}

void TEventHub::Remove(QWebSocket *socket)
{
    for (auto it = FClients.begin(); it != FClients.end(); ++it) {
        if (it->socket.get() == socket) {
            // Not deleted inside its own signal.
            it->socket.release()->deleteLater();
            FClients.erase(it);
            return;
        }
    }
}

void TEventHub::Broadcast(const QJsonObject &event)
{
    // Every command that changes a route ends here: with nobody listening, nothing is written.
    if (FClients.empty())
        return;
    const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    QList<QPointer<QWebSocket>> full;
    for (const TClient &client : FClients) {
        client.socket->sendTextMessage(text);
        // A client that does not read is not given more to hold.
        if (client.socket->bytesToWrite() > FLimits.output)
            full << client.socket.get();
    }
    Abort(full);
}

void TEventHub::OnlineChanged(bool online)
{
    Broadcast(
        Event(QStringLiteral("link"), {{QStringLiteral("link"), StateJson::LinkText(online)}}));
}

void TEventHub::StateChanged()
{
    const TDeviceState now = FService.State();
    // "known" tells an unknown power state apart from off.
    if (now.power != FSent.power)
        Broadcast(Event(QStringLiteral("power"),
                        {{QStringLiteral("on"), StateJson::Power(now.power)},
                         {QStringLiteral("known"), now.power != TPower::Unknown}}));
    if (now.info != FSent.info)
        Broadcast(Event(QStringLiteral("device"),
                        {{QStringLiteral("device"), StateJson::Device(now.info)}}));
    // Events number ports from 1; the state arrays are indexed from 0.
    for (int n = 1; n <= kPortCount; ++n) {
        const size_t i = size_t(n - 1);
        if (now.routes[i] != FSent.routes[i])
            Broadcast(Event(QStringLiteral("route"),
                            {{QStringLiteral("output"), n},
                             {QStringLiteral("input"), StateJson::Route(now.routes[i])}}));
        for (bool output : {false, true}) {
            const TPortState state = (output ? now.outputs : now.inputs)[i];
            if (state != (output ? FSent.outputs : FSent.inputs)[i])
                Broadcast(Event(QStringLiteral("connection"),
                                {{QStringLiteral("port"), n},
                                 {QStringLiteral("kind"),
                                  output ? QStringLiteral("output") : QStringLiteral("input")},
                                 {QStringLiteral("connected"), StateJson::Connection(state)}}));
        }
    }
    for (size_t i = 0; i < kSwitchCount; ++i)
        if (now.switches[i] != FSent.switches[i])
            Broadcast(Event(QStringLiteral("switch"),
                            {{QStringLiteral("name"), StateJson::SwitchName(TSwitch(i))},
                             {QStringLiteral("on"), StateJson::Switch(now.switches[i])}}));
    // This is only updated after all the comparisons. Several changes between two calls therefore
    // reach the clients as their latest values only.
    FSent = now;
}
