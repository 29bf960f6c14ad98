// The places where the other parts of the program join the window's fixed sequences: start-up,
// the settings file, the tag sets. Each part fills its entry in form1_tabs.cpp; an empty entry is
// skipped, so the sequences keep their order while parts are missing.
#pragma once

#include "commands.h"

#include <QString>
#include <functional>

class TProfileFile;

// The port tag operations of the tag part; they open the settings file themselves.
struct TPortTagOps {
    std::function<void()> Clear;
    std::function<void(TControlMode mode, const QString &deviceMAC)> Load;
    // False when the settings file refused the write; the caller reports it.
    std::function<bool(TControlMode mode, const QString &deviceMAC)> Save;
};

// One block of the settings file that a part reads into its controls and writes from them.
struct TSettingsPart {
    std::function<void(TProfileFile &)> Load;
    std::function<void(TProfileFile &)> Save;
};

struct TSettingsParts {
    // "TCP control device" and "TCP control device list"; Load ends with the LAN device change.
    TSettingsPart LANDevices;
    // "Pre-Setting name" and "Pre-Setting value".
    TSettingsPart Presets;
    // "In device name" and "Out display name".
    TSettingsPart KnownNames;
    // "EDID setting"; Load fills the port lists from the tags before restoring the selections.
    TSettingsPart EDID;
};

// Steps of the first showing that belong to other tabs, by their place in that sequence.
struct TShowSteps {
    std::function<void()> OutputDisplaysOneDigit; // step 1, routing view
    std::function<void()> PresetColumns;          // step 2, preset list
    std::function<void()> ResetEDIDGrid;          // step 7, EDID tab
    std::function<void()> AllOutputsItemNumber;   // step 11, routing popup menu
};

template <typename F, typename... Args> void RunHook(const F &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}
