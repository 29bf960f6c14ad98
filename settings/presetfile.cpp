/*
 * Maps presets 1..kPresetCount onto two sections of a profile file, one for names and one for
 * routing entries, keyed by the preset number. Entries pass through ParsePresetValue on read and
 * FormatPresetValue on write.
 */
#include "presetfile.h"

#include "presetvalue.h"
#include "profilefile.h"
#include "settingsschema.h"

QString DefaultPresetName(int k)
{
    // The name key itself serves as the name of a preset that has none in the file.
    return Ini::PresetNameKey.arg(k);
}

QList<TPreset> ReadPresets(const TProfileFile &file)
{
    QList<TPreset> presets;
    for (int k = 1; k <= kPresetCount; ++k) {
        presets.append({file.ReadString(Ini::PresetNameSection, Ini::PresetNameKey.arg(k),
                                        DefaultPresetName(k)),
                        ParsePresetValue(
                            file.ReadString(Ini::PresetValueSection, Ini::PresetValueKey.arg(k)))});
    }
    return presets;
}

void WritePresets(TProfileFile &file, const QList<TPreset> &presets)
{
    // A list longer than kPresetCount is cut off, and a shorter one leaves the keys of the
    // higher-numbered presets in the file as they were.
    for (int k = 1; k <= kPresetCount && k <= presets.size(); ++k) {
        const TPreset &preset = presets[k - 1];
        file.WriteString(Ini::PresetNameSection, Ini::PresetNameKey.arg(k), preset.name);
        file.WriteString(Ini::PresetValueSection, Ini::PresetValueKey.arg(k),
                         FormatPresetValue(preset.entries));
    }
}
