/*
 * Builds the General tab at fixed pixel positions: the control mode, COM and connection boxes, the
 * device status and tag option boxes, a device information box with eight input and eight output
 * labels, four bold notes and the power button. The LAN box is not made here: the constructor
 * takes one built elsewhere and moves it into its slot. All boxes are built first and the keyboard
 * order is set last, so that the order covers every widget. FindInfoLabel maps a notification
 * number to one port's label.
 */
#include "generaltab.h"

#include "placed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {
// Places are in the tab's own coordinates. The left column stacks the connection boxes 7 px apart
// (89 to 96, 209 to 216 and so on); the right column at x 584 holds the device information, the
// notes and the power button.
const QRect kModeSelectPlace(8, 0, 225, 89);
const QRect kCOMModePlace(248, 0, 321, 89);
const QRect kLANModePlace(8, 96, 561, 113);
const QRect kConnectionPlace(8, 216, 561, 81);
const QRect kDeviceStatusPlace(8, 304, 561, 81);
const QRect kTagSettingPlace(8, 392, 561, 81);
const QRect kDevInfoPlace(584, 0, 409, 265);
const QRect kPowerPlace(584, 400, kPowerGlyphSize, kPowerGlyphSize);
constexpr int kNoteLeft = 584;
// One top for each note line, 16 px apart.
constexpr std::array<int, 4> kNoteTops{320, 336, 352, 368};
constexpr int kNoteWidth = 436;
constexpr int kNoteHeight = 18;
constexpr qreal kNoteLetterSpacing = -0.3;

// The rows sit below the rule at 76. With 20 px steps the eighth row starts at 88 + 7 × 20 = 228
// and ends at 248, inside the box's 265 px height.
constexpr int kInfoTop = 88; // first connection label row in the information box
constexpr int kInfoRowStep = 20;
constexpr int kInfoLeftColumn = 16;
constexpr int kInfoRightColumn = 208;
constexpr int kInfoLabelWidth = 185;
constexpr int kRowHeight = 20;

// Makes a captioned group box on parent and sets its object name and place through Placed.
QGroupBox *Group(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    return Placed(new QGroupBox(caption, parent), QLatin1String(name), place);
}
} // namespace

TPowerButton::TPowerButton(QWidget *parent) : QPushButton(parent)
{
    // The icon is 8 px smaller than the square button in each direction, which leaves a margin
    // around the glyph.
    setIconSize(QSize(kPowerGlyphSize - 8, kPowerGlyphSize - 8));
    SetGlyph(TPowerGlyph::Init);
}

void TPowerButton::SetGlyph(TPowerGlyph glyph)
{
    // FGlyph remembers the glyph now shown, and the icon is rebuilt from PowerGlyph on every call.
    FGlyph = glyph;
    setIcon(QIcon(PowerGlyph(glyph)));
}

TGeneralTab::TGeneralTab(QGroupBox &lanGroup, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsGeneral"));
    BuildConnectionGroups(lanGroup);
    BuildDeviceInfo();
    BuildNotes();
    bbPower = Placed(new TPowerButton(this), "bbPower", kPowerPlace);
    // Must stay last. The chain is built from the widgets that exist at this point, so a widget
    // added later stays out of it.
    UpdateTabOrder();
}

void TGeneralTab::BuildConnectionGroups(QGroupBox &lanGroup)
{
    gbModeSelect = Group(this, "gbModeSelect", tr("Control mode select"), kModeSelectPlace);
    rbCOMMode = Placed(new QRadioButton(tr("COM control mode"), gbModeSelect), "rbCOMMode",
                       QRect(16, 24, 200, 24));
    rbLANMode = Placed(new QRadioButton(tr("TCP control mode"), gbModeSelect), "rbLANMode",
                       QRect(16, 54, 200, 24));
    // A fresh tab starts with TCP mode selected.
    rbLANMode->setChecked(true);

    gbCOMMode = Group(this, "gbCOMMode", tr("COM control mode"), kCOMModePlace);
    lblPort = Placed(new QLabel(tr("Port"), gbCOMMode), "lblPort", QRect(16, 40, 40, 20));
    cbCOMList = Placed(new QComboBox(gbCOMMode), "cbCOMList", QRect(64, 36, 241, 26));
    cbCOMList->setEditable(false);
    SetCaptionColour(gbCOMMode, true);

    gbLANMode = &lanGroup;
    // In Qt, reparenting leaves a widget hidden, so the LAN box needs show() after it moves into
    // this tab's slot.
    gbLANMode->setParent(this);
    gbLANMode->setGeometry(kLANModePlace);
    gbLANMode->show();
    SetCaptionColour(gbLANMode, true);

    gbConnection = Group(this, "gbConnection", tr("Connection"), kConnectionPlace);
    imgClose =
        Placed(new QLabel(gbConnection), "imgClose", QRect(24, 32, kLinkImageSize, kLinkImageSize));
    imgClose->setPixmap(LinkImage(false));
    // imgOpen sits exactly over imgClose and starts hidden, so the closed-link picture shows until
    // the two are swapped.
    imgOpen = Placed(new QLabel(gbConnection), "imgOpen", imgClose->geometry());
    imgOpen->setPixmap(LinkImage(true));
    imgOpen->hide();
    btnConnect =
        Placed(new QPushButton(tr("&Connect"), gbConnection), "btnConnect", QRect(80, 32, 129, 33));

    gbDeviceStatus = Group(this, "gbDeviceStatus", tr("Refresh device status"), kDeviceStatusPlace);
    btnGetDevStatus = Placed(new QPushButton(tr("D&evice status"), gbDeviceStatus),
                             "btnGetDevStatus", QRect(80, 32, 129, 33));

    gbTagSetting = Group(this, "gbTagSetting", tr("Display tags setting"), kTagSettingPlace);
    cbDisplayTag = Placed(
        new QCheckBox(tr("Display Input, Output tags when focus setting buttons"), gbTagSetting),
        "cbDisplayTag", QRect(24, 36, 520, 24));
}

void TGeneralTab::BuildDeviceInfo()
{
    gbDevInfo = Group(this, "gbDevInfo", tr("Device information"), kDevInfoPlace);
    lblDevice = Placed(new QLabel(tr("Device: Not known"), gbDevInfo), "lblDevice",
                       QRect(kInfoLeftColumn, 24, 380, kRowHeight));
    lblVersion = Placed(new QLabel(tr("Version: Not known"), gbDevInfo), "lblVersion",
                        QRect(kInfoLeftColumn, 48, 380, kRowHeight));
    auto *rule = Placed(new QFrame(gbDevInfo), "bvlDevInfo", QRect(kInfoLeftColumn, 76, 377, 2));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // k runs from 1 to 8 and serves as both the caption number and the object name suffix. The
    // arrays hold port k's label at index k − 1, which FindInfoLabel relies on.
    for (int k = 1; k <= 8; ++k) {
        const int top = kInfoTop + (k - 1) * kInfoRowStep;
        auto *in = new QLabel(tr("Input%1: Not known").arg(k), gbDevInfo);
        in->setGeometry(kInfoLeftColumn, top, kInfoLabelWidth, kRowHeight);
        in->setObjectName(QStringLiteral("lblInput%1").arg(k));
        auto *out = new QLabel(tr("Output%1: Not known").arg(k), gbDevInfo);
        out->setGeometry(kInfoRightColumn, top, kInfoLabelWidth, kRowHeight);
        out->setObjectName(QStringLiteral("lblOutput%1").arg(k));
        lblInputs[size_t(k - 1)] = in;
        lblOutputs[size_t(k - 1)] = out;
    }
}

void TGeneralTab::BuildNotes()
{
    const std::array<QString, 4> texts{
        tr("NOTE - Steps after GUI Controller run:"),
        tr("1. Click \"Device status\" button to get Power status"),
        tr("2. Click Power button below to boot up Matrix if it's powered off"),
        tr("3. Use GUI Controller to control Matrix after unit boots up")};
    // i + 1 gives the names lblNote1 to lblNote4. Each note gets its own bold copy of its label's
    // font.
    for (size_t i = 0; i < texts.size(); ++i) {
        auto *note = Placed(new QLabel(texts[i], this), QStringLiteral("lblNote%1").arg(i + 1),
                            QRect(kNoteLeft, kNoteTops[i], kNoteWidth, kNoteHeight));
        QFont bold = note->font();
        bold.setBold(true);
        // The stand-in serif face runs a little wider than the one these lines were set for.
        bold.setLetterSpacing(QFont::AbsoluteSpacing, kNoteLetterSpacing);
        note->setFont(bold);
        lblNotes[i] = note;
    }
}

void TGeneralTab::UpdateTabOrder()
{
    // The boxes in reading order: the left column from top to bottom, then the device information,
    // then the power button.
    const std::array<QWidget *, 8> order{gbModeSelect,   gbCOMMode,    gbLANMode, gbConnection,
                                         gbDeviceStatus, gbTagSetting, gbDevInfo, bbPower};
    QWidget *previous = nullptr;
    for (QWidget *box : order) {
        // Each box comes first, then its descendants. Any widget without tab focus, such as a
        // plain label, is skipped, so only controls join the chain, each linked after the one
        // found before it.
        QList<QWidget *> focusable{box};
        focusable += box->findChildren<QWidget *>();
        for (QWidget *w : focusable) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
}

QLabel *TGeneralTab::FindInfoLabel(int number) const
{
    // A number in (kInputInfoBase, kInputInfoBase + 8] names input port number − kInputInfoBase.
    // For example, kInputInfoBase + 3 gives lblInputs[2], the Input3 label. The input range is
    // tested first, and a number outside both ranges returns nullptr.
    if (number > kInputInfoBase && number <= kInputInfoBase + 8)
        return lblInputs[size_t(number - kInputInfoBase - 1)];
    if (number > kOutputInfoBase && number <= kOutputInfoBase + 8)
        return lblOutputs[size_t(number - kOutputInfoBase - 1)];
    return nullptr;
}
