// The wiring of the connection parts: the connection box, the TCP device group, the module groups,
// the tag set and the link watch say what happened by their signals, and the window joins them
// here, so that none of them calls into another.
#include "form1.h"

#include "comcontrol.h"
#include "connection.h"
#include "generaltab.h"
#include "landevicegroup.h"
#include "linkwatch.h"
#include "porttagtab.h"
#include "tcpmodulegroups.h"

#include <QPushButton>
#include <QTabWidget>

void TForm1::WireConnectionParts()
{
    // The tag set shown belongs to the control mode and, in TCP mode, to the selected device.
    connect(FConnection, &TConnectionControl::modeAboutToChange, FPortTags,
            &TPortTagTab::ClearPortTags);
    connect(FConnection, &TConnectionControl::modeChanged, this, &TForm1::LoadPortTags);
    connect(FLanGroup, &TLanDeviceGroup::deviceAboutToChange, FPortTags,
            &TPortTagTab::ClearPortTags);
    connect(FLanGroup, &TLanDeviceGroup::deviceChanged, this, [this](const QString &mac) {
        FCurrentDeviceMAC = mac;
        LoadPortTags();
    });

    connect(FConnection, &TConnectionControl::controlModeApplied, this,
            [this](TControlMode mode, bool busy) {
                FLanGroup->SetControlsEnabled(mode == TControlMode::cmLAN && !busy);
                FModules->SetEnabled(mode == TControlMode::cmCOM && !busy);
            });
    connect(FLanGroup, &TLanDeviceGroup::busyChanged, this, [this](bool busy) {
        ApplyControlMode(busy);
        // The configuration was started with the Config button; it has the focus again after.
        if (!busy && FLanGroup->btnConfig->isEnabled() && pcContainer->currentWidget() == FGeneral)
            FLanGroup->btnConfig->setFocus();
    });
    connect(FLanGroup, &TLanDeviceGroup::macIdBytesChanged, this,
            [this](const std::array<QString, 3> &bytes) { FMacIdBytes = bytes; });

    connect(FLanGroup, &TLanDeviceGroup::linkReleaseRequested, this, &TForm1::DisconnectLink);
    connect(FSession.get(), &TCommandSession::connectRequested, FConnection,
            &TConnectionControl::btnConnectClick);
    connect(FConnection, &TConnectionControl::linkLost, FLinkWatch, &TLinkWatch::LinkLost);
    connect(FConnection, &TConnectionControl::toggled, FLinkWatch, &TLinkWatch::LinkToggled);
}

void TForm1::DisconnectLink()
{
    if (FCom->Connected() && !FKeepLink)
        FConnection->btnConnectClick();
}

void TForm1::LoadPortTags()
{
    FPortTags->LoadPortTags(FCom->ControlMode(), FCurrentDeviceMAC);
}

void TForm1::ApplyControlMode(bool busy)
{
    FConnection->ApplyControlMode(FCom->ControlMode(), busy);
}
