// The routing presets as the settings file keeps them: a name and the entries of one preset in
// two sections, keyed by the preset's number. The window's preset box and matrixctl read and
// write them here.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TProfileFile;

inline constexpr int kPresetCount = 8;

struct TPreset {
    QString name;
    QStringList entries; // the input for outputs 1..8, as stored; entries past the eighth kept
};

// The name of preset k (1-based) that was never named: its key in the file, "Setting" + k.
QString DefaultPresetName(int k);
// Always kPresetCount presets; a missing name is "Setting" + number, missing entries 1..8.
QList<TPreset> ReadPresets(const TProfileFile &file);
// Writes the first kPresetCount presets.
void WritePresets(TProfileFile &file, const QList<TPreset> &presets);
