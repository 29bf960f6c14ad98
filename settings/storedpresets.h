// The eight routing presets as the settings file holds them, read without any window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TProfileFile;

inline constexpr int StoredPresetCount = 8;

struct TStoredPreset {
    QString name;
    // The stored entries, padded to eight; they need not be numbers (applying stops at one
    // that is not).
    QStringList entries;
};

// "Setting" + k, routing output k from input k.
TStoredPreset DefaultStoredPreset(int k);
// Preset k (1..8) from "Pre-Setting name"/"Pre-Setting value"; a missing preset is named
// "Setting" + k and routes output k from input k.
QList<TStoredPreset> ReadStoredPresets(const TProfileFile &file);
void WriteStoredPreset(TProfileFile &file, int k, const TStoredPreset &preset);
