/*
 * Checks a message on one of the bridge's command topics and turns it into a command, a refusal or
 * an unknown-topic answer. ParseMqttCommand compares the topic with each state topic plus "/set"
 * and checks the payload's size and emptiness. It then hands the trimmed text to Route for an
 * output, Switching for a switch or power, or FindPreset for a preset. Slot gives the key under
 * which a waiting command is replaced by a newer one.
 */
#include "mqttcommand.h"

#include "statejson.h"
#include "websettings.h"

namespace {
// Longer payloads are no name, number or ON/OFF this bridge knows; they are not even echoed.
constexpr qsizetype kMaxPayload = 256;

// Built once when the program starts and shared by every out-of-range refusal for an input number.
const QString kPortRange = QStringLiteral("Ports are numbered 1 to %1.").arg(kPortCount);

// unknownTopic stays false: the topic was one of the bridge's, only its payload was refused.
TMqttParsed Refused(TApiError error, const QString &message)
{
    return {std::nullopt, ErrorResult(error, message), false};
}

TMqttParsed Command(TMqttCommand command)
{
    return {std::move(command), std::nullopt, false};
}

bool AllDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Input names are tried in this order: all digits, then option text, then a bare tag. An option
// text match returns at once. A bare tag match is only remembered, so that a second input with the
// same tag can be refused as ambiguous.
TMqttParsed Route(int output, const QString &name, const TStoredTags &tags)
{
    TMqttCommand command;
    command.output = output;
    // "3" routes input 3. "0" is refused, and so is a number too long for an int, because toInt
    // returns 0 when it fails.
    if (AllDigits(name)) {
        const int input = name.toInt();
        if (input < 1 || input > kPortCount)
            return Refused(TApiError::OutOfRange, QStringLiteral("Input: ") + kPortRange);
        command.input = input;
        return Command(command);
    }
    int byTag = 0;
    for (int n = 1; n <= kPortCount; ++n) {
        const QString &tag = tags.inputs[size_t(n - 1)];
        // Option text is the number and the tag, such as "3 Camera". It always wins over a bare
        // tag: if input 1 is tagged "3 Camera" and input 3 is tagged "Camera", the payload "3
        // Camera" routes input 3.
        if (MqttPayload::InputOption(n, tag).compare(name, Qt::CaseInsensitive) == 0) {
            command.input = n;
            return Command(command);
        }
        // Blank tags never match. The loop goes on after a match so that a second input with the
        // same tag is caught.
        if (!tag.trimmed().isEmpty() && tag.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            if (byTag != 0)
                return Refused(TApiError::BadRequest,
                               QStringLiteral("Inputs %1 and %2 are both named %3; route by "
                                              "number.")
                                   .arg(byTag)
                                   .arg(n)
                                   .arg(name));
            byTag = n;
        }
    }
    if (byTag == 0)
        return Refused(TApiError::BadRequest, QStringLiteral("No input is named %1.").arg(name));
    command.input = byTag;
    return Command(command);
}

// "on", "Off" and "ON" are all accepted. Any other text gives nullopt, which the caller refuses.
std::optional<bool> OnOff(const QString &payload)
{
    if (payload.compare(QString::fromLatin1(MqttPayload::On), Qt::CaseInsensitive) == 0)
        return true;
    if (payload.compare(QString::fromLatin1(MqttPayload::Off), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

TMqttParsed Switching(TMqttCommand command, const QString &payload)
{
    const std::optional<bool> on = OnOff(payload);
    if (!on)
        return Refused(TApiError::BadRequest, QStringLiteral("The payload must be ON or OFF."));
    command.on = *on;
    return Command(command);
}
} // namespace

// For example, commands for output 3 share "output/3", so a newer route for that output replaces
// the waiting one. Routes for different outputs wait side by side.
QString TMqttCommand::Slot() const
{
    switch (kind) {
    case TKind::Route:
        return QStringLiteral("output/%1").arg(output);
    case TKind::Power:
        return QStringLiteral("power");
    case TKind::Switch:
        return StateJson::SwitchName(which);
    case TKind::Preset:
        break;
    }
    // Presets share one slot with each other: the last one asked for is the one wanted.
    return QStringLiteral("preset");
}

TMqttParsed ParseMqttCommand(const TMqttTopics &topics, const QString &topic,
                             const QByteArray &payload, const TStoredTags &tags,
                             const QList<TPreset> &presets)
{
    // A command topic is its state topic with "/set" after it, so both are built from the same
    // TMqttTopics.
    const auto known = [&](const QString &stateTopic) {
        return topic == TMqttTopics::Set(stateTopic);
    };
    int output = 0;
    // Stops at the first output whose command topic matches.
    for (int n = 1; n <= kPortCount && output == 0; ++n)
        if (known(topics.OutputInput(n)))
            output = n;
    TMqttCommand command;
    std::optional<TSwitch> which;
    for (TSwitch s : StateJson::kSwitches)
        if (known(topics.Switch(s)))
            which = s;
    // None of the command topics matched: neither a command nor a refusal, only unknownTopic.
    if (output == 0 && !which && !known(topics.Power()) && !known(topics.Preset()))
        return {std::nullopt, std::nullopt, true};

    // The size is checked on the raw bytes before decoding, so the limit counts bytes, not
    // characters.
    if (payload.size() > kMaxPayload)
        return Refused(TApiError::BadRequest,
                       QStringLiteral("The payload is longer than %1 bytes.").arg(kMaxPayload));
    // Trimming lets " ON\n" or "Camera " through as "ON" and "Camera".
    const QString text = QString::fromUtf8(payload).trimmed();
    if (text.isEmpty())
        return Refused(TApiError::BadRequest, QStringLiteral("The payload is empty."));
    if (output != 0)
        return Route(output, text, tags);
    if (which) {
        command.kind = TMqttCommand::TKind::Switch;
        command.which = *which;
        return Switching(command, text);
    }
    if (known(topics.Power())) {
        command.kind = TMqttCommand::TKind::Power;
        return Switching(command, text);
    }
    // Only the preset topic is left here. The refusal FindPreset fills in is returned unchanged.
    TWebResult refusal;
    const std::optional<TPreset> preset = FindPreset(presets, text, &refusal);
    if (!preset)
        return {std::nullopt, refusal, false};
    command.kind = TMqttCommand::TKind::Preset;
    command.preset = *preset;
    return Command(command);
}
