// The settings file matrix-web was given: presets and the port tags of its connection, read
// afresh on every request so that edits made by the desktop program show. Never written.
#pragma once

#include "presetfile.h"
#include "storedtags.h"
#include "webresult.h"

#include <QString>

struct TWebOptions;

// A preset by its number, or by its name in any case when the key is not a number; otherwise
// nothing, with the refusal in *error.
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
