/*
 * Builds Home Assistant discovery messages for one matrix. TBuilder makes the shared device object
 * once; each Add call then appends one config topic and its compact JSON payload. Add puts the
 * name, unique_id, device and availability fields into every entity's config. DiscoveryConfigs
 * adds a select and two signal sensors per port, then the power switch, each named switch, and one
 * button per preset slot.
 */
#include "mqttdiscovery.h"

#include "linktexts.h"
#include "statejson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Component names become the second level of each config topic.
const QString kSelect = QStringLiteral("select");
const QString kSwitch = QStringLiteral("switch");
const QString kButton = QStringLiteral("button");
const QString kBinarySensor = QStringLiteral("binary_sensor");

// APM leaves the switch and falls through to the return after it, so every path returns a title.
QString SwitchTitle(TSwitch which)
{
    switch (which) {
    case TSwitch::IR:
        return QStringLiteral("IR");
    case TSwitch::Keys:
        return QStringLiteral("Keys");
    case TSwitch::Beeper:
        return QStringLiteral("Beeper");
    case TSwitch::APM:
        break;
    }
    return QStringLiteral("APM");
}

// ("Output 2", " TV ") gives "Output 2 (TV)"; a blank tag gives just "Output 2".
QString Named(const QString &what, const QString &tag)
{
    return tag.trimmed().isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, tag.trimmed());
}

class TBuilder {
public:
    TBuilder(const TMqttTopics &topics, const TDiscoverySource &source)
        : FTopics(topics), FSource(source)
    {
        // Every entity carries this same object with the same identifier, which groups them all
        // into one device.
        QJsonObject device{
            {QStringLiteral("identifiers"),
             QJsonArray{QStringLiteral("matrix-web_") + source.deviceId}},
            {QStringLiteral("name"), QStringLiteral("Matrix ") + source.deviceId},
        };
        // The model and sw_version are added only when device info is known. The version is read
        // from the object StateJson::Device builds.
        if (source.info) {
            device.insert(QStringLiteral("model"), QStringLiteral("%1 %2x%3")
                                                       .arg(DeviceTypeName(source.info->typeCode))
                                                       .arg(source.info->inputs)
                                                       .arg(source.info->outputs));
            device.insert(
                QStringLiteral("sw_version"),
                StateJson::Device(source.info).toObject().value(QStringLiteral("version")));
        }
        if (!source.panelUrl.isEmpty())
            device.insert(QStringLiteral("configuration_url"), source.panelUrl);
        FDevice = device;
    }

    // The config is taken by value and extended. The keys set here replace any the caller gave
    // under the same names.
    void Add(const QString &component, const QString &object, const QString &name,
             QJsonObject config)
    {
        config.insert(QStringLiteral("name"), name);
        // Device id "usb_x" and object "output_3" give the unique_id "usb_x_output_3".
        config.insert(QStringLiteral("unique_id"), FSource.deviceId + QLatin1Char('_') + object);
        config.insert(QStringLiteral("device"), FDevice);
        config.insert(QStringLiteral("availability_topic"), FTopics.Availability());
        config.insert(QStringLiteral("payload_available"),
                      QString::fromLatin1(MqttPayload::Online));
        config.insert(QStringLiteral("payload_not_available"),
                      QString::fromLatin1(MqttPayload::Offline));
        // For example "homeassistant/select/usb_x/output_3/config". It is built from the prefix,
        // component, device id and object only, never from tags or names.
        const QString topic = QStringLiteral("%1/%2/%3/%4/config")
                                  .arg(FSource.prefix, component, FSource.deviceId, object);
        FConfigs.append({topic, QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }

    // The command topic is derived from the state topic with Set. The state and command payloads
    // are the same ON/OFF pair.
    void AddSwitch(const QString &object, const QString &name, const QString &stateTopic,
                   QJsonObject extra = {})
    {
        const QString on = QString::fromLatin1(MqttPayload::On);
        const QString off = QString::fromLatin1(MqttPayload::Off);
        extra.insert(QStringLiteral("state_topic"), stateTopic);
        extra.insert(QStringLiteral("command_topic"), TMqttTopics::Set(stateTopic));
        extra.insert(QStringLiteral("payload_on"), on);
        extra.insert(QStringLiteral("payload_off"), off);
        extra.insert(QStringLiteral("state_on"), on);
        extra.insert(QStringLiteral("state_off"), off);
        Add(kSwitch, object, name, extra);
    }

    QList<QPair<QString, QByteArray>> Configs() const { return FConfigs; }

private:
    // These are references: the builder must not outlive the topics and source it was given, which
    // holds while it stays local to DiscoveryConfigs.
    const TMqttTopics &FTopics;
    const TDiscoverySource &FSource;
    QJsonObject FDevice;
    QList<QPair<QString, QByteArray>> FConfigs;
};
} // namespace

QList<QPair<QString, QByteArray>> DiscoveryConfigs(const TMqttTopics &topics,
                                                   const TDiscoverySource &source)
{
    TBuilder builder(topics, source);
    // One options list is shared by every output's select. Its entries are the same InputOption
    // texts that ParseMqttCommand matches, so a chosen option routes that input.
    QJsonArray options;
    for (int n = 1; n <= kPortCount; ++n)
        options.append(MqttPayload::InputOption(n, source.tags.inputs[size_t(n - 1)]));
    for (int n = 1; n <= kPortCount; ++n) {
        const size_t i = size_t(n - 1);
        // The select shows the option label from OutputSelected but sends to OutputInput's "/set"
        // topic, the one ParseMqttCommand listens on.
        builder.Add(kSelect, QStringLiteral("output_%1").arg(n),
                    Named(QStringLiteral("Output %1").arg(n), source.tags.outputs[i]),
                    {{QStringLiteral("state_topic"), topics.OutputSelected(n)},
                     {QStringLiteral("command_topic"), TMqttTopics::Set(topics.OutputInput(n))},
                     {QStringLiteral("options"), options},
                     {QStringLiteral("icon"), QStringLiteral("mdi:video-input-hdmi")}});
        // Two sensors per port: false gives the input's signal, true the output's.
        for (bool output : {false, true}) {
            const QString kind = output ? QStringLiteral("output") : QStringLiteral("input");
            const QString title = output ? QStringLiteral("Output") : QStringLiteral("Input");
            const QString tag = (output ? source.tags.outputs : source.tags.inputs)[i];
            builder.Add(kBinarySensor, QStringLiteral("%1_%2_signal").arg(kind).arg(n),
                        Named(QStringLiteral("%1 %2 signal").arg(title).arg(n), tag),
                        {{QStringLiteral("state_topic"), topics.Signal(n, output)},
                         {QStringLiteral("payload_on"), QString::fromLatin1(MqttPayload::On)},
                         {QStringLiteral("payload_off"), QString::fromLatin1(MqttPayload::Off)},
                         {QStringLiteral("device_class"), QStringLiteral("connectivity")}});
        }
    }
    builder.AddSwitch(QStringLiteral("power"), QStringLiteral("Power"), topics.Power());
    // The named switches are marked as configuration entities; the power switch is not.
    for (TSwitch which : StateJson::kSwitches)
        builder.AddSwitch(QStringLiteral("switch_") + StateJson::SwitchName(which),
                          SwitchTitle(which), topics.Switch(which),
                          {{QStringLiteral("entity_category"), QStringLiteral("config")}});
    // Each slot up to kPresetCount gets a button. Where the list is shorter, value() gives a
    // default-constructed TPreset and its name is used. Pressing sends the slot number as the
    // payload.
    for (int k = 1; k <= kPresetCount; ++k)
        builder.Add(kButton, QStringLiteral("preset_%1").arg(k), source.presets.value(k - 1).name,
                    {{QStringLiteral("command_topic"), TMqttTopics::Set(topics.Preset())},
                     {QStringLiteral("payload_press"), QString::number(k)}});
    return builder.Configs();
}
