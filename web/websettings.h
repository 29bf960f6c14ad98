// The settings file matrix-web was given: presets and the port tags of its connection, read
// afresh on every request so that edits made by the desktop program show. Never written.
#pragma once

#include "presetfile.h"
#include "storedtags.h"

#include <QString>

struct TWebOptions;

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
