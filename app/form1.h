// TForm1: the main window shell. Creation, first showing, closing, the status bar, the clock, the
// tab guard, the reactions to the link controller, and the wiring between the tabs.
#pragma once

#include "commandsession.h"
#include "sharedflags.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QTabWidget;
class TAdvancedTab;
class TCOMControl;
class TConnectionControl;
class TCrosspointTab;
class TDeviceStatus;
class TDialogs;
class TEdidTab;
class TFWUpgradeTab;
class TGeneralTab;
class TLanDeviceGroup;
class TLinkWatch;
class TMatrixFollower;
class TPortTagTab;
class TProfileFile;
class TSettingTab;
class TStatusBar;
class TTcpModuleGroups;
class TfrmPreSettingEdit;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    enum class TTab { General, PortTag, Setting, EDIDCtrl, Advanced, FWUpgrade, Crosspoint, Log };
    // The six tabs every installation knows, then the crosspoint grid and the activity log.
    static constexpr int kSpecifiedTabCount = 6;
    static constexpr int kTabCount = 8;

    // appPath: the program's folder, where Settings.ini lives.
    TForm1(TDialogs &dialogs, const QString &appPath, QWidget *parent = nullptr);
    ~TForm1() override;

    // False when the program folder is not writable: the window is never shown.
    bool ShowAllowed() const { return FShowAllowed; }
    QString AppPath() const { return FAppPath; }
    QString SettingsPath() const;

    // The status bar, and the command operation: the window's names for the command session's
    // rules, which every tab follows through Session().
    void SetStatusText(int panel, const QString &text, bool blink = false);
    void SendCommand(const QString &text, const TCommandFrame &request, TCommandReply &reply);
    void SendPoweredCommand(const QString &text, const TCommandFrame &request,
                            TCommandReply &reply);
    bool PowerOn() const;

    TCOMControl &COMControl() { return *FCom; }
    TCommandSession &Session() { return *FSession; }
    TSharedFlags &Flags() { return FFlags; }
    TDialogs &Dialogs() { return FDialogs; }
    TStatusBar &StatusBar() { return *sb; }
    QTabWidget &Tabs() { return *pcContainer; }
    QWidget *Tab(TTab tab) const { return FTabPages[size_t(tab)]; }
    TGeneralTab &General() { return *FGeneral; }
    TAdvancedTab &Advanced() { return *FAdvanced; }
    TPortTagTab &PortTags() { return *FPortTags; }
    TConnectionControl &Connection() { return *FConnection; }
    TDeviceStatus &DeviceStatus() { return *FDeviceStatus; }
    TMatrixFollower &Follower() { return *FFollower; }
    TLinkWatch &LinkWatch() { return *FLinkWatch; }

    // Job files: the device list, tags, presets, known names and EDID selections in one JSON
    // file. Import validates, shows what changes and asks before it writes.
    void btnJobExportClick();
    void btnJobImportClick();

    void LoadSettings();
    // False when the file refused a write (the operator has been told).
    bool SaveSettings();
    // Writes one block of the settings file at once and flushes, for the settings that change
    // outside the close (presets, the "Display tag" option), so a killed program keeps them.
    void StoreSettingsNow(const std::function<void(TProfileFile &)> &write);
    void WriteDisplayTag(TProfileFile &file);
    bool FormCloseQuery();
    bool TabChangeAllowed() const;
    // Beyond the guard: while something runs, the log can still be watched. The Log tab is
    // always reachable, and from it the tab it was entered from; their show handlers wait.
    bool LogVisitAllowed(int index) const;
    void tmrTimer();
    void ControllerMessage(int number, int wParam, int lParam, const QString &text);

    // Shortens the activity panel's blink for tests; the shipped step is 350 ms.
    void setBlinkStep(std::chrono::milliseconds step);
    QTimer &Clock() { return tmr; }

    // The selected TCP device's MAC, which names its tag set.
    QString CurrentDeviceMAC() const { return FCurrentDeviceMAC; }
    // The first three MAC fields of the last successful module configuration.
    const std::array<QString, 3> &MacIdBytes() const { return FMacIdBytes; }

signals:
    // Firmware notifications (part refused, progress, reboot text) for the firmware tab.
    void firmwareNotice(int number, int wParam, int lParam, const QString &text);
    // Search progress for the search dialog, under its own number (Msg::SearchProgress).
    void searchProgress(int number, int wParam, int lParam, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateTabs();
    // The LAN part: its dialogs and TCP device group, then the module groups of the Advanced tab.
    void CreateLANParts();
    void CreateModuleGroups();
    // The signals between the connection box, the TCP device group, the module groups, the tag
    // set and the link watch (form1_parts.cpp).
    void WireConnectionParts();
    // The Connect button's disconnect, unless a job import keeps the live link.
    void DisconnectLink();
    void LoadPortTags();
    // The connection controls follow the link's control mode; busy greys them.
    void ApplyControlMode(bool busy);
    // The crosspoint and log tabs, following the matrix and reconnecting (form1_extras.cpp).
    void CreateExtraTabs();
    void LoadFollowingOptions();
    void SaveFollowingOption(const QString &key, bool on);
    void ReloadJobParts();
    // The followed matrix stopped answering its background reads, or answers again.
    void FollowedMatrixAnswering(bool answering);
    void FormCreate();
    void FormShow();
    void FormClose();
    void pcContainerChanged(int index);
    void TabShown(TTab tab);
    // The tag set, the presets, the known names and the EDID selections, in this order: the EDID
    // port lists are filled from the tags before their selections are read.
    void LoadTaggedParts(TProfileFile &file);

    TDialogs &FDialogs;
    QString FAppPath;
    bool FShowAllowed = true;
    bool FShown = false;
    TSharedFlags FFlags;
    std::unique_ptr<TCOMControl> FCom;
    std::unique_ptr<TCommandSession> FSession;

    QTabWidget *pcContainer = nullptr;
    TStatusBar *sb = nullptr;
    TGeneralTab *FGeneral = nullptr;
    TPortTagTab *FPortTags = nullptr;
    TSettingTab *FSetting = nullptr;
    TEdidTab *FEdid = nullptr;
    TAdvancedTab *FAdvanced = nullptr;
    TFWUpgradeTab *FFWUpgrade = nullptr;
    TCrosspointTab *FCrosspoint = nullptr;
    std::array<QWidget *, kTabCount> FTabPages{};
    TfrmPreSettingEdit *FPreSettingEdit = nullptr;
    TLanDeviceGroup *FLanGroup = nullptr;
    TTcpModuleGroups *FModules = nullptr;
    int FCurrentTab = 0;
    int FTabBeforeLog = 0;
    bool FRestoringTab = false;

    TConnectionControl *FConnection = nullptr;
    TDeviceStatus *FDeviceStatus = nullptr;
    TMatrixFollower *FFollower = nullptr;
    TLinkWatch *FLinkWatch = nullptr;
    QString FCurrentDeviceMAC;
    std::array<QString, 3> FMacIdBytes;
    // A job import reloads the device list without dropping the live link (DisconnectLink).
    bool FKeepLink = false;
    QTimer tmr;
};
