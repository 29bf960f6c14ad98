// The settings file matrix-web was given: presets and the port tags of its connection, read
// afresh on every request so that edits made by the desktop program show. Never written.
#pragma once

#include "presetfile.h"
#include "storedtags.h"
#include "webresult.h"

#include <QString>

struct TWebOptions;

// The index of a preset: by number when the key is all digits and `byName` is false, otherwise by
// its name in any case; nothing, with the refusal in *error, when there is none.
std::optional<int> FindPresetIndex(const QList<TPreset> &presets, const QString &key, bool byName,
                                   TWebResult *error);
// The preset FindPresetIndex finds, not by name only.
std::optional<TPreset> FindPreset(const QList<TPreset> &presets, const QString &key,
                                  TWebResult *error);

class TWebSettings {
public:
    explicit TWebSettings(const TWebOptions &options);

    QList<TPreset> Presets() const;
    // A TCP device's tags are kept under its MAC address, found in the known device list by the
    // address matrix-web talks to; a device not in the list has no tags.
    TStoredTags Tags() const;

private:
    QString FPath;
    bool FSerial;
    QString FHost;
};
