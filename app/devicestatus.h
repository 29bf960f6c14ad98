// The matrix's power state, type, version and port connections on the General tab, and the
// four switches of the Advanced tab.
#pragma once

#include "advancedtab.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>

class TCommandHost;
class TDialogs;
class TGeneralTab;
struct TSharedFlags;
class QRadioButton;

// Reply values of QueryOutputConnection.
constexpr int kDisplayConnected = 0x0F;
constexpr int kDisplayAbsent = 0xF0;
constexpr int kQueryFailed = 0xFF;

class TDeviceStatus : public QObject {
    Q_OBJECT
public:
    TDeviceStatus(TCommandHost &host, TDialogs &dialogs, TSharedFlags &flags, TGeneralTab &general,
                  TAdvancedTab &advanced, QObject *parent = nullptr);

    bool PowerOn() const { return FPowerOn; }
    bool QueryPowerStatus();
    void SetPower(bool on);
    void bbPowerClick();
    void btnGetDevStatusClick() { RefreshDeviceStatus(); }
    void RefreshDeviceStatus();
    void ReadSwitchStatus();
    void tsIRShow();
    void ResetDeviceInfo();
    int QueryOutputConnection(int output);
    // One handler for both radio buttons of a switch; `clicked` is the one that became checked.
    void SwitchClick(TSwitch which, QRadioButton *clicked);

    // How often switches left disabled by a refused click look whether the link is free again.
    static constexpr std::chrono::milliseconds kReenablePoll{50};

private:
    void ShowConnection(int port, bool output);
    void ReenableIdleSwitches();

    TCommandHost &FHost;
    TDialogs &FDialogs;
    TSharedFlags &FFlags;
    TGeneralTab &FGeneral;
    TAdvancedTab &FAdvanced;
    bool FPowerOn = false;
    bool FSuppressSwitchClicks = false;
    std::array<bool, kSwitchCount> FLeftDisabled{};
    QTimer FReenableTimer;
};
