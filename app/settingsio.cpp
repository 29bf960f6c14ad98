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
#include "settingsschema.h"
#include "settingtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace {
const std::array<QString, 3> kMacIdDefaults{QStringLiteral("18"), QStringLiteral("98"),
                                            QStringLiteral("66")};
} // namespace

void TForm1::LoadSettings()
{
    TProfileFile file(SettingsPath());

    const bool lan = file.ReadBool(Ini::ControlModeSection, Ini::ControlModeKey, true);
    FGeneral->rbLANMode->setChecked(lan);
    FGeneral->rbCOMMode->setChecked(!lan);
    if (lan)
        FConnection->rbLANModeClick();
    else
        FConnection->rbCOMModeClick();

    const QString port = file.ReadString(Ini::ComPortSection, Ini::NameKey);
    FCom->setComPort(port);
    // A stored port the system does not enumerate (a pty) joins the list while it exists.
    FConnection->setRememberedPort(port);
    FConnection->RefreshComPortList();

    FLanGroup->LoadSettings(file);

    QComboBox *ports = FGeneral->cbCOMList;
    const int stored = ports->findText(FCom->ComPort(), Qt::MatchFixedString);
    ports->setCurrentIndex(stored >= 0 ? stored : (ports->count() > 0 ? 0 : -1));

    LoadTaggedParts(file);

    FGeneral->cbDisplayTag->setChecked(
        file.ReadBool(Ini::DisplayTagSection, Ini::DisplayTagKey, false));
    for (size_t i = 0; i < FMacIdBytes.size(); ++i)
        FMacIdBytes[i] = file.ReadString(Ini::MacIdSection, Ini::MacIdKeys[i], kMacIdDefaults[i]);
    LoadFollowingOptions();
}

bool TForm1::SaveSettings()
{
    TProfileFile file(SettingsPath());
    const auto refused = [this](const QString &why) {
        FDialogs.Error(why);
        return false;
    };

    file.WriteString(Ini::WarningSection, Ini::WarningKey, Ini::WarningText);
    file.WriteBool(Ini::ControlModeSection, Ini::ControlModeKey, FGeneral->rbLANMode->isChecked());
    if (const QString port = FGeneral->cbCOMList->currentText(); !port.isEmpty())
        file.WriteString(Ini::ComPortSection, Ini::NameKey, port);
    FLanGroup->SaveSettings(file);
    if (!FPortTags->SavePortTags(FCom->ControlMode(), FCurrentDeviceMAC))
        return refused(QStringLiteral("Unable to write to %1").arg(SettingsPath()));
    FSetting->Presets()->SavePresets(file);
    FPreSettingEdit->SaveKnownNames(file);
    FEdid->SaveSettings(file);
    WriteDisplayTag(file);
    for (size_t i = 0; i < FMacIdBytes.size(); ++i)
        file.WriteString(Ini::MacIdSection, Ini::MacIdKeys[i], FMacIdBytes[i]);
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
    file.WriteBool(Ini::DisplayTagSection, Ini::DisplayTagKey, FGeneral->cbDisplayTag->isChecked());
}

void TForm1::StoreSettingsNow(const std::function<void(TProfileFile &)> &write)
{
    // Keys already in the file are replaced in place, so the file keeps its order.
    TProfileFile file(SettingsPath());
    write(file);
    if (!file.Flush())
        FDialogs.Error(file.ErrorText());
}
