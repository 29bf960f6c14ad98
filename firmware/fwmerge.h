// Builds a firmware package from up to four raw microcontroller images. Used by the hidden
// merge box of the firmware tab and by `matrixctl fw-merge`.
#pragma once

#include "fwpackage.h"

#include <QString>
#include <array>
#include <functional>

enum class TMcu { Main = 0, Slave1 = 1, IR = 2, Panel = 3 };
constexpr int kMcuCount = 4;

// What is known of each microcontroller: its header fields and the texts the merge writes.
struct TMcuInfo {
    Fw::TPartType type;
    uint16_t index;
    const char *logName;    // "Main MCU firmware" ...
    const char *nameSuffix; // "_MM" ...
};
const TMcuInfo &McuInfo(TMcu mcu);

// One image source as the merge box holds it. The merge writes back the trimmed path and the
// normalised version texts, as the fields then show them.
struct TMergeSource {
    QString path;
    QString version1;
    QString version2;
};
using TMergeSources = std::array<TMergeSource, kMcuCount>;

class TFirmwareMerge {
public:
    enum class TResult { NothingMerged, Saved, Canceled, Failed };
    struct THooks {
        std::function<void(const QString &)> addLine;
        // Yes/No; only Yes overwrites.
        std::function<bool(const QString &)> confirmOverwrite;
        // A file that could not be read or written; the merge stops.
        std::function<void(const QString &)> error;
    };

    explicit TFirmwareMerge(THooks hooks) : FHooks(std::move(hooks)) {}

    // `firmwareFolder` is the folder kept for the run: set from the first image when empty,
    // and where the package goes.
    TResult Merge(TMergeSources &sources, QString &firmwareFolder);
    QString PackagePath() const { return FPackagePath; }

    // "Quorvale" + the suffix of every merged part + ".fw".
    static QString PackageFileName(const QString &suffix);

private:
    THooks FHooks;
    QString FPackagePath;
};
