#include "devicestatus.h"

#include "apptexts.h"
#include "commandhost.h"
#include "dialogs.h"
#include "generaltab.h"
#include "linktexts.h"
#include "sharedflags.h"

#include <QLabel>
#include <QRadioButton>
#include <thread>

namespace {
constexpr int kValueByte = 6; // low byte of parameter word 2: on/off and connection answers
constexpr int kFirstByte = 4; // low byte of parameter word 1
constexpr uint8_t kReplyOn = 0xFF;
constexpr uint8_t kPortConnected = 0x00;
constexpr uint8_t kPortFree = 0xFF;
// The matrix needs a moment between the input connection queries.
constexpr std::chrono::milliseconds kInputQueryGap{5};

struct TSwitchCommand {
    TCommandFrame (*state)();
    TCommandFrame (*set)(bool);
    const char *stateText;
};

TCommandFrame setIr(bool on)
{
    return Cmd::SetIr(on);
}
TCommandFrame setKeys(bool on)
{
    return Cmd::SetKeys(on);
}
TCommandFrame setBeeper(bool on)
{
    return Cmd::SetBeeper(on);
}
TCommandFrame setApm(bool on)
{
    return Cmd::SetApm(on);
}

TSwitchCommand switchCommand(TSwitch which)
{
    switch (which) {
    case TSwitch::IR:
        return {&Cmd::IrState, &setIr, "Getting IR status ..."};
    case TSwitch::Keys:
        return {&Cmd::KeysState, &setKeys, "Getting Keys status ..."};
    case TSwitch::Beeper:
        return {&Cmd::BeeperState, &setBeeper, "Getting Beeper status ..."};
    case TSwitch::APM:
        break;
    }
    return {&Cmd::ApmState, &setApm, "Getting APM status ..."};
}

QString setText(TSwitch which, bool on)
{
    switch (which) {
    case TSwitch::IR:
        return (on ? QStringLiteral("Enable") : QStringLiteral("Disable")) +
               QStringLiteral(" IR control ...");
    case TSwitch::Keys:
        return (on ? QStringLiteral("Unlock") : QStringLiteral("Lock")) +
               QStringLiteral(" Keys on panel ...");
    case TSwitch::Beeper:
        return (on ? QStringLiteral("Enable") : QStringLiteral("Disable")) +
               QStringLiteral(" Beeper control ...");
    case TSwitch::APM:
        break;
    }
    return QStringLiteral("Set APM ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")) +
           QStringLiteral(" ...");
}

// The order in which the matrix's switch states are read.
constexpr std::array<TSwitch, kSwitchCount> kReadOrder{TSwitch::IR, TSwitch::Keys, TSwitch::APM,
                                                       TSwitch::Beeper};
} // namespace

TDeviceStatus::TDeviceStatus(TCommandHost &host, TDialogs &dialogs, TSharedFlags &flags,
                             TGeneralTab &general, TAdvancedTab &advanced, QObject *parent)
    : QObject(parent), FHost(host), FDialogs(dialogs), FFlags(flags), FGeneral(general),
      FAdvanced(advanced)
{
    FReenableTimer.setInterval(kReenablePoll);
    connect(&FReenableTimer, &QTimer::timeout, this, &TDeviceStatus::ReenableIdleSwitches);
    for (TSwitch which : kReadOrder) {
        const TSwitchBox &sw = FAdvanced.Switch(which);
        for (QRadioButton *button : {sw.off, sw.on})
            connect(button, &QRadioButton::toggled, this, [this, which, button](bool checked) {
                if (checked)
                    SwitchClick(which, button);
            });
    }
}

bool TDeviceStatus::QueryPowerStatus()
{
    TCommandReply reply;
    FHost.SendCommand(QStringLiteral("Getting Power status ..."), Cmd::PowerState(), reply);
    if (!reply.Ok) {
        FGeneral.bbPower->SetGlyph(TPowerGlyph::Init);
        FPowerOn = false;
        return false;
    }
    FPowerOn = reply[kValueByte] == kReplyOn;
    FGeneral.bbPower->SetGlyph(FPowerOn ? TPowerGlyph::On : TPowerGlyph::Off);
    return true;
}

void TDeviceStatus::SetPower(bool on)
{
    FHost.SetStatusText(spNotice, QString());
    TCommandReply reply;
    FHost.SendCommand(on ? QStringLiteral("Matrix booting ...") : QStringLiteral("Power off ..."),
                      Cmd::SetPower(on), reply);
    if (reply.Ok)
        QueryPowerStatus();
}

void TDeviceStatus::bbPowerClick()
{
    if (!QueryPowerStatus())
        return;
    SetPower(!FPowerOn);
    if (FPowerOn) {
        RefreshDeviceStatus();
        FHost.SetStatusText(spNotice, AppText::MatrixPowerOn);
    } else {
        FHost.SetStatusText(spNotice, AppText::MatrixPowerOff);
    }
}

void TDeviceStatus::RefreshDeviceStatus()
{
    if (!QueryPowerStatus())
        return;
    if (!FPowerOn) {
        FDialogs.Information(AppText::PowerOffRefresh);
        return;
    }
    const QString infoText = QStringLiteral("Getting device info ...");
    TCommandReply type, size, version;
    FHost.SendPoweredCommand(infoText, Cmd::DeviceType(), type);
    if (!type.Ok)
        return;
    FHost.SendPoweredCommand(infoText, Cmd::DeviceSize(), size);
    if (!size.Ok)
        return;
    FHost.SendPoweredCommand(infoText, Cmd::FirmwareVersion(), version);
    if (!version.Ok)
        return;
    FGeneral.lblDevice->setText(QStringLiteral("Device: %1, %2x%3")
                                    .arg(DeviceTypeName(type[kFirstByte]))
                                    .arg(size[kFirstByte])
                                    .arg(size[kValueByte]));
    FGeneral.lblVersion->setText(
        QStringLiteral("Version: %1.%2").arg(version[kFirstByte]).arg(version[kValueByte]));
    for (int n = 1; n <= kPortCount; ++n) {
        ShowConnection(n, false);
        std::this_thread::sleep_for(kInputQueryGap);
    }
    for (int n = 1; n <= kPortCount; ++n)
        ShowConnection(n, true);
    ReadSwitchStatus();
}

void TDeviceStatus::ShowConnection(int port, bool output)
{
    const QString name =
        (output ? QStringLiteral("Output") : QStringLiteral("Input")) + QString::number(port);
    TCommandReply reply;
    FHost.SendPoweredCommand(QStringLiteral("Getting %1 connection ...").arg(name),
                             output ? Cmd::OutputConnection(port) : Cmd::InputConnection(port),
                             reply);
    QLabel *label = FGeneral.FindInfoLabel((output ? kOutputInfoBase : kInputInfoBase) + port);
    if (!reply.Ok) {
        label->setText(name + QStringLiteral(": Not known"));
        return;
    }
    const uint8_t answer = reply[kValueByte];
    if (answer != kPortConnected && answer != kPortFree)
        return;
    const bool connected = answer == kPortConnected;
    label->setText(name +
                   (connected ? QStringLiteral(": Connected") : QStringLiteral(": Not connected")));
    QFont font = label->font();
    font.setBold(connected);
    label->setFont(font);
}

void TDeviceStatus::ReadSwitchStatus()
{
    for (TSwitch which : kReadOrder) {
        const TSwitchCommand command = switchCommand(which);
        TCommandReply reply;
        FHost.SendPoweredCommand(QLatin1String(command.stateText), command.state(), reply);
        if (!reply.Ok)
            return;
        const TSwitchBox &sw = FAdvanced.Switch(which);
        FSuppressSwitchClicks = true;
        (reply[kValueByte] == kReplyOn ? sw.on : sw.off)->setChecked(true);
        FSuppressSwitchClicks = false;
    }
}

void TDeviceStatus::tsIRShow()
{
    if (FPowerOn)
        ReadSwitchStatus();
}

void TDeviceStatus::ResetDeviceInfo()
{
    FGeneral.lblDevice->setText(QStringLiteral("Device: Not known"));
    FGeneral.lblVersion->setText(QStringLiteral("Version: Not known"));
    for (int n = 1; n <= kPortCount; ++n) {
        FGeneral.FindInfoLabel(kInputInfoBase + n)
            ->setText(QStringLiteral("Input%1: Not known").arg(n));
        FGeneral.FindInfoLabel(kOutputInfoBase + n)
            ->setText(QStringLiteral("Output%1: Not known").arg(n));
    }
}

int TDeviceStatus::QueryOutputConnection(int output)
{
    TCommandReply reply;
    FHost.SendPoweredCommand(QStringLiteral("Getting Output%1 connection ...").arg(output),
                             Cmd::OutputConnection(output), reply);
    if (!reply.Ok)
        return kQueryFailed;
    return reply[kValueByte] == kPortConnected ? kDisplayConnected : kDisplayAbsent;
}

void TDeviceStatus::SwitchClick(TSwitch which, QRadioButton *clicked)
{
    if (FSuppressSwitchClicks)
        return;
    FHost.SetStatusText(spNotice, QString());
    const TSwitchBox &sw = FAdvanced.Switch(which);
    sw.off->setEnabled(false);
    sw.on->setEnabled(false);
    const bool on = sw.on->isChecked();
    TCommandReply reply;
    FHost.SendPoweredCommand(setText(which, on), switchCommand(which).set(on), reply);
    if (FFlags.CommandIdle) {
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
    if (!FFlags.CommandIdle)
        return;
    FReenableTimer.stop();
    for (size_t i = 0; i < FLeftDisabled.size(); ++i) {
        if (!FLeftDisabled[i])
            continue;
        FLeftDisabled[i] = false;
        const TSwitchBox &sw = FAdvanced.Switch(TSwitch(i));
        sw.off->setEnabled(true);
        sw.on->setEnabled(true);
    }
}
