// The one place where each tab is built and joined to the window: its page, its settings block,
// its share of the notifications and the signals between the parts.
#include "form1.h"

#include "advancedtab.h"
#include "connection.h"
#include "crosspointtab.h"
#include "devicestatus.h"
#include "edidtab.h"
#include "frmeditlan.h"
#include "frmenteryes.h"
#include "frmsearch.h"
#include "fwupgradetab.h"
#include "generaltab.h"
#include "landevicegroup.h"
#include "porttagtab.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "routingview.h"
#include "settingtab.h"
#include "showinoutinfo.h"
#include "statusbar.h"
#include "tcpmodulegroups.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

void TForm1::CreateTabs()
{
    // General: connection (this folder), device status and power (this folder), and the TCP
    // device group of the LAN part in its place.
    CreateLANParts();
    FGeneral = new TGeneralTab(*FLanGroup);
    FTabPages[size_t(TTab::General)] = FGeneral;

    // The edit dialog and the tag popup serve the two tabs below; the window owns them.
    FPreSettingEdit = new TfrmPreSettingEdit(FDialogs, this);
    auto *showInOutInfo = new TfrmShowInOutInfo(this);

    // Port Tag: the tag fields and their edit buttons, one tag set per connection.
    FPortTags = new TPortTagTab(*FPreSettingEdit, FDialogs, SettingsPath());
    FTabPages[size_t(TTab::PortTag)] = FPortTags;

    // Setting: the routing view and the presets.
    FSetting =
        new TSettingTab(*FSession, FFlags, FDialogs, *FPortTags, *FPreSettingEdit, *showInOutInfo);
    FTabPages[size_t(TTab::Setting)] = FSetting;
    TPresetsPanel *presets = FSetting->Presets();
    connect(presets, &TPresetsPanel::presetsChanged, this, [this, presets] {
        StoreSettingsNow([presets](TProfileFile &ini) { presets->SavePresets(ini); });
    });
    connect(FGeneral->cbDisplayTag, &QCheckBox::clicked, this,
            [this] { StoreSettingsNow([this](TProfileFile &ini) { WriteDisplayTag(ini); }); });
    TRoutingView *routing = FSetting->RoutingView();
    connect(FGeneral->cbDisplayTag, &QCheckBox::toggled, routing, &TRoutingView::SetDisplayTag);
    routing->TrackPointerElsewhere(this);
    routing->TrackPointerElsewhere(pcContainer);

    // EDID control: its port lists name the ports by their tags.
    FEdid = new TEdidTab(*FCom, FFlags, *FSession, FDialogs, *FPortTags);
    FTabPages[size_t(TTab::EDIDCtrl)] = FEdid;

    // Advanced: the four switches (this folder) and the TCP module groups of the LAN part.
    FAdvanced = new TAdvancedTab;
    FTabPages[size_t(TTab::Advanced)] = FAdvanced;
    CreateModuleGroups();

    // FW upgrade: the upgrade box, the message log and the hidden merge box.
    FFWUpgrade = new TFWUpgradeTab(*FCom, FFlags, *FSession, FDialogs);
    connect(this, &TForm1::firmwareNotice, FFWUpgrade, &TFWUpgradeTab::OnLinkMessage);
    FTabPages[size_t(TTab::FWUpgrade)] = FFWUpgrade;

    const std::array<QString, kSpecifiedTabCount> captions{tr("General"),  tr("Port Tag"),
                                                           tr("Setting"),  tr("EDID control"),
                                                           tr("Advanced"), tr("FW upgrade")};
    for (int i = 0; i < kSpecifiedTabCount; ++i)
        pcContainer->addTab(FTabPages[size_t(i)], captions[size_t(i)]);

    FConnection = new TConnectionControl(*FCom, *sb, *FGeneral, *pcContainer, this);
    FDeviceStatus = new TDeviceStatus(*FSession, FDialogs, *FGeneral, *FAdvanced, this);
    connect(FGeneral->btnGetDevStatus, &QPushButton::clicked, FDeviceStatus,
            &TDeviceStatus::btnGetDevStatusClick);
    connect(FGeneral->bbPower, &QPushButton::clicked, FDeviceStatus, &TDeviceStatus::bbPowerClick);
    CreateExtraTabs();
    WireConnectionParts();
}

void TForm1::CreateLANParts()
{
    auto *editLAN = new TfrmEditLAN(FDialogs, this);
    auto *search = new TfrmSearch(*FCom, FFlags, FDialogs, this);
    connect(this, &TForm1::searchProgress, search,
            [search](int, int, int, const QString &text) { search->SearchProgress(text); });
    FLanGroup = new TLanDeviceGroup({*FCom, FFlags, *sb, FDialogs, *search, *editLAN}, nullptr);
}

void TForm1::CreateModuleGroups()
{
    constexpr int kModuleLeft = 8;
    constexpr int kModuleInfoTop = 192;
    constexpr int kModuleGap = 8;
    auto *enterYes = new TfrmEnterYes(this);
    FModules = new TTcpModuleGroups(*FSession, *enterYes, FAdvanced);
    FAdvanced->AddModuleGroup(FModules->gbTCPModInfo, QRect(QPoint(kModuleLeft, kModuleInfoTop),
                                                            TTcpModuleGroups::kInfoSize));
    FAdvanced->AddModuleGroup(
        FModules->gbResetDefault,
        QRect(
            QPoint(kModuleLeft, kModuleInfoTop + TTcpModuleGroups::kInfoSize.height() + kModuleGap),
            TTcpModuleGroups::kResetSize));
}

void TForm1::TabShown(TTab tab)
{
    switch (tab) {
    case TTab::Setting:
        FSetting->tsSettingShow();
        return;
    case TTab::EDIDCtrl:
        FEdid->tsEDIDCtrlShow();
        return;
    case TTab::Advanced:
        FDeviceStatus->tsIRShow();
        return;
    case TTab::Crosspoint:
        FCrosspoint->tsCrosspointShow();
        return;
    case TTab::General:
    case TTab::PortTag:
    case TTab::FWUpgrade:
    case TTab::Log:
        return;
    }
}
