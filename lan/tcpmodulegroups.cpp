#include "tcpmodulegroups.h"

#include "captioncolour.h"
#include "comcontrol.h"
#include "commandsession.h"
#include "frmenteryes.h"
#include "moduleinfo.h"
#include "placed.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kBusy = QStringLiteral("In processing, command ignored");

QLabel *InfoLabel(QGroupBox *group, const char *name, const QString &text, int top)
{
    return Placed(new QLabel(text, group), QLatin1String(name), QRect(16, top, 245, 22));
}
} // namespace

TTcpModuleGroups::TTcpModuleGroups(TCOMControl &link, TSharedFlags &flags, TCommandSession &host,
                                   TfrmEnterYes &enterYes, QWidget *tab)
    : QObject(tab), FLink(link), FFlags(flags), FHost(host), FEnterYes(enterYes)
{
    gbTCPModInfo = new QGroupBox(QStringLiteral("TCP Module infomation"), tab);
    gbTCPModInfo->setObjectName(QStringLiteral("gbTCPModInfo"));
    gbTCPModInfo->resize(kInfoSize);
    btnQueryTCPModInfo = Placed(new QPushButton(QStringLiteral("&Query"), gbTCPModInfo),
                                QStringLiteral("btnQueryTCPModInfo"), QRect(16, 24, 96, 30));
    lblTCPVersion = InfoLabel(gbTCPModInfo, "lblTCPVersion", kVersionCaption, 60);
    lblTCPDHCP = InfoLabel(gbTCPModInfo, "lblTCPDHCP", kDHCPCaption, 84);
    lblTCPIPAddr = InfoLabel(gbTCPModInfo, "lblTCPIPAddr", kIPAddressCaption, 108);

    gbResetDefault = new QGroupBox(QStringLiteral("Reset TCP Module"), tab);
    gbResetDefault->setObjectName(QStringLiteral("gbResetDefault"));
    gbResetDefault->resize(kResetSize);
    btnReset = Placed(new QPushButton(QStringLiteral("&Reset ..."), gbResetDefault),
                      QStringLiteral("btnReset"), QRect(16, 24, 96, 30));

    connect(btnQueryTCPModInfo, &QPushButton::clicked, this,
            &TTcpModuleGroups::btnQueryTCPModInfoClick);
    connect(btnReset, &QPushButton::clicked, this, &TTcpModuleGroups::btnResetClick);
}

void TTcpModuleGroups::SetEnabled(bool enabled)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{gbTCPModInfo, lblTCPVersion, lblTCPDHCP, lblTCPIPAddr,
                                          btnQueryTCPModInfo, gbResetDefault, btnReset})
        control->setEnabled(enabled);
    for (QGroupBox *group : {gbTCPModInfo, gbResetDefault})
        SetCaptionColour(group, enabled);
}

// Connected and idle, or says why not.
bool TTcpModuleGroups::ReadyForExchange()
{
    if (FFlags.AppClosing)
        return false;
    if (!FLink.Connected() && !FHost.EnsureConnected())
        return false;
    if (!FFlags.CommandIdle) {
        FHost.SetStatusText(spNotice, kBusy);
        return false;
    }
    return true;
}

void TTcpModuleGroups::btnQueryTCPModInfoClick()
{
    if (!ReadyForExchange())
        return;
    FFlags.CommandIdle = false;
    btnQueryTCPModInfo->setEnabled(false);
    FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module information ..."));
    lblTCPVersion->setText(kVersionCaption);
    lblTCPDHCP->setText(kDHCPCaption);
    lblTCPIPAddr->setText(kIPAddressCaption);

    TLDCDResult result;
    FLink.ManageModule(MakeLDCDQuery(), result);
    if (result.ok) {
        FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module ok"));
        lblTCPVersion->setText(ModuleVersionText(result.frame));
        lblTCPDHCP->setText(ModuleDHCPText(result.frame));
        lblTCPIPAddr->setText(ModuleIPText(result.frame));
    } else {
        FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module failed"), true);
    }
    btnQueryTCPModInfo->setEnabled(true);
    FFlags.CommandIdle = true;
    FHost.SetStatusText(spNotice, QString());
}

void TTcpModuleGroups::btnResetClick()
{
    if (!ReadyForExchange())
        return;
    FHost.SetStatusText(spActivity, QStringLiteral("Reset Default ..."));
    if (FEnterYes.exec() != QDialog::Accepted) {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default cancelled"));
        return;
    }
    FFlags.CommandIdle = false;
    TLDCDResult result;
    FLink.ManageModule(MakeLDCDReset(), result);
    FFlags.CommandIdle = true;
    if (result.ok) {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default ok"));
        btnQueryTCPModInfoClick();
    } else {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default failed"), true);
    }
    FHost.SetStatusText(spNotice, QString());
}
