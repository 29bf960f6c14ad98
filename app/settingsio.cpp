// Settings.ini: what the window reads at its first showing and writes back, in the one order that
// makes the file's dependencies work (the mode and device load their tags; the tags are in place
// before the EDID port lists are filled; the lists are filled before their selections are read).
#include "form1.h"

#include "apptexts.h"
#include "comcontrol.h"
#include "connection.h"
#include "dialogs.h"
#include "edidtab.h"
#include "generaltab.h"
#include "landevicegroup.h"
#include "porttagtab.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "settingtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace {
namespace Key {
const QString Warning = QStringLiteral("WARNING");
const QString Note = QStringLiteral("NOTE");
const QString NoteText = QStringLiteral("DON'T MODIFY THIS FILE MANUALLY!");
const QString ControlMode = QStringLiteral("Control mode");
const QString Mode = QStringLiteral("Mode");
const QString COMPort = QStringLiteral("COM port");
const QString Name = QStringLiteral("Name");
const QString DisplayTag = QStringLiteral("Display tag");
const QString Value = QStringLiteral("Value");
const QString MacIdBytes = QStringLiteral("MAC ID Bytes");
const std::array<QString, 3> MacIdKeys{QStringLiteral("MAC ID B1"), QStringLiteral("MAC ID B2"),
                                       QStringLiteral("MAC ID B3")};
const std::array<QString, 3> MacIdDefaults{QStringLiteral("18"), QStringLiteral("98"),
                                           QStringLiteral("66")};
} // namespace Key

} // namespace

void TForm1::LoadSettings()
{
    TProfileFile file(SettingsPath());

    const bool lan = file.ReadBool(Key::ControlMode, Key::Mode, true);
    FGeneral->rbLANMode->setChecked(lan);
    FGeneral->rbCOMMode->setChecked(!lan);
    if (lan)
        FConnection->rbLANModeClick();
    else
        FConnection->rbCOMModeClick();

    const QString port = file.ReadString(Key::COMPort, Key::Name);
    FCom->setComPort(port);
    // A stored port the system does not enumerate (a pty) joins the list while it exists.
    FConnection->setRememberedPort(port);
    FConnection->RefreshComPortList();

    FLanGroup->LoadSettings(file);

    QComboBox *ports = FGeneral->cbCOMList;
    const int stored = ports->findText(FCom->ComPort(), Qt::MatchFixedString);
    ports->setCurrentIndex(stored >= 0 ? stored : (ports->count() > 0 ? 0 : -1));

    LoadTaggedParts(file);

    FGeneral->cbDisplayTag->setChecked(file.ReadBool(Key::DisplayTag, Key::Value, false));
    for (size_t i = 0; i < FMacIdBytes.size(); ++i)
        FMacIdBytes[i] = file.ReadString(Key::MacIdBytes, Key::MacIdKeys[i], Key::MacIdDefaults[i]);
    LoadFollowingOptions();
}

bool TForm1::SaveSettings()
{
    TProfileFile file(SettingsPath());
    const auto refused = [this](const QString &why) {
        FDialogs.Error(why);
        return false;
    };

    file.WriteString(Key::Warning, Key::Note, Key::NoteText);
    file.WriteBool(Key::ControlMode, Key::Mode, FGeneral->rbLANMode->isChecked());
    if (const QString port = FGeneral->cbCOMList->currentText(); !port.isEmpty())
        file.WriteString(Key::COMPort, Key::Name, port);
    FLanGroup->SaveSettings(file);
    if (!FPortTags->SavePortTags(FCom->ControlMode(), FCurrentDeviceMAC))
        return refused(QStringLiteral("Unable to write to %1").arg(SettingsPath()));
    FSetting->Presets()->SavePresets(file);
    FPreSettingEdit->SaveKnownNames(file);
    FEdid->SaveSettings(file);
    WriteDisplayTag(file);
    for (size_t i = 0; i < FMacIdBytes.size(); ++i)
        file.WriteString(Key::MacIdBytes, Key::MacIdKeys[i], FMacIdBytes[i]);
    if (!file.Flush())
        return refused(file.ErrorText());
    return true;
}

void TForm1::LoadTaggedParts(TProfileFile &file)
{
    FPortTags->LoadPortTags(FCom->ControlMode(), FCurrentDeviceMAC);
    FSetting->Presets()->LoadPresets(file);
    FPreSettingEdit->LoadKnownNames(file);
    FEdid->LoadSettings(file);
}

void TForm1::WriteDisplayTag(TProfileFile &file)
{
    file.WriteBool(Key::DisplayTag, Key::Value, FGeneral->cbDisplayTag->isChecked());
}

void TForm1::StoreSettingsNow(const std::function<void(TProfileFile &)> &write)
{
    // Keys already in the file are replaced in place, so the file keeps its order.
    TProfileFile file(SettingsPath());
    write(file);
    if (!file.Flush())
        FDialogs.Error(file.ErrorText());
}
