/*
 * Bridges the matrix service to an MQTT broker. Retained state and discovery topics are published
 * with unchanged payloads left out, and incoming command messages are parsed and kept one per
 * slot. They are handed to the service queue one at a time under the bridge's own client line.
 * Session state changes, link changes, settings reloads and a Home Assistant restart all lead to
 * Publish. A removal run instead publishes empty retained payloads on every topic and then
 * disconnects. Refusals are published on the result topic, rate-limited per topic, and a warning
 * for each unknown or malformed topic is logged at most once.
 */
#include "mqttbridge.h"

#include "matrixservice.h"
#include "mqttdiscovery.h"
#include "statejson.h"
#include "weboptions.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// The bridge's line in the service's queue.
const QString kQueueClient = QStringLiteral("mqtt");
using namespace std::chrono_literals;
// The service's queue was full: the waiting command is offered again after this.
constexpr std::chrono::milliseconds kRetry = 100ms;
// Refusals of malformed messages per topic and window: a flood of them must not become a flood
// back.
constexpr int kResultsPerWindow = 5;
// With a window of 1000 ms and five refusals per window, the sixth malformed message on a topic
// within one second gets no result message.
constexpr qint64 kResultWindowMs = 1000;
// Topics remembered as already logged; beyond that a hostile client could grow the set without
// end, so the rest go unlogged.
constexpr qsizetype kMaxLogged = 256;
// Enough of a refused payload to recognise it.
constexpr qsizetype kEchoedPayload = 64;

// Payload Home Assistant sends on its status topic when it starts.
const QByteArray kHomeAssistantOnline = QByteArrayLiteral("online");

// Without a configured client id, the device id is appended to a fixed prefix.
QString ClientId(const TMqttOptions &options, const QString &deviceId)
{
    return options.clientId.isEmpty() ? QStringLiteral("matrix-web-") + deviceId : options.clientId;
}

// Without a configured device id, one is derived from the serial device or TCP host and port.
QString DeviceIdOf(const TWebOptions &options)
{
    return options.mqtt.deviceId.isEmpty()
               ? MqttOptions::DeviceIdFor(options.serialDevice, options.tcpHost, options.tcpPort)
               : options.mqtt.deviceId;
}

// Presets are numbered from 1 in list order, matching their position in FPresets.
QByteArray PresetList(const QList<TPreset> &presets)
{
    QJsonArray list;
    for (int k = 1; k <= presets.size(); ++k)
        list.append(QJsonObject{{QStringLiteral("number"), k},
                                {QStringLiteral("name"), presets[k - 1].name}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
} // namespace

// FTopics and FClient are built from FDeviceId and FTopics, so those members must stay declared
// before them. The will leaves the availability topic offline if the connection dies.
TMqttBridge::TMqttBridge(TMatrixService &service, const TWebOptions &options, QObject *parent)
    : QObject(parent), FService(service), FSettings(options), FDeviceId(DeviceIdOf(options)),
      FOptions(options.mqtt), FTopics(options.mqtt.topicPrefix, FDeviceId),
      FClient(options.mqtt, ClientId(options.mqtt, FDeviceId),
              {FTopics.Availability(), MqttPayload::Offline}),
      FWatch(options.settingsPath)
{
    // Single shot: a full service queue is retried once per wait, from RunNext.
    FRetry.setSingleShot(true);
    FRetry.setInterval(kRetry);
    connect(&FRetry, &QTimer::timeout, this, &TMqttBridge::RunNext);
    connect(&FClient, &TMqttClient::connectedChanged, this, &TMqttBridge::ConnectedChanged);
    connect(&FClient, &TMqttClient::messageReceived, this, &TMqttBridge::Message);
    connect(&FClient, &TMqttClient::disconnected, this, &TMqttBridge::removed);
    connect(&FWatch, &TSettingsWatch::changed, this, &TMqttBridge::Reload);
    connect(&FService.Session(), &TCommandSession::stateChanged, this, [this] { Publish(false); });
    connect(&FService, &TMatrixService::onlineChanged, this, [this] { Publish(false); });
    // The subscriptions are given before Start; the client subscribes to them on each connect.
    FClient.Subscribe(FTopics.CommandPatterns()
                      << FOptions.discoveryPrefix + QStringLiteral("/status"));
    // Tags and presets are read here and again on every settings change.
    FTags = FSettings.Tags();
    FPresets = FSettings.Presets();
}

bool TMqttBridge::Start(QString *error)
{
    return FClient.Start(error);
}

bool TMqttBridge::StartRemoval(QString *error)
{
    // An empty subscription list means a removal run takes no commands.
    FRemoving = true;
    FClient.Subscribe({});
    return FClient.Start(error);
}

void TMqttBridge::ConnectedChanged(bool connected)
{
    if (!connected) {
        qInfo().noquote() << "MQTT: lost the broker; trying again.";
        return;
    }
    if (!FRemoving) {
        qInfo().noquote() << "MQTT: connected as" << FTopics.Base();
        // A new broker connection republishes everything, not only what changed.
        Publish(true);
        return;
    }
    // An empty retained payload clears each topic; the discovery topics are computed from the
    // current tags, presets and device info.
    for (const auto &[topic, payload] : Discovery())
        FClient.Publish(topic, {}, true);
    for (const QString &topic : FTopics.RetainedTopics())
        FClient.Publish(topic, {}, true);
    // The client disconnects only once the clearing publishes are acknowledged, and then removed()
    // follows.
    FClient.Disconnect();
}

void TMqttBridge::Reload()
{
    FTags = FSettings.Tags();
    FPresets = FSettings.Presets();
    Publish(false);
}

QList<QPair<QString, QByteArray>> TMqttBridge::Discovery() const
{
    return DiscoveryConfigs(FTopics, {FOptions.discoveryPrefix, FDeviceId, FOptions.panelUrl, FTags,
                                      FPresets, FService.State().info});
}

void TMqttBridge::Publish(bool all)
{
    // Nothing is published while disconnected or removing; FSent keeps the last payloads until a
    // full publish clears it.
    if (!FClient.Connected() || FRemoving)
        return;
    if (all)
        FSent.clear();
    for (const auto &[topic, payload] : Discovery())
        Retain(topic, payload);

    const TDeviceState &state = FService.State();
    Retain(FTopics.Power(), MqttPayload::Power(state.power));
    for (int n = 1; n <= kPortCount; ++n) {
        const size_t i = size_t(n - 1);
        const int input = state.routes[i];
        Retain(FTopics.OutputInput(n), MqttPayload::Number(input));
        // An input outside 1..kPortCount, such as an unknown route, publishes the unknown payload
        // and never indexes the tag list.
        Retain(FTopics.OutputSelected(n),
               input >= 1 && input <= kPortCount
                   ? MqttPayload::InputOption(input, FTags.inputs[size_t(input - 1)]).toUtf8()
                   : MqttPayload::Unknown);
        Retain(FTopics.Signal(n, false), MqttPayload::Connection(state.inputs[i]));
        Retain(FTopics.Signal(n, true), MqttPayload::Connection(state.outputs[i]));
    }
    for (TSwitch which : StateJson::kSwitches)
        Retain(FTopics.Switch(which), MqttPayload::OnOff(state.switches[size_t(which)]));
    Retain(FTopics.Presets(), PresetList(FPresets));
    // Availability goes last, after the state topics it vouches for.
    Retain(FTopics.Availability(), FService.Online() ? MqttPayload::Online : MqttPayload::Offline);
}

void TMqttBridge::Retain(const QString &topic, const QByteArray &payload)
{
    const auto sent = FSent.find(topic);
    // Only a changed payload is sent: publishing "on" twice to the power topic sends it once.
    if (sent != FSent.end() && sent->second == payload)
        return;
    FSent[topic] = payload;
    FClient.Publish(topic, payload, true);
}

void TMqttBridge::Message(const QString &topic, const QByteArray &payload)
{
    // The Home Assistant status topic is handled before command parsing; any payload other than
    // "online" is ignored.
    if (topic == FOptions.discoveryPrefix + QStringLiteral("/status")) {
        // Home Assistant started again and knows nothing that is not retained: tell it all.
        if (payload == kHomeAssistantOnline)
            Publish(true);
        return;
    }
    TMqttParsed parsed = ParseMqttCommand(FTopics, topic, payload, FTags, FPresets);
    if (parsed.unknownTopic) {
        if (LogOnce(QStringLiteral("unknown topic"), topic))
            qWarning().noquote() << "MQTT: ignored the unknown topic" << topic;
        return;
    }
    if (parsed.refusal) {
        if (LogOnce(QStringLiteral("malformed"), topic))
            qWarning().noquote() << "MQTT: ignored a malformed message on" << topic << "-"
                                 << parsed.refusal
                                        ->body[QStringLiteral("error")][QStringLiteral("message")]
                                        .toString();
        // The warning is logged once per topic, but a refusal result goes out each time the rate
        // limit allows.
        if (ResultAllowed(topic))
            Refuse(topic, payload, *parsed.refusal);
        return;
    }
    Enqueue({*parsed.command, topic, payload});
}

void TMqttBridge::Enqueue(TQueued queued)
{
    // A later command for the same slot replaces the waiting one but keeps its place. Two route
    // commands for output 3 sent while a job runs leave only the second, queued where the first
    // was.
    const QString slot = queued.command.Slot();
    if (FWaiting.find(slot) == FWaiting.end())
        FOrder.push_back(slot);
    FWaiting.insert_or_assign(slot, std::move(queued));
    RunNext();
}

// One command of the bridge's in the service's queue at a time: a flood from the broker waits
// here, bounded by the number of slots, and HTTP requests pass it in the service's queue. The
// bridge's line there is one client's, served in turn with the others.
void TMqttBridge::RunNext()
{
    // Only one bridge command is in the service queue at a time; the next waits for `done`.
    if (FRunning || FOrder.empty())
        return;
    const QString slot = FOrder.front();
    // A copy is taken because the entry is erased below while the callbacks still need it.
    const TQueued queued = FWaiting.at(slot);
    const bool accepted = FService.Submit(
        kQueueClient, false, [this, command = queued.command] { return Run(command); },
        [this, queued](const TWebResult &result) {
            FRunning = false;
            // Failed commands are answered on the result topic with the message that caused them.
            if (result.status != 200)
                Refuse(queued.topic, queued.payload, result);
            RunNext();
        });
    // On a full queue the slot stays first in line and is offered again after kRetry.
    if (!accepted) {
        FRetry.start();
        return;
    }
    FOrder.pop_front();
    FWaiting.erase(slot);
    FRunning = true;
}

TWebResult TMqttBridge::Run(const TMqttCommand &command)
{
    using K = TMqttCommand::TKind;
    switch (command.kind) {
    case K::Route:
        return FService.Route({command.output, command.input});
    case K::Power:
        return FService.SetPower(command.on);
    case K::Switch:
        return FService.SetSwitch(command.which, command.on);
    case K::Preset:
        // A preset command leaves the switch and is applied below.
        break;
    }
    return FService.ApplyPreset(command.preset);
}

void TMqttBridge::Refuse(const QString &topic, const QByteArray &payload, const TWebResult &refusal)
{
    // The result is the error object with the topic and at most kEchoedPayload bytes of the
    // payload added; it is not retained.
    QJsonObject result = refusal.body[QStringLiteral("error")].toObject();
    result.insert(QStringLiteral("topic"), topic);
    result.insert(QStringLiteral("payload"), QString::fromUtf8(payload.left(kEchoedPayload)));
    FClient.Publish(FTopics.Result(), QJsonDocument(result).toJson(QJsonDocument::Compact), false);
}

bool TMqttBridge::LogOnce(const QString &kind, const QString &topic)
{
    const QString key = kind + QLatin1Char(' ') + topic;
    // Once kMaxLogged keys are stored, no new key is added and nothing more is logged.
    if (FLogged.contains(key) || FLogged.size() >= kMaxLogged)
        return false;
    FLogged.insert(key);
    return true;
}

bool TMqttBridge::ResultAllowed(const QString &topic)
{
    TResultWindow &window = FResultWindows[topic];
    // A window starts at the first refusal on a topic and resets once 1000 ms have passed, so
    // refusals at 0, 100, 200, 300, 400 and 500 ms let the first five through and drop the sixth.
    if (!window.clock.isValid() || window.clock.elapsed() >= kResultWindowMs) {
        window.clock.start();
        window.sent = 0;
    }
    return ++window.sent <= kResultsPerWindow;
}
