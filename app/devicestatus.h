// The matrix's power state, type, version and port connections on the General tab, and the
// four switches of the Advanced tab: clicks become calls on the command session, and what the
// session learns of the matrix becomes glyphs, labels and radio buttons.
#pragma once

#include "advancedtab.h"
#include "matrixstate.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>

class TCommandSession;
class TDialogs;
class TGeneralTab;
class QRadioButton;

class TDeviceStatus : public QObject {
    Q_OBJECT
public:
    TDeviceStatus(TCommandSession &session, TDialogs &dialogs, TGeneralTab &general,
                  TAdvancedTab &advanced, QObject *parent = nullptr);

    void bbPowerClick();
    void btnGetDevStatusClick() { RefreshDeviceStatus(); }
    void RefreshDeviceStatus();
    void tsIRShow();
    void ResetDeviceInfo();
    // One handler for both radio buttons of a switch; `clicked` is the one that became checked.
    void SwitchClick(TSwitch which, QRadioButton *clicked);

    // How often switches left disabled by a refused click look whether the link is free again.
    static constexpr std::chrono::milliseconds kReenablePoll{50};

private:
    void ShowPower(TPower power);
    void ShowDeviceInfo(const std::optional<TDeviceInfo> &info);
    void ShowConnection(int port, bool output, TPortState state);
    void ShowSwitch(TSwitch which, std::optional<bool> on);
    void ReenableIdleSwitches();

    TCommandSession &FSession;
    TDialogs &FDialogs;
    TGeneralTab &FGeneral;
    TAdvancedTab &FAdvanced;
    bool FSuppressSwitchClicks = false;
    std::array<bool, kSwitchCount> FLeftDisabled{};
    QTimer FReenableTimer;
};
