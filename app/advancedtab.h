// The "Advanced" tab: the IR, panel keys, beeper and APM switches, and the place of the TCP
// module groups that the LAN part builds.
#pragma once

#include "replies.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QRadioButton;

struct TSwitchBox {
    QGroupBox *box = nullptr;
    QRadioButton *off = nullptr; // number 1
    QRadioButton *on = nullptr;  // number 2
};

class TAdvancedTab : public QWidget {
    Q_OBJECT
public:
    explicit TAdvancedTab(QWidget *parent = nullptr);

    const TSwitchBox &Switch(TSwitch which) const { return FSwitches[size_t(which)]; }
    // Places a TCP module group (gbTCPModInfo, gbResetDefault) below the switches.
    void AddModuleGroup(QGroupBox *group, const QRect &place);

    // The radio button's number: 1 for OFF, 2 for ON.
    static int ButtonNumber(const TSwitchBox &box, const QRadioButton *button);

private:
    std::array<TSwitchBox, kSwitchCount> FSwitches{};
};
