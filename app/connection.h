// Control mode, COM port list and the connect/disconnect toggle of the General tab. The parts
// outside the tab that follow the control mode (the tag set, the TCP device group, the module
// groups) learn of it by the signals; the window wires them.
#pragma once

#include "commands.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>

class TCOMControl;
class TGeneralTab;
class TStatusWriter;
class QTabWidget;

class TConnectionControl : public QObject {
    Q_OBJECT
public:
    // tabs: the General tab's page control, which decides where the focus may go.
    TConnectionControl(TCOMControl &com, TStatusWriter &status, TGeneralTab &general,
                       QTabWidget &tabs, QObject *parent = nullptr);

    void RefreshComPortList();
    void rbCOMModeClick();
    void rbLANModeClick();
    void ApplyControlMode(TControlMode mode, bool busy);
    void btnConnectClick();
    // The TCP connection went down on its own (the module closed it, the cable was pulled):
    // shows the state as after a disconnect, with the failure text unless a command runs (it
    // reports the failure itself), and says so by linkLost.
    void LinkDown(bool commandRunning);

    // The serial ports present, in the order the system lists them. Tests give their own list.
    void setPortSource(std::function<QStringList()> source) { FPortSource = std::move(source); }
    // A port named in the settings file that the system does not enumerate (a pty, for one):
    // it is listed for as long as its device file exists.
    void setRememberedPort(const QString &port) { FRememberedPort = port; }

    static QStringList SystemSerialPorts(const QString &rememberedPort);

signals:
    // A mode button was chosen: the tag set of the mode left goes ...
    void modeAboutToChange();
    // ... and the one of the new mode comes.
    void modeChanged(TControlMode mode);
    // The connection controls were enabled for this mode, or greyed while busy.
    void controlModeApplied(TControlMode mode, bool busy);
    void linkLost();
    // The operator opened or closed the link with the button (or a mode switch did).
    void toggled();

private:
    void ShowConnectionState();

    TCOMControl &FCom;
    TStatusWriter &FStatus;
    TGeneralTab &FGeneral;
    QTabWidget &FTabs;
    QString FRememberedPort;
    std::function<QStringList()> FPortSource;
    bool FToggling = false;
};
