// The one place where each tab is built and joined to the window: its page, its show handler,
// its start-up steps, its settings block and its share of the notifications.
#include "form1.h"

#include "advancedtab.h"
#include "connection.h"
#include "devicestatus.h"
#include "edidtab.h"
#include "frmeditlan.h"
#include "frmenteryes.h"
#include "frmsearch.h"
#include "fwupgradetab.h"
#include "generaltab.h"
#include "landevicegroup.h"
#include "porttagsource.h"
#include "porttagtab.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "routingview.h"
#include "settingtab.h"
#include "showinoutinfo.h"
#include "tcpmodulegroups.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

void TForm1::CreateTabs()
{
    // General: connection (this folder), device status and power (this folder); the TCP device
    // group of the LAN part joins in JoinLANParts().
    FGeneral = new TGeneralTab;
    FTabPages[size_t(TTab::General)] = FGeneral;

    // The edit dialog and the tag popup serve the two tabs below; the window owns them.
    auto *preSettingEdit = new TfrmPreSettingEdit(FDialogs, this);
    auto *showInOutInfo = new TfrmShowInOutInfo(this);

    // Port Tag: the tag fields and their edit buttons, one tag set per connection.
    auto *portTags = new TPortTagTab(*preSettingEdit, FDialogs, SettingsPath());
    FTabPages[size_t(TTab::PortTag)] = portTags;
    TagOps = {
        [portTags] { portTags->ClearPortTags(); },
        [portTags](TControlMode mode, const QString &mac) { portTags->LoadPortTags(mode, mac); },
        [portTags](TControlMode mode, const QString &mac) {
            return portTags->SavePortTags(mode, mac);
        }};
    SettingsParts.KnownNames = {
        [preSettingEdit](TProfileFile &ini) { preSettingEdit->LoadKnownNames(ini); },
        [preSettingEdit](TProfileFile &ini) { preSettingEdit->SaveKnownNames(ini); }};

    // Setting: the routing view and the presets.
    auto *setting =
        new TSettingTab(*FSession, FFlags, FDialogs, *portTags, *preSettingEdit, *showInOutInfo);
    FTabPages[size_t(TTab::Setting)] = setting;
    TPresetsPanel *presets = setting->Presets();
    ShowSteps.PresetColumns = [presets] { presets->LayOutColumns(); };
    SettingsParts.Presets = {[presets](TProfileFile &ini) { presets->LoadPresets(ini); },
                             [presets](TProfileFile &ini) { presets->SavePresets(ini); }};
    connect(presets, &TPresetsPanel::presetsChanged, this,
            [this] { StoreSettingsNow(SettingsParts.Presets.Save); });
    connect(FGeneral->cbDisplayTag, &QCheckBox::clicked, this,
            [this] { StoreSettingsNow([this](TProfileFile &ini) { WriteDisplayTag(ini); }); });
    FTabShown[size_t(TTab::Setting)] = [setting] { setting->tsSettingShow(); };
    TRoutingView *routing = setting->RoutingView();
    routing->SetDisplayTagQuery([this] { return FGeneral->cbDisplayTag->isChecked(); });
    routing->TrackPointerElsewhere(this);
    routing->TrackPointerElsewhere(pcContainer);

    // EDID control: fills ShowSteps.ResetEDIDGrid, SettingsParts.EDID and FTabShown[EDIDCtrl].
    // The tags come from whatever page the Port Tag tab is, once it is a tag source.
    auto *edid = new TEdidTab(*FCom, FFlags, *FSession, FDialogs, [this](bool input, int k) {
        const auto *tags = dynamic_cast<const TPortTagSource *>(Tab(TTab::PortTag));
        if (!tags)
            return QString();
        return input ? tags->InputTag(k) : tags->OutputTag(k);
    });
    FTabPages[size_t(TTab::EDIDCtrl)] = edid;
    ShowSteps.ResetEDIDGrid = [edid] { edid->ResetEDIDContent(); };
    SettingsParts.EDID = {[edid](TProfileFile &ini) { edid->LoadSettings(ini); },
                          [edid](TProfileFile &ini) { edid->SaveSettings(ini); }};
    FTabShown[size_t(TTab::EDIDCtrl)] = [edid] { edid->tsEDIDCtrlShow(); };

    // Advanced: the four switches (this folder); the TCP module groups of the LAN part join in
    // JoinLANParts().
    FAdvanced = new TAdvancedTab;
    FTabPages[size_t(TTab::Advanced)] = FAdvanced;
    JoinLANParts();

    // FW upgrade: the upgrade box, the message log and the hidden merge box; connects to
    // firmwareNotice.
    auto *fwUpgrade = new TFWUpgradeTab(*FCom, FFlags, *FSession, FDialogs);
    connect(this, &TForm1::firmwareNotice, fwUpgrade, &TFWUpgradeTab::OnLinkMessage);
    FTabPages[size_t(TTab::FWUpgrade)] = fwUpgrade;

    const std::array<QString, kSpecifiedTabCount> captions{tr("General"),  tr("Port Tag"),
                                                           tr("Setting"),  tr("EDID control"),
                                                           tr("Advanced"), tr("FW upgrade")};
    for (int i = 0; i < kSpecifiedTabCount; ++i)
        pcContainer->addTab(FTabPages[size_t(i)], captions[size_t(i)]);

    FConnection = new TConnectionControl(*FCom, *this, *FGeneral, *FAdvanced, *pcContainer, TagOps,
                                         CurrentDeviceMAC, this);
    FDeviceStatus = new TDeviceStatus(*FSession, FDialogs, *FGeneral, *FAdvanced, this);
    connect(FGeneral->btnGetDevStatus, &QPushButton::clicked, FDeviceStatus,
            &TDeviceStatus::btnGetDevStatusClick);
    connect(FGeneral->bbPower, &QPushButton::clicked, FDeviceStatus, &TDeviceStatus::bbPowerClick);
    FTabShown[size_t(TTab::Advanced)] = [this] { FDeviceStatus->tsIRShow(); };
    CreateExtraTabs();
}

// The LAN part: its three dialogs, the TCP device group of the General tab, and the network
// module groups below the switches of the Advanced tab.
void TForm1::JoinLANParts()
{
    auto *editLAN = new TfrmEditLAN(FDialogs, this);
    auto *search = new TfrmSearch(*FCom, FFlags, FDialogs, this);
    auto *enterYes = new TfrmEnterYes(this);
    connect(this, &TForm1::searchProgress, search,
            [search](int, int, int, const QString &text) { search->SearchProgress(text); });

    auto *lanGroup =
        new TLanDeviceGroup({*FCom, FFlags, *this, *this, FDialogs, *search, *editLAN}, nullptr);
    FGeneral->SetLANGroup(lanGroup);
    SettingsParts.LANDevices = {[lanGroup](TProfileFile &ini) { lanGroup->LoadSettings(ini); },
                                [lanGroup](TProfileFile &ini) { lanGroup->SaveSettings(ini); }};

    constexpr int kModuleLeft = 8;
    constexpr int kModuleInfoTop = 192;
    constexpr int kModuleGap = 8;
    auto *modules = new TTcpModuleGroups(*FCom, FFlags, *FSession, *enterYes, FAdvanced);
    FAdvanced->AddModuleGroup(modules->gbTCPModInfo, QRect(QPoint(kModuleLeft, kModuleInfoTop),
                                                           TTcpModuleGroups::kInfoSize));
    FAdvanced->AddModuleGroup(
        modules->gbResetDefault,
        QRect(
            QPoint(kModuleLeft, kModuleInfoTop + TTcpModuleGroups::kInfoSize.height() + kModuleGap),
            TTcpModuleGroups::kResetSize));
}
