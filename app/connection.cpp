/*
 * Drives the General tab's connection controls: the COM/LAN mode buttons and the connect toggle
 * call into TCOMControl, and the tab's widgets and status panels are then set to match. Each
 * RefreshComPortList call rebuilds the combo box only when the set of ports differs, and closes an
 * open COM link whose port vanished. A mode change closes any open link first, then emits
 * modeAboutToChange, switches the mode and emits modeChanged, so listeners see the old mode go
 * before the new one comes. FToggling marks a toggle under way so that LinkDown then does nothing.
 */
#include "connection.h"

#include "comcontrol.h"
#include "eventwait.h"
#include "generaltab.h"
#include "linktexts.h"
#include "notifications.h"
#include "statuswriter.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTabWidget>

namespace {
// Port names compare without case, both for dropping duplicates and for matching the combo box and
// the port in use.
bool ContainsPort(const QStringList &ports, const QString &port)
{
    return ports.contains(port, Qt::CaseInsensitive);
}

// Listing the serial ports walks the whole of /sys/class/tty (thousands of file operations, about
// 10 ms of CPU); done every second, that walk was nearly all of the idle program's cost. Device
// nodes come and go in /dev with the adapters, so the walk is repeated only when /dev has changed
// since the last one. /dev is looked at before the walk, so a change during it shows next time.
QStringList PortNamesPresent()
{
    // A cache shared by every caller: the first call always scans, and later calls reuse the names
    // while /dev's modification time is valid and unchanged.
    static bool scanned = false;
    static QDateTime scannedDevChange;
    static QStringList names;
    const QDateTime devChange = QFileInfo(QStringLiteral("/dev")).lastModified();
    // An invalid time for /dev forces a scan on every call.
    if (scanned && devChange.isValid() && devChange == scannedDevChange)
        return names;
    names.clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    scanned = true;
    scannedDevChange = devChange;
    return names;
}
} // namespace

TConnectionControl::TConnectionControl(TCOMControl &com, TStatusWriter &status,
                                       TGeneralTab &general, QTabWidget &tabs, QObject *parent)
    : QObject(parent), FCom(com), FStatus(status), FGeneral(general), FTabs(tabs),
      FPortSource([this] { return SystemSerialPorts(FRememberedPort); })
{
    // Only the button that becomes checked acts; the one the same change unchecks is ignored.
    connect(FGeneral.rbCOMMode, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            rbCOMModeClick();
    });
    connect(FGeneral.rbLANMode, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            rbLANModeClick();
    });
    connect(FGeneral.btnConnect, &QPushButton::clicked, this, &TConnectionControl::btnConnectClick);
}

QStringList TConnectionControl::SystemSerialPorts(const QString &rememberedPort)
{
    QStringList ports = PortNamesPresent();
    // Only an absolute path whose file exists is added, appended after the enumerated names even
    // if already listed; RefreshComPortList drops such a duplicate.
    if (rememberedPort.startsWith(QLatin1Char('/')) && QFileInfo::exists(rememberedPort))
        ports << rememberedPort;
    return ports;
}

void TConnectionControl::RefreshComPortList()
{
    // Duplicates are dropped case-insensitively, keeping the first occurrence and the order.
    QStringList ports;
    for (const QString &port : FPortSource())
        if (!ContainsPort(ports, port))
            ports << port;

    QComboBox *list = FGeneral.cbCOMList;
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    // The set changed when the counts differ or any port is missing from the entries; otherwise
    // the combo box and its selection stay untouched.
    bool changed = ports.size() != entries.size();
    for (const QString &port : ports)
        changed = changed || !ContainsPort(entries, port);
    if (!changed)
        return;

    list->clear();
    list->addItems(ports);
    // The port in use disappeared: an open COM link is closed by the toggle, and the selection
    // falls to the first port, or to none (-1) when the list is empty.
    if (!ContainsPort(ports, FCom.ComPort())) {
        if (FCom.Connected() && FCom.ControlMode() == TControlMode::cmCOM)
            btnConnectClick();
        list->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    } else {
        // The port in use stays selected; MatchFixedString makes the lookup case-insensitive.
        list->setCurrentIndex(list->findText(FCom.ComPort(), Qt::MatchFixedString));
    }
}

void TConnectionControl::rbCOMModeClick()
{
    FStatus.SetStatusText(spActivity, QString());
    // An open link is closed through the toggle, so the button, the status panels and the toggled
    // signal follow as for a manual disconnect.
    if (FCom.Connected())
        btnConnectClick();
    emit modeAboutToChange();
    FCom.setControlMode(TControlMode::cmCOM);
    ApplyControlMode(TControlMode::cmCOM, false);
    emit modeChanged(FCom.ControlMode());
}

void TConnectionControl::rbLANModeClick()
{
    // While a search runs, the call returns without touching the link or the mode.
    if (FCom.Searching())
        return;
    if (FCom.Connected())
        btnConnectClick();
    emit modeAboutToChange();
    FCom.setControlMode(TControlMode::cmLAN);
    emit modeChanged(FCom.ControlMode());
    FStatus.SetStatusText(spNotice, QString());
    ApplyControlMode(TControlMode::cmLAN, false);
    // The activity panel is cleared only when the LAN button is no longer checked after the mode
    // was applied.
    if (!FGeneral.rbLANMode->isChecked())
        FStatus.SetStatusText(spActivity, QString());
}

void TConnectionControl::ApplyControlMode(TControlMode mode, bool busy)
{
    emit controlModeApplied(mode, busy);
    // The COM-only widgets are enabled just in COM mode when not busy; the mode group and the
    // buttons follow busy alone.
    const bool com = mode == TControlMode::cmCOM && !busy;
    FGeneral.gbCOMMode->setEnabled(com);
    SetCaptionColour(FGeneral.gbCOMMode, com);
    FGeneral.lblPort->setEnabled(com);
    FGeneral.cbCOMList->setEnabled(com);

    FGeneral.gbModeSelect->setEnabled(!busy);
    SetCaptionColour(FGeneral.gbModeSelect, !busy);
    for (QWidget *w : std::initializer_list<QWidget *>{
             FGeneral.rbCOMMode, FGeneral.rbLANMode, FGeneral.btnConnect, FGeneral.btnGetDevStatus})
        w->setEnabled(!busy);
}

void TConnectionControl::btnConnectClick()
{
    // Held for the whole toggle, so a LinkDown call during it returns at once.
    FToggling = true;
    FStatus.SetStatusText(spActivity, QString());
    if (FCom.Connected()) {
        FCom.Disconnect();
    } else {
        if (FCom.ControlMode() == TControlMode::cmCOM) {
            // The port chosen in the combo box is taken only when opening in COM mode.
            FCom.setComPort(FGeneral.cbCOMList->currentText());
            FStatus.SetStatusText(spActivity, QStringLiteral("Opening [") + FCom.ComPort() +
                                                  QStringLiteral("] ..."));
        } else {
            FStatus.SetStatusText(spActivity, QStringLiteral("Connecting [") + FCom.DeviceIP() +
                                                  QStringLiteral("] ..."));
        }
        // The button is greyed while Connect runs.
        FGeneral.btnConnect->setEnabled(false);
        FCom.Connect();
        FGeneral.btnConnect->setEnabled(true);
        // Focus goes back to the button only while the General tab is in front.
        if (FTabs.currentWidget() == &FGeneral)
            FGeneral.btnConnect->setFocus();
    }
    ShowConnectionState();
    FToggling = false;
    emit toggled();
    // The adapter and the module need a moment between opening and the first frame.
    TEventWait::Hold(FCom.Timings().toggleSettle);
}

void TConnectionControl::LinkDown(bool commandRunning)
{
    // Ignored during a toggle, in COM mode, or while the link still reports itself connected.
    if (FToggling || FCom.ControlMode() != TControlMode::cmLAN || FCom.Connected())
        return;
    ShowConnectionState();
    // A command under way reports the failure itself.
    if (!commandRunning)
        FStatus.SetStatusText(
            spActivity,
            FailureText(Msg::AccessFailed, 0, FCom.ControlMode(), FCom.ComPort(), FCom.DeviceIP()),
            true);
    emit linkLost();
}

void TConnectionControl::ShowConnectionState()
{
    const bool connected = FCom.Connected();
    // The port list is locked while connected; the button shows ConnectionStateText(false) with an
    // ampersand for its shortcut while connected, and Connect otherwise.
    FGeneral.cbCOMList->setEnabled(!connected);
    FGeneral.imgOpen->setVisible(connected);
    FGeneral.imgClose->setVisible(!connected);
    FGeneral.btnConnect->setText(connected ? QStringLiteral("&") + ConnectionStateText(false)
                                           : QStringLiteral("&Connect"));
    if (connected) {
        // The connection panel names the COM port or the device IP, by mode, only while connected.
        const QString where =
            FCom.ControlMode() == TControlMode::cmCOM ? FCom.ComPort() : FCom.DeviceIP();
        FStatus.SetStatusText(spConnection,
                              where + QStringLiteral(": ") + ConnectionStateText(true));
        FStatus.SetStatusText(spActivity, QString());
    } else {
        FStatus.SetStatusText(spConnection, ConnectionStateText(false));
    }
}
