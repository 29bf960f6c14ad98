/*
 * Reads and writes the eight routing presets in the settings file, turning each stored value
 * string into entries with ParsePresetValue and back with FormatPresetValue.
 */
#include "storedpresets.h"

#include "presetvalue.h"
#include "profilefile.h"

namespace {
const QString kNameSection = QStringLiteral("Pre-Setting name");
const QString kNameKey = QStringLiteral("Setting%1");
const QString kValueSection = QStringLiteral("Pre-Setting value");
const QString kValueKey = QStringLiteral("value%1");
// The fallback name uses the key's pattern, so preset 3 with no stored name is called "Setting3".
const QString kDefaultName = QStringLiteral("Setting%1");
} // namespace

TStoredPreset DefaultStoredPreset(int k)
{
    return {kDefaultName.arg(k), ParsePresetValue(QString())};
}

QList<TStoredPreset> ReadStoredPresets(const TProfileFile &file)
{
    QList<TStoredPreset> presets;
    for (int k = 1; k <= StoredPresetCount; ++k)
        presets.append({file.ReadString(kNameSection, kNameKey.arg(k), kDefaultName.arg(k)),
                        ParsePresetValue(file.ReadString(kValueSection, kValueKey.arg(k)))});
    return presets;
}

void WriteStoredPreset(TProfileFile &file, int k, const TStoredPreset &preset)
{
    // Only preset k is written; the other seven stay as the file holds them.
    file.WriteString(kNameSection, kNameKey.arg(k), preset.name);
    file.WriteString(kValueSection, kValueKey.arg(k), FormatPresetValue(preset.entries));
}
