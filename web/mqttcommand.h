// A message on one of the bridge's command topics, checked as the API checks a request: a
// command the matrix service can run, a refusal that says why (nothing is sent for it), or a
// topic that is none of the bridge's.
#pragma once

#include "mqtttopics.h"
#include "presetfile.h"
#include "storedtags.h"
#include "webresult.h"

#include <optional>

struct TMqttCommand {
    enum class TKind { Route, Power, Switch, Preset };
    TKind kind = TKind::Route;
    int output = 0;
    int input = 0;
    bool on = false;
    TSwitch which = TSwitch::IR;
    TPreset preset;

    // Commands with the same slot replace one another while they wait: the latest wins.
    QString Slot() const;
};

struct TMqttParsed {
    std::optional<TMqttCommand> command;
    std::optional<TWebResult> refusal;
    bool unknownTopic = false;
};

// What the command names, with the tags and presets in force now. An input is named by its
// number (all digits), its option text ("3 Camera") or its tag, in any case.
TMqttParsed ParseMqttCommand(const TMqttTopics &topics, const QString &topic,
                             const QByteArray &payload, const TStoredTags &tags,
                             const QList<TPreset> &presets);
