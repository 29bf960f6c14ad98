#include "presetfile.h"

#include "presetvalue.h"
#include "profilefile.h"

namespace {
const QString kNameSection = QStringLiteral("Pre-Setting name");
const QString kNameKey = QStringLiteral("Setting%1");
const QString kValueSection = QStringLiteral("Pre-Setting value");
const QString kValueKey = QStringLiteral("value%1");
const QString kDefaultName = QStringLiteral("Setting%1");
} // namespace

QList<TPreset> ReadPresets(const TProfileFile &file)
{
    QList<TPreset> presets;
    for (int k = 1; k <= kPresetCount; ++k)
        presets.append({file.ReadString(kNameSection, kNameKey.arg(k), kDefaultName.arg(k)),
                        ParsePresetValue(file.ReadString(kValueSection, kValueKey.arg(k)))});
    return presets;
}

void WritePresets(TProfileFile &file, const QList<TPreset> &presets)
{
    for (int k = 1; k <= kPresetCount && k <= presets.size(); ++k) {
        const TPreset &preset = presets[k - 1];
        file.WriteString(kNameSection, kNameKey.arg(k), preset.name);
        file.WriteString(kValueSection, kValueKey.arg(k), FormatPresetValue(preset.entries));
    }
}
