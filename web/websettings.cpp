#include "websettings.h"

#include "deviceentry.h"
#include "profilefile.h"
#include "weboptions.h"

namespace {
const QString kDeviceListSection = QStringLiteral("TCP control device list");
} // namespace

std::optional<TPreset> FindPreset(const QList<TPreset> &presets, const QString &key,
                                  TWebResult *error)
{
    bool isNumber = false;
    const int number = key.toInt(&isNumber);
    if (isNumber && number >= 1 && number <= presets.size())
        return presets[number - 1];
    for (const TPreset &preset : presets)
        if (!isNumber && preset.name.compare(key, Qt::CaseInsensitive) == 0)
            return preset;
    *error =
        ErrorResult(isNumber ? TApiError::OutOfRange : TApiError::NoSuchPreset,
                    isNumber ? QStringLiteral("Presets are numbered 1 to %1.").arg(presets.size())
                             : QStringLiteral("No preset is named %1.").arg(key));
    return std::nullopt;
}

TWebSettings::TWebSettings(const TWebOptions &options)
    : FPath(options.settingsPath), FSerial(options.serial()), FHost(options.tcpHost)
{
}

QList<TPreset> TWebSettings::Presets() const
{
    const TProfileFile file(FPath);
    return ReadPresets(file);
}

TStoredTags TWebSettings::Tags() const
{
    const TProfileFile file(FPath);
    if (FSerial)
        return ReadStoredTags(file, true, QString());
    for (const QString &entry : file.ReadList(kDeviceListSection))
        if (EntryField(entry, TEntryField::IP) == FHost)
            return ReadStoredTags(file, false, EntryField(entry, TEntryField::MAC));
    return {};
}
