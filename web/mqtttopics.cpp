/*
 * Builds the payload forms of matrix state and the topic names of one matrix. Each topic is FBase,
 * the prefix and device id, followed by "/" and the rest, so every name for one device shares that
 * start. Unknown values of every kind become the same "None" payload.
 */
#include "mqtttopics.h"

#include "statejson.h"

namespace MqttPayload {
QByteArray OnOff(std::optional<bool> on)
{
    // nullopt gives "None", true gives "ON" and false gives "OFF".
    return on ? (*on ? On : Off) : Unknown;
}

QByteArray Power(TPower power)
{
    return power == TPower::Unknown ? Unknown : OnOff(power == TPower::On);
}

QByteArray Connection(TPortState state)
{
    return state == TPortState::Unknown ? Unknown : OnOff(state == TPortState::Connected);
}

// 3 gives "3"; 0 or any number past kPortCount gives "None".
QByteArray Number(int n)
{
    return n >= 1 && n <= kPortCount ? QByteArray::number(n) : Unknown;
}
} // namespace MqttPayload

// "matrix" and "usb_x" give the base "matrix/usb_x".
TMqttTopics::TMqttTopics(const QString &prefix, const QString &deviceId)
    : FBase(prefix + QLatin1Char('/') + deviceId)
{
}

QString TMqttTopics::OutputInput(int output) const
{
    return Topic(QStringLiteral("output/%1/input").arg(output));
}

QString TMqttTopics::OutputSelected(int output) const
{
    return Topic(QStringLiteral("output/%1/selected").arg(output));
}

QString TMqttTopics::Signal(int port, bool output) const
{
    return Topic(QStringLiteral("%1/%2/signal")
                     .arg(output ? QStringLiteral("output") : QStringLiteral("input"))
                     .arg(port));
}

QString TMqttTopics::Switch(TSwitch which) const
{
    return Topic(QStringLiteral("switch/") + StateJson::SwitchName(which));
}

QStringList TMqttTopics::CommandPatterns() const
{
    // One to four levels, then "set". "output/3/input/set" fits the third pattern, and the fourth
    // catches one extra level.
    return {Topic(QStringLiteral("+/set")), Topic(QStringLiteral("+/+/set")),
            Topic(QStringLiteral("+/+/+/set")), Topic(QStringLiteral("+/+/+/+/set"))};
}

QStringList TMqttTopics::RetainedTopics() const
{
    // Result() and Preset() are not listed here.
    QStringList topics{Availability(), Power(), Presets()};
    for (int n = 1; n <= kPortCount; ++n)
        topics << OutputInput(n) << OutputSelected(n) << Signal(n, false) << Signal(n, true);
    for (TSwitch which : StateJson::kSwitches)
        topics << Switch(which);
    return topics;
}

namespace MqttPayload {
QString InputOption(int input, const QString &tag)
{
    const QString name = tag.trimmed();
    return name.isEmpty() ? QString::number(input) : QStringLiteral("%1 %2").arg(input).arg(name);
}
} // namespace MqttPayload
