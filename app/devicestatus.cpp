/*
 * Joins the command session to the General and Advanced tabs: the session's signals set the power
 * glyph, the device, version and port labels and the switch buttons, while the power, refresh and
 * switch buttons become session calls. Switch states coming from the session are applied with
 * FSuppressSwitchClicks set, so they are not sent back as commands. A switch click refused because
 * a command runs leaves that switch's buttons disabled and marked in FLeftDisabled; a timer
 * polling every 50 ms re-enables them once the session is idle.
 */
#include "devicestatus.h"

#include "apptexts.h"
#include "commandsession.h"
#include "dialogs.h"
#include "generaltab.h"
#include "linktexts.h"
#include "sharedflags.h"

#include <QLabel>
#include <QRadioButton>

namespace {
// All four switches in TSwitch order, used to wire every switch's buttons.
constexpr std::array<TSwitch, kSwitchCount> kSwitches{TSwitch::IR, TSwitch::Keys, TSwitch::Beeper,
                                                      TSwitch::APM};

// For example, port 3 as an output gives "Output3".
QString PortName(int port, bool output)
{
    return (output ? QStringLiteral("Output") : QStringLiteral("Input")) + QString::number(port);
}
} // namespace

TDeviceStatus::TDeviceStatus(TCommandSession &session, TDialogs &dialogs, TGeneralTab &general,
                             TAdvancedTab &advanced, QObject *parent)
    : QObject(parent), FSession(session), FDialogs(dialogs), FGeneral(general), FAdvanced(advanced)
{
    // Started only by a refused switch click; it stops itself at the first idle tick.
    FReenableTimer.setInterval(kReenablePoll);
    connect(&FReenableTimer, &QTimer::timeout, this, &TDeviceStatus::ReenableIdleSwitches);
    for (TSwitch which : kSwitches) {
        const TSwitchBox &sw = FAdvanced.Switch(which);
        // Both buttons share one handler; only the button becoming checked calls SwitchClick, so
        // one click makes one call.
        for (QRadioButton *button : {sw.off, sw.on})
            connect(button, &QRadioButton::toggled, this, [this, which, button](bool checked) {
                if (checked)
                    SwitchClick(which, button);
            });
    }
    connect(&FSession, &TCommandSession::powerChanged, this, &TDeviceStatus::ShowPower);
    connect(&FSession, &TCommandSession::deviceInfoChanged, this, &TDeviceStatus::ShowDeviceInfo);
    connect(&FSession, &TCommandSession::connectionChanged, this, &TDeviceStatus::ShowConnection);
    connect(&FSession, &TCommandSession::switchChanged, this, &TDeviceStatus::ShowSwitch);
}

void TDeviceStatus::ShowPower(TPower power)
{
    switch (power) {
    case TPower::Unknown:
        FGeneral.bbPower->SetGlyph(TPowerGlyph::Init);
        return;
    case TPower::On:
        FGeneral.bbPower->SetGlyph(TPowerGlyph::On);
        return;
    case TPower::Off:
        FGeneral.bbPower->SetGlyph(TPowerGlyph::Off);
        return;
    }
}

void TDeviceStatus::ShowDeviceInfo(const std::optional<TDeviceInfo> &info)
{
    // Without info, both labels fall back to "Not known".
    if (!info) {
        FGeneral.lblDevice->setText(QStringLiteral("Device: Not known"));
        FGeneral.lblVersion->setText(QStringLiteral("Version: Not known"));
        return;
    }
    // For example, 8 inputs, 8 outputs and version 1.2 give "Device: <type name>, 8x8" and
    // "Version: 1.2".
    FGeneral.lblDevice->setText(QStringLiteral("Device: %1, %2x%3")
                                    .arg(DeviceTypeName(info->typeCode))
                                    .arg(info->inputs)
                                    .arg(info->outputs));
    FGeneral.lblVersion->setText(
        QStringLiteral("Version: %1.%2").arg(info->versionMajor).arg(info->versionMinor));
}

void TDeviceStatus::ShowConnection(int port, bool output, TPortState state)
{
    // The label is found by a base number plus the port, with separate bases for outputs and
    // inputs.
    QLabel *label = FGeneral.FindInfoLabel((output ? kOutputInfoBase : kInputInfoBase) + port);
    const QString name = PortName(port, output);
    // Unknown leaves the label's font as it was; the known states set bold for connected and clear
    // it otherwise.
    if (state == TPortState::Unknown) {
        label->setText(name + QStringLiteral(": Not known"));
        return;
    }
    const bool connected = state == TPortState::Connected;
    label->setText(name +
                   (connected ? QStringLiteral(": Connected") : QStringLiteral(": Not connected")));
    QFont font = label->font();
    font.setBold(connected);
    label->setFont(font);
}

void TDeviceStatus::ShowSwitch(TSwitch which, std::optional<bool> on)
{
    // A switch the session does not know leaves its buttons as they are.
    if (!on)
        return;
    const TSwitchBox &sw = FAdvanced.Switch(which);
    // setChecked emits toggled at once, which would reach SwitchClick and send the state back; the
    // flag makes that call return.
    FSuppressSwitchClicks = true;
    (*on ? sw.on : sw.off)->setChecked(true);
    FSuppressSwitchClicks = false;
}

void TDeviceStatus::bbPowerClick()
{
    // If the power query fails, nothing is changed.
    if (!FSession.QueryPower())
        return;
    // The power is flipped; when it is now on, the status is refreshed before the notice.
    FSession.SetPower(!FSession.PowerOn());
    if (FSession.PowerOn()) {
        RefreshDeviceStatus();
        FSession.SetStatusText(spNotice, AppText::MatrixPowerOn);
    } else {
        FSession.SetStatusText(spNotice, AppText::MatrixPowerOff);
    }
}

void TDeviceStatus::RefreshDeviceStatus()
{
    // Only the PoweredOff result opens a dialog.
    if (FSession.RefreshDeviceStatus() == TCommandSession::TRefresh::PoweredOff)
        FDialogs.Information(AppText::PowerOffRefresh);
}

void TDeviceStatus::tsIRShow()
{
    // Switches are read on showing the tab only while the matrix is on.
    if (FSession.PowerOn())
        FSession.ReadSwitches();
}

void TDeviceStatus::ResetDeviceInfo()
{
    FSession.ForgetDevice();
}

void TDeviceStatus::SwitchClick(TSwitch which, QRadioButton *clicked)
{
    if (FSuppressSwitchClicks)
        return;
    FSession.SetStatusText(spNotice, QString());
    const TSwitchBox &sw = FAdvanced.Switch(which);
    // Both buttons are disabled while SetSwitch runs; the state sent is read from the ON button,
    // which the click has already checked or unchecked.
    sw.off->setEnabled(false);
    sw.on->setEnabled(false);
    FSession.SetSwitch(which, sw.on->isChecked());
    if (!FSession.CommandRunning()) {
        sw.off->setEnabled(true);
        sw.on->setEnabled(true);
    } else {
        // Refused because another transaction runs: the buttons come back once it has ended.
        FLeftDisabled[size_t(which)] = true;
        FReenableTimer.start();
    }
    (TAdvancedTab::ButtonNumber(sw, clicked) == 1 ? sw.off : sw.on)->setFocus();
}

void TDeviceStatus::ReenableIdleSwitches()
{
    // Polled while a command runs; the first idle tick stops the timer.
    if (FSession.CommandRunning())
        return;
    FReenableTimer.stop();
    for (size_t i = 0; i < FLeftDisabled.size(); ++i) {
        if (!FLeftDisabled[i])
            continue;
        FLeftDisabled[i] = false;
        // The index maps back to TSwitch because FLeftDisabled follows TSwitch order.
        const TSwitchBox &sw = FAdvanced.Switch(TSwitch(i));
        sw.off->setEnabled(true);
        sw.on->setEnabled(true);
    }
}
