// Settings.ini: the name of every section and key the programs read or write, in one place. The
// window, the job files, the preset and tag readers, the LAN device list, matrix-web and the
// EDID tab all name the file's parts through these, so that a name is spelt one way only.
// Changing one changes the file format.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace Ini {
// The first thing every save writes: the warning not to edit the file by hand.
inline const QString WarningSection = QStringLiteral("WARNING");
inline const QString WarningKey = QStringLiteral("NOTE");
inline const QString WarningText = QStringLiteral("DON'T MODIFY THIS FILE MANUALLY!");

// The control mode: 1 for TCP, 0 for the serial link.
inline const QString ControlModeSection = QStringLiteral("Control mode");
inline const QString ControlModeKey = QStringLiteral("Mode");

// The serial port, and the TCP device chosen from the list; both under the key "Name".
inline const QString ComPortSection = QStringLiteral("COM port");
inline const QString SelectedDeviceSection = QStringLiteral("TCP control device");
inline const QString NameKey = QStringLiteral("Name");

// The known TCP devices, one entry a key: "Device No.1" ... in list order.
inline const QString DeviceListSection = QStringLiteral("TCP control device list");
inline const QString DeviceKeyPrefix = QStringLiteral("Device No.");

// The "Display tag" option.
inline const QString DisplayTagSection = QStringLiteral("Display tag");
inline const QString DisplayTagKey = QStringLiteral("Value");

// The first three MAC fields of the last module configuration.
inline const QString MacIdSection = QStringLiteral("MAC ID Bytes");
inline const std::array<QString, 3> MacIdKeys{
    QStringLiteral("MAC ID B1"), QStringLiteral("MAC ID B2"), QStringLiteral("MAC ID B3")};

// Port tags, one section per connection: "Tag of Input - COM", "Tag of Output - TCP:" + MAC;
// keys "In1" ... "In8" and "Out1" ... "Out8". Every tag section's name holds TagSectionMark.
inline const QString TagSectionMark = QStringLiteral("Tag of");
inline const QString InputTagSectionPrefix = QStringLiteral("Tag of Input - ");
inline const QString OutputTagSectionPrefix = QStringLiteral("Tag of Output - ");
inline const QString ComTagOwner = QStringLiteral("COM");
inline const QString TcpTagOwnerPrefix = QStringLiteral("TCP:");
inline const QString InputTagKey = QStringLiteral("In%1");
inline const QString OutputTagKey = QStringLiteral("Out%1");

// The eight presets: names under "Setting1" ..., routings under "value1" ....
inline const QString PresetNameSection = QStringLiteral("Pre-Setting name");
inline const QString PresetNameKey = QStringLiteral("Setting%1");
inline const QString PresetValueSection = QStringLiteral("Pre-Setting value");
inline const QString PresetValueKey = QStringLiteral("value%1");

// The names the tag editors offer, shared by every connection: "Device1" ..., "Display1" ....
inline const QString InputNamesSection = QStringLiteral("In device name");
inline const QString InputNameKeyPrefix = QStringLiteral("Device");
inline const QString DisplayNamesSection = QStringLiteral("Out display name");
inline const QString DisplayNameKeyPrefix = QStringLiteral("Display");

// The EDID tab: its six list selections, in the order they are restored, and two file paths.
inline const QString EdidSection = QStringLiteral("EDID setting");
inline const QStringList EdidListKeys{
    QStringLiteral("EDID mode"),        QStringLiteral("In of EDID mode"),
    QStringLiteral("Out of Copy EDID"), QStringLiteral("In of Copy EDID"),
    QStringLiteral("Out of Read EDID"), QStringLiteral("In of Download EDID")};
inline const QString EdidSavePathKey = QStringLiteral("Save EDID file");
inline const QString EdidOpenPathKey = QStringLiteral("Open EDID file");

// The window's following options, written only when the operator changes one.
inline const QString FollowingSection = QStringLiteral("Following");
inline const QString FollowMatrixKey = QStringLiteral("Follow matrix");
inline const QString ReconnectKey = QStringLiteral("Reconnect");
} // namespace Ini
