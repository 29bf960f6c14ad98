/*
 * Maps the device state to JSON values in which anything not yet known becomes null rather than a
 * guessed value. Status assembles the whole object from the per-part helpers. The switch names
 * double as object keys, and SwitchNamed maps them back.
 */
#include "statejson.h"

#include "linktexts.h"

#include <QJsonArray>

namespace StateJson {
QString LinkText(bool online)
{
    return online ? QStringLiteral("online") : QStringLiteral("offline");
}

QString SwitchName(TSwitch which)
{
    // APM leaves the switch and reaches the final return, as would any value outside the enum, so
    // every value gets a name.
    switch (which) {
    case TSwitch::IR:
        return QStringLiteral("ir");
    case TSwitch::Keys:
        return QStringLiteral("keys");
    case TSwitch::Beeper:
        return QStringLiteral("beeper");
    case TSwitch::APM:
        break;
    }
    return QStringLiteral("apm");
}

// Linear search over kSwitches. Matching is exact and case-sensitive, so "IR" gives nothing.
std::optional<TSwitch> SwitchNamed(const QString &name)
{
    for (TSwitch which : kSwitches)
        if (SwitchName(which) == name)
            return which;
    return std::nullopt;
}

QJsonValue Route(int input)
{
    // An input outside 1 to kPortCount, such as 0 or 9, becomes null.
    return input >= 1 && input <= kPortCount ? QJsonValue(input) : QJsonValue();
}

QJsonValue Power(TPower power)
{
    return power == TPower::Unknown ? QJsonValue() : QJsonValue(power == TPower::On);
}

QJsonValue Connection(TPortState state)
{
    return state == TPortState::Unknown ? QJsonValue() : QJsonValue(state == TPortState::Connected);
}

QJsonValue Switch(std::optional<bool> on)
{
    return on ? QJsonValue(*on) : QJsonValue();
}

QJsonValue Device(const std::optional<TDeviceInfo> &info)
{
    if (!info)
        return QJsonValue();
    // The version is built as major.minor text: 2 and 5 give "2.5".
    return QJsonObject{
        {QStringLiteral("typeCode"), info->typeCode},
        {QStringLiteral("type"), DeviceTypeName(info->typeCode)},
        {QStringLiteral("inputs"), info->inputs},
        {QStringLiteral("outputs"), info->outputs},
        {QStringLiteral("version"),
         QStringLiteral("%1.%2").arg(info->versionMajor).arg(info->versionMinor)},
    };
}

QJsonObject Connections(const TDeviceState &state)
{
    QJsonArray inputs, outputs;
    // Both arrays list kPortCount entries in port order.
    for (size_t i = 0; i < kPortCount; ++i) {
        inputs.append(Connection(state.inputs[i]));
        outputs.append(Connection(state.outputs[i]));
    }
    return {{QStringLiteral("inputs"), inputs}, {QStringLiteral("outputs"), outputs}};
}

QJsonObject Switches(const TDeviceState &state)
{
    QJsonObject switches;
    for (TSwitch which : kSwitches)
        switches.insert(SwitchName(which), Switch(state.switches[size_t(which)]));
    return switches;
}

QJsonObject Status(const TDeviceState &state, bool online)
{
    QJsonArray routes;
    for (int input : state.routes)
        routes.append(Route(input));
    return {
        {QStringLiteral("link"), LinkText(online)},
        {QStringLiteral("power"), Power(state.power)},
        {QStringLiteral("routes"), routes},
        {QStringLiteral("connections"), Connections(state)},
        {QStringLiteral("switches"), Switches(state)},
        {QStringLiteral("device"), Device(state.info)},
    };
}
} // namespace StateJson
