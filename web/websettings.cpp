/*
 * Finds presets by number or by name, and reads presets and port tags from the settings file on
 * every call through a fresh TProfileFile. TWebSettings keeps only the path, the link kind and the
 * TCP host copied from the options.
 */
#include "websettings.h"

#include "deviceentry.h"
#include "profilefile.h"
#include "settingsschema.h"
#include "weboptions.h"

#include <QRegularExpression>

namespace {
// A key that is all digits names a preset by number.
const QRegularExpression kAllDigits(QStringLiteral("^[0-9]+$"));
} // namespace

std::optional<int> FindPresetIndex(const QList<TPreset> &presets, const QString &key, bool byName,
                                   TWebResult *error)
{
    // byName skips the number path, so a preset named "12" can still be found by its name. With 5
    // presets, "3" gives index 2, while "0" or "9" gives OutOfRange.
    if (!byName && kAllDigits.match(key).hasMatch()) {
        bool ok = false;
        // ok is false when the digits overflow int, and that also ends in OutOfRange.
        const int number = key.toInt(&ok);
        if (ok && number >= 1 && number <= presets.size())
            return number - 1;
        *error = ErrorResult(TApiError::OutOfRange,
                             QStringLiteral("Presets are numbered 1 to %1.").arg(presets.size()));
        return std::nullopt;
    }
    // When names repeat, the first case-insensitive match wins.
    for (int k = 0; k < presets.size(); ++k)
        if (presets[k].name.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    *error =
        ErrorResult(TApiError::NoSuchPreset, QStringLiteral("No preset is named %1.").arg(key));
    return std::nullopt;
}

std::optional<TPreset> FindPreset(const QList<TPreset> &presets, const QString &key,
                                  TWebResult *error)
{
    const std::optional<int> index = FindPresetIndex(presets, key, false, error);
    return index ? std::optional<TPreset>(presets[*index]) : std::nullopt;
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
    // A serial link has one set of tags, kept without a MAC address.
    if (FSerial)
        return ReadStoredTags(file, true, QString());
    for (const QString &entry : file.ReadList(Ini::DeviceListSection))
        if (EntryField(entry, TEntryField::IP) == FHost)
            return ReadStoredTags(file, false, EntryField(entry, TEntryField::MAC));
    // No matching entry gives empty tags.
    return {};
}
