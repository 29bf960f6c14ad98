// The topics of one matrix on the broker, all under PREFIX/DEVICE, and the payload forms of its
// state. Unknown state is "None", which Home Assistant's select, switch and binary_sensor take
// as unknown.
#pragma once

#include "matrixstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace MqttPayload {
inline const QByteArray Online = QByteArrayLiteral("online");
inline const QByteArray Offline = QByteArrayLiteral("offline");
inline const QByteArray On = QByteArrayLiteral("ON");
inline const QByteArray Off = QByteArrayLiteral("OFF");
inline const QByteArray Unknown = QByteArrayLiteral("None");

QByteArray OnOff(std::optional<bool> on);
QByteArray Power(TPower power);
QByteArray Connection(TPortState state);
QByteArray Number(int n); // "None" outside 1..8
} // namespace MqttPayload

class TMqttTopics {
public:
    TMqttTopics(const QString &prefix, const QString &deviceId);

    QString Base() const { return FBase; }
    QString Availability() const { return Topic(QStringLiteral("availability")); }
    QString Result() const { return Topic(QStringLiteral("result")); }
    QString Power() const { return Topic(QStringLiteral("power")); }
    // The input routed to an output, as its number.
    QString OutputInput(int output) const;
    // The same as the option label of the output's select ("3 Camera").
    QString OutputSelected(int output) const;
    QString Signal(int port, bool output) const;
    QString Switch(TSwitch which) const;
    // The retained list of presets, as JSON.
    QString Presets() const { return Topic(QStringLiteral("presets")); }
    QString Preset() const { return Topic(QStringLiteral("preset")); }

    // A command topic is its state topic with "/set" after it.
    static QString Set(const QString &stateTopic) { return stateTopic + QStringLiteral("/set"); }
    // What the bridge subscribes to: every command topic, and a few levels more so that a
    // mistyped command is heard and answered.
    QStringList CommandPatterns() const;
    // Every topic the bridge keeps a retained message on.
    QStringList RetainedTopics() const;

private:
    QString Topic(const QString &rest) const { return FBase + QLatin1Char('/') + rest; }
    QString FBase;
};

namespace MqttPayload {
// The option of an input in an output's select: its number, then its tag when it has one
// ("3 Camera"), so options stay unique whatever the tags are.
QString InputOption(int input, const QString &tag);
} // namespace MqttPayload
