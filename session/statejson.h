// The matrix's known state in the JSON forms of matrix-web's API and events and of matrixctl
// --json.
#pragma once

#include "devicestate.h"

#include <QJsonObject>
#include <QJsonValue>

namespace StateJson {
// In the order the API lists them.
inline constexpr std::array<TSwitch, kSwitchCount> kSwitches{TSwitch::IR, TSwitch::Keys,
                                                             TSwitch::Beeper, TSwitch::APM};
QString LinkText(bool online); // "online" / "offline"
QString SwitchName(TSwitch which);
// The switch a name of SwitchName stands for; nothing for any other text.
std::optional<TSwitch> SwitchNamed(const QString &name);
// null while not known.
QJsonValue Route(int input);
// On, off, or null while not known.
QJsonValue Power(TPower power);
QJsonValue Connection(TPortState state);
QJsonValue Switch(std::optional<bool> on);
QJsonValue Device(const std::optional<TDeviceInfo> &info);
QJsonObject Connections(const TDeviceState &state);
QJsonObject Switches(const TDeviceState &state);
QJsonObject Status(const TDeviceState &state, bool online);
} // namespace StateJson
