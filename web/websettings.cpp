#include "websettings.h"

#include "deviceentry.h"
#include "profilefile.h"
#include "weboptions.h"

namespace {
const QString kDeviceListSection = QStringLiteral("TCP control device list");
} // namespace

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
