// Home Assistant's discovery messages for one matrix: a select per output, a switch for power and
// each of the four switches, a button per preset and a binary_sensor per port's signal, all in
// one device whose availability is the bridge's availability topic.
#pragma once

#include "mqtttopics.h"
#include "presetfile.h"
#include "storedtags.h"

#include <QList>
#include <QPair>

struct TDiscoverySource {
    QString prefix;   // "homeassistant"
    QString deviceId; // the topic level naming the matrix
    QString panelUrl;
    TStoredTags tags;
    QList<TPreset> presets;
    std::optional<TDeviceInfo> info;
};

// Config topic and retained JSON payload of every entity. The topics depend on the device id
// only, so removing a device clears the same topics whatever its tags were.
QList<QPair<QString, QByteArray>> DiscoveryConfigs(const TMqttTopics &topics,
                                                   const TDiscoverySource &source);
