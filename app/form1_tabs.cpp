// The one place where each tab is built and joined to the window: its page, its show handler,
// its start-up steps, its settings block and its share of the notifications.
#include "form1.h"

#include "advancedtab.h"
#include "connection.h"
#include "devicestatus.h"
#include "edidtab.h"
#include "fwupgradetab.h"
#include "generaltab.h"
#include "porttagsource.h"

#include <QPushButton>
#include <QTabWidget>

namespace {
QWidget *emptyPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}
} // namespace

void TForm1::CreateTabs()
{
    // General: connection (this folder), device status and power (this folder); the TCP device
    // group of the LAN part goes in with FGeneral->SetLANGroup(...).
    FGeneral = new TGeneralTab;
    FTabPages[size_t(TTab::General)] = FGeneral;

    // Port Tag: the tag fields and their edit buttons; fills TagOps.
    FTabPages[size_t(TTab::PortTag)] = emptyPage("tsPortTag");

    // Setting: routing view and presets; fills ShowSteps (steps 1, 2, 11), SettingsParts.Presets
    // and SettingsParts.KnownNames, and FTabShown[Setting] (tsSettingShow).
    FTabPages[size_t(TTab::Setting)] = emptyPage("tsSetting");

    // EDID control: fills ShowSteps.ResetEDIDGrid, SettingsParts.EDID and FTabShown[EDIDCtrl].
    // The tags come from whatever page the Port Tag tab is, once it is a tag source.
    auto *edid = new TEdidTab(*FCom, FFlags, *this, FDialogs, [this](bool input, int k) {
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

    // Advanced: the four switches (this folder); the TCP module groups of the LAN part go in
    // with FAdvanced->AddModuleGroup(...).
    FAdvanced = new TAdvancedTab;
    FTabPages[size_t(TTab::Advanced)] = FAdvanced;

    // FW upgrade: the upgrade box, the message log and the hidden merge box; connects to
    // firmwareNotice.
    auto *fwUpgrade = new TFWUpgradeTab(*FCom, FFlags, *this, FDialogs);
    connect(this, &TForm1::firmwareNotice, fwUpgrade, &TFWUpgradeTab::OnLinkMessage);
    FTabPages[size_t(TTab::FWUpgrade)] = fwUpgrade;

    const std::array<QString, kTabCount> captions{tr("General"),      tr("Port Tag"), tr("Setting"),
                                                  tr("EDID control"), tr("Advanced"), tr("FW upgrade")};
    for (int i = 0; i < kTabCount; ++i)
        pcContainer->addTab(FTabPages[size_t(i)], captions[size_t(i)]);

    FConnection = new TConnectionControl(*FCom, *this, *FGeneral, *FAdvanced, *pcContainer, TagOps,
                                         CurrentDeviceMAC, this);
    FDeviceStatus = new TDeviceStatus(*this, FDialogs, FFlags, *FGeneral, *FAdvanced, this);
    connect(FGeneral->btnGetDevStatus, &QPushButton::clicked, FDeviceStatus,
            &TDeviceStatus::btnGetDevStatusClick);
    connect(FGeneral->bbPower, &QPushButton::clicked, FDeviceStatus, &TDeviceStatus::bbPowerClick);
    FTabShown[size_t(TTab::Advanced)] = [this] { FDeviceStatus->tsIRShow(); };
}
