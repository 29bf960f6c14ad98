/*
 * Builds the Advanced tab's four switch boxes from one table, a row per switch in TSwitch order.
 * The constructor fills FSwitches in that same order, so one TSwitch value indexes both kLayouts
 * and FSwitches. Each row sets the box's place, the object names and caption, the button checked
 * at start, and whether the box is shown. ButtonNumber maps a button back to its number.
 */
#include "advancedtab.h"

#include "placed.h"

#include <QGroupBox>
#include <QRadioButton>

namespace {
// One row per switch: the object names of the box and its two buttons, the caption, the box's top
// edge, the button checked at start, and whether the box is shown.
struct TSwitchLayout {
    const char *box;
    const char *caption;
    const char *off;
    const char *on;
    int top;
    bool onAtStart;
    bool visible;
};

constexpr int kBoxLeft = 8;
constexpr int kBoxWidth = 369;
constexpr int kBoxHeight = 57;
constexpr int kOffLeft = 16;
constexpr int kOnLeft = 176;
constexpr int kButtonTop = 24;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 24;

// In the order of TSwitch. The APM box is never shown; its buttons still follow the matrix.
constexpr std::array<TSwitchLayout, kSwitchCount> kLayouts{{
    {"gbIRControl", "IR control Disable(OFF)/Enable(ON)", "rbIRDisable", "rbIREnable", 0, true,
     true},
    {"gbKeysControl", "Keys on panel Lock(OFF)/Unlock(ON)", "rbKeyLock", "rbKeyUnlock", 64, true,
     true},
    {"gbBeeperControl", "Beeper Disable(OFF)/Enable(ON)", "rbBeeperDisable", "rbBeeperEnable", 128,
     true, true},
    {"gbAPMControl", "APM control OFF/ON setting", "rbAPMOFF", "rbAPMON", 192, false, false},
}};
} // namespace

TAdvancedTab::TAdvancedTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsIR"));
    for (size_t i = 0; i < kLayouts.size(); ++i) {
        const TSwitchLayout &layout = kLayouts[i];
        TSwitchBox &sw = FSwitches[i];
        // The buttons are children of the group box, so their rectangles are relative to it; the
        // boxes' tops of 0, 64, 128 and 192 with a 57-pixel height leave a 7-pixel gap between
        // boxes.
        sw.box = Placed(new QGroupBox(tr(layout.caption), this), QLatin1String(layout.box),
                        QRect(kBoxLeft, layout.top, kBoxWidth, kBoxHeight));
        sw.off = Placed(new QRadioButton(tr("OFF"), sw.box), QLatin1String(layout.off),
                        QRect(kOffLeft, kButtonTop, kButtonWidth, kButtonHeight));
        sw.on = Placed(new QRadioButton(tr("ON"), sw.box), QLatin1String(layout.on),
                       QRect(kOnLeft, kButtonTop, kButtonWidth, kButtonHeight));
        (layout.onAtStart ? sw.on : sw.off)->setChecked(true);
        // The hidden APM row is still built, so Switch(TSwitch::APM) returns real buttons.
        sw.box->setVisible(layout.visible);
    }
}

void TAdvancedTab::AddModuleGroup(QGroupBox *group, const QRect &place)
{
    // Reparenting makes the tab own the group and places its geometry relative to the tab; a
    // reparented widget is hidden, hence the show().
    group->setParent(this);
    group->setGeometry(place);
    group->show();
}

int TAdvancedTab::ButtonNumber(const TSwitchBox &box, const QRadioButton *button)
{
    // A button that is neither of the box's two gives 0.
    return button == box.off ? 1 : button == box.on ? 2 : 0;
}
