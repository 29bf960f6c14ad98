/*
 * Builds the Advanced tab's module information and reset groups and runs their buttons against the
 * command session. Both actions first need the link, brought up on demand unless the program is
 * closing, and then a held session, so no other command starts meanwhile. The query clears the
 * three labels, sends an LDCD query and fills the labels from the reply, and a successful reset
 * runs the query again. Only the groups' sizes are set here, not their positions.
 */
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
// Labels sit at x 16 and measure 245 by 22 pixels; the callers space them 24 pixels apart (60, 84,
// 108).
QLabel *InfoLabel(QGroupBox *group, const char *name, const QString &text, int top)
{
    return Placed(new QLabel(text, group), QLatin1String(name), QRect(16, top, 245, 22));
}
} // namespace

TTcpModuleGroups::TTcpModuleGroups(TCommandSession &host, TfrmEnterYes &enterYes, QWidget *tab)
    : QObject(tab), FHost(host), FEnterYes(enterYes)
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

// Each child is set as well as its group, since a child disabled on its own stays disabled when
// its parent is enabled again.
void TTcpModuleGroups::SetEnabled(bool enabled)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{gbTCPModInfo, lblTCPVersion, lblTCPDHCP, lblTCPIPAddr,
                                          btnQueryTCPModInfo, gbResetDefault, btnReset})
        control->setEnabled(enabled);
    for (QGroupBox *group : {gbTCPModInfo, gbResetDefault})
        SetCaptionColour(group, enabled);
}

// Connected, or brought up on demand; false while closing or when the link could not be had.
bool TTcpModuleGroups::LinkReady()
{
    return !FHost.Flags().AppClosing && FHost.EnsureConnected();
}

void TTcpModuleGroups::btnQueryTCPModInfoClick()
{
    if (!LinkReady())
        return;
    // Refused with the busy notice while another command or procedure runs.
    const TSessionHold hold(FHost);
    if (!hold.Held())
        return;
    // The button is greyed for the exchange and enabled again on both outcomes; the labels fall
    // back to bare captions, so a failed query shows no values from an earlier one.
    btnQueryTCPModInfo->setEnabled(false);
    FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module information ..."));
    lblTCPVersion->setText(kVersionCaption);
    lblTCPDHCP->setText(kDHCPCaption);
    lblTCPIPAddr->setText(kIPAddressCaption);

    TLDCDResult result;
    FHost.Link().ManageModule(MakeLDCDQuery(), result);
    // Only result.ok decides; the labels are filled from the reply frame just on success.
    if (result.ok) {
        FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module ok"));
        lblTCPVersion->setText(ModuleVersionText(result.frame));
        lblTCPDHCP->setText(ModuleDHCPText(result.frame));
        lblTCPIPAddr->setText(ModuleIPText(result.frame));
    } else {
        FHost.SetStatusText(spActivity, QStringLiteral("Query TCP Module failed"), true);
    }
    btnQueryTCPModInfo->setEnabled(true);
    FHost.SetStatusText(spNotice, QString());
}

void TTcpModuleGroups::btnResetClick()
{
    if (!LinkReady())
        return;
    // The session is held from the question on: nothing else starts while the operator answers,
    // and the query after a reset runs inside the same hold.
    const TSessionHold hold(FHost);
    if (!hold.Held())
        return;
    FHost.SetStatusText(spActivity, QStringLiteral("Reset Default ..."));
    // The question is asked inside the hold; a cancel returns without clearing the notice panel.
    if (FEnterYes.exec() != QDialog::Accepted) {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default cancelled"));
        return;
    }
    TLDCDResult result;
    FHost.Link().ManageModule(MakeLDCDReset(), result);
    if (result.ok) {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default ok"));
        // The query after a successful reset refreshes the labels with what the module reports
        // now.
        btnQueryTCPModInfoClick();
    } else {
        FHost.SetStatusText(spActivity, QStringLiteral("Reset Default failed"), true);
    }
    FHost.SetStatusText(spNotice, QString());
}
