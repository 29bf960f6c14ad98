// Control mode, COM port list and the connect/disconnect toggle of the General tab.
#pragma once

#include "commands.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>

class TCOMControl;
class TGeneralTab;
class TLanDeviceGroup;
class TPortTagTab;
class TStatusWriter;
class TTcpModuleGroups;
class QTabWidget;

class TConnectionControl : public QObject {
    Q_OBJECT
public:
    // The parts whose controls follow the control mode, and the tag set that follows the link.
    struct TParts {
        TGeneralTab &general;
        TLanDeviceGroup &lanGroup;
        TTcpModuleGroups &modules;
        QTabWidget &tabs;
        TPortTagTab &tags;
    };
    // deviceMAC: the window's current device MAC, which names the tag set of a TCP connection.
    TConnectionControl(TCOMControl &com, TStatusWriter &status, const TParts &parts,
                       const QString &deviceMAC, QObject *parent = nullptr);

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
    void linkLost();
    // The operator opened or closed the link with the button (or a mode switch did).
    void toggled();

private:
    void ShowConnectionState();

    TCOMControl &FCom;
    TStatusWriter &FStatus;
    TGeneralTab &FGeneral;
    TLanDeviceGroup &FLanGroup;
    TTcpModuleGroups &FModules;
    QTabWidget &FTabs;
    TPortTagTab &FTags;
    const QString &FDeviceMAC;
    QString FRememberedPort;
    std::function<QStringList()> FPortSource;
    bool FToggling = false;
};
