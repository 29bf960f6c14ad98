/*
 * Builds a firmware package by walking the four sources in microcontroller order, skipping blank
 * paths and files that do not exist, and appending each image as a part header followed by its
 * scrambled bytes. A file that cannot be read, is too large or is empty stops the whole merge with
 * nothing written. The package name gathers the suffix and version of every merged part. The file
 * is written only when at least one part was merged and any existing file of that name may be
 * overwritten. Progress and errors go out through the hooks, and the saved path is kept for
 * PackagePath().
 */
#include "fwmerge.h"

#include "regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr char kPackageBaseName[] = "Quorvale";
constexpr char kPackageExtension[] = ".fw";

const std::array<TMcuInfo, kMcuCount> kMcus{{
    {Fw::TPartType::Main, 1, "Main MCU firmware", "_MM"},
    {Fw::TPartType::Slave, 1, "Slave MCU1 firmware", "_MS"},
    {Fw::TPartType::Slave, 2, "Slave MCU2 firmware", "_ir"},
    {Fw::TPartType::Slave, 3, "Slave MCU3 firmware", "_PNL"},
}};
} // namespace

const TMcuInfo &McuInfo(TMcu mcu)
{
    // The enum's values 0..3 are the table's positions, in the same order as the sources array.
    return kMcus[size_t(mcu)];
}

QString TFirmwareMerge::PackageFileName(const QString &suffix)
{
    return QLatin1String(kPackageBaseName) + suffix + QLatin1String(kPackageExtension);
}

TFirmwareMerge::TResult TFirmwareMerge::Merge(TMergeSources &sources, QString &firmwareFolder)
{
    QByteArray package;
    QString suffix;
    // Cleared first, so a merge that fails, is canceled or merges nothing reports no path left
    // from an earlier run.
    FPackagePath.clear();

    for (size_t n = 0; n < sources.size(); ++n) {
        TMergeSource &source = sources[n];
        // Sources and table rows pair by position: source 0 is the main microcontroller and
        // sources 1..3 are the slaves.
        const TMcuInfo &mcu = kMcus[n];
        const QString logName = QLatin1String(mcu.logName);
        source.path = source.path.trimmed();
        if (source.path.isEmpty())
            continue;
        const QFileInfo info(source.path);
        if (!info.exists()) {
            FHooks.addLine(logName + QStringLiteral(" file: ") + source.path +
                           QStringLiteral(" does not exist"));
            continue;
        }
        // Only the first existing file sets the folder; an image from another folder later in the
        // run does not move the package.
        if (firmwareFolder.isEmpty())
            firmwareFolder = info.absolutePath();

        const TRegularFileRead read =
            ReadRegularFile(source.path, Fw::kMaxImageLength, TOverLimit::Refuse);
        if (!read.ok()) {
            FHooks.error(read.status == TRegularFileRead::TStatus::TooLarge
                             ? logName + QStringLiteral(" file: ") + source.path +
                                   QStringLiteral(" is larger than any firmware image")
                             : read.error);
            return TResult::Failed;
        }
        // A part of no bytes would be announced and reported upgraded while the matrix received
        // no image at all, so no package may carry one.
        if (read.bytes.isEmpty()) {
            FHooks.error(logName + QStringLiteral(" file: ") + source.path +
                         QStringLiteral(" is empty"));
            return TResult::Failed;
        }
        const QByteArray &image = read.bytes;
        FHooks.addLine(logName + QStringLiteral(": ") + source.path + QStringLiteral(" loaded"));

        // The fields are written back with the numbers actually used: "1234" keeps "123", "300"
        // becomes "255", and "abc" becomes "0".
        const int version1 = NormaliseVersion(source.version1);
        const int version2 = NormaliseVersion(source.version2);
        source.version1 = QString::number(version1);
        source.version2 = QString::number(version2);
        const TPartHeader header = TPartHeader::Make(mcu.type, mcu.index, uint16_t(version1),
                                                     uint16_t(version2), uint32_t(image.size()));
        package += header.toByteArray();
        package += ScrambleImage(image);

        const QString version = QStringLiteral("%1.%2").arg(version1).arg(version2);
        FHooks.addLine(logName + QStringLiteral(" merged, ver") + version);
        // A main part at 1.2 and panel part 3 at 0.0 give "_MM1.2_PNL3.0".
        suffix += QLatin1String(mcu.nameSuffix) + version;
    }

    // Reached when every path was blank or named a missing file.
    if (suffix.isEmpty())
        return TResult::NothingMerged;

    const QString path = QDir(firmwareFolder).filePath(PackageFileName(suffix));
    if (QFileInfo::exists(path) &&
        !FHooks.confirmOverwrite(QStringLiteral("Firmware file: ") + path +
                                 QStringLiteral(" exists, overwrite it?"))) {
        FHooks.addLine(QStringLiteral("Save canceled"));
        return TResult::Canceled;
    }

    // All or nothing: a failed write leaves any older package of that name as it was.
    QSaveFile out(path);
    // A short write is caught by the byte count, before commit() would replace the target.
    if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() || !out.commit()) {
        FHooks.error(out.errorString());
        return TResult::Failed;
    }
    FPackagePath = path;
    FHooks.addLine(QStringLiteral("Firmware merged complete, save to file: ") + path);
    return TResult::Saved;
}
