// Construction of the routing view: the eight output boxes, the note line and the popup menu.
#include "placed.h"
#include "routingbutton.h"
#include "routingview.h"

#include "commandsession.h"
#include "lcd99.h"
#include "salvo.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace {
constexpr QSize kViewSize{985, 257};
constexpr int kBoxLeft = 16;
// Box k starts at x = 16 + (k - 1) * 120, so box 3 starts at 256.
constexpr int kBoxPitch = 120;
constexpr int kBoxTop = 8;
constexpr QSize kBoxSize{113, 217};
constexpr QRect kLedPlace{16, 24, 81, 89};
// Input button m goes to column (m - 1) % 4 and row (m - 1) / 4; for example, m = 6 is placed at
// left 32, top 152.
constexpr int kButtonLefts[4] = {8, 32, 56, 80};
constexpr int kButtonTops[2] = {120, 152};
constexpr QSize kButtonSize{23, 22};
constexpr int kStepTop = 184;
constexpr int kPreviousLeft = 32;
constexpr int kNextLeft = 56;
constexpr int kButtonsPerRow = 4;
constexpr int kStartInput = 8; // what the boxes show until the first read
constexpr int kLedSegmentSize = 10;
constexpr int kLedGap = 3;
constexpr QPoint kNotePlace{16, 232};
constexpr int kNoteWidth = 953;
constexpr int kNoteFontPixels = 19;
// Menu items 1 to 7 route the hovered input to that many outputs, starting at the hovered button's
// output.
constexpr int kFirstCountItem = 1;
constexpr int kLastCountItem = 7;
} // namespace

const QString TRoutingView::kIdleNote = QStringLiteral("Output from Input");

TRoutingView::TRoutingView(TCommandSession &host, TSharedFlags &flags, const TPortTagSource &tags,
                           TfrmShowInOutInfo &info, QWidget *parent)
    : QFrame(parent), FHost(host), FFlags(flags), FTags(tags), FInfo(info)
{
    setObjectName(QStringLiteral("Panel3"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFixedSize(kViewSize);

    // All boxes are built before the tracking loop below, which reads the filled FBoxes.
    for (int k = 1; k <= kPortCount; ++k)
        BuildOutputBox(k);

    FNote = new QLabel(kIdleNote, this);
    FNote->setObjectName(QStringLiteral("lblNote"));
    QFont noteFont = FNote->font();
    noteFont.setPixelSize(kNoteFontPixels);
    noteFont.setBold(true);
    FNote->setFont(noteFont);
    // The label's height is taken from the bold 19-pixel font metrics so the text is not clipped.
    FNote->setGeometry(kNotePlace.x(), kNotePlace.y(), kNoteWidth, QFontMetrics(noteFont).height());

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("pm"));
    // Each action carries its item number as data and passes the same number to mnuAllOutputsClick
    // when triggered.
    auto addItem = [this](const QString &text, int number) {
        QAction *action = FMenu->addAction(text);
        action->setData(number);
        connect(action, &QAction::triggered, this, [this, number] { mnuAllOutputsClick(number); });
    };
    addItem(QStringLiteral("All Outputs"), kAllOutputsItem);
    FMenu->addSeparator();
    addItem(QStringLiteral("1 Output"), kFirstCountItem);
    for (int t = kFirstCountItem + 1; t <= kLastCountItem; ++t)
        addItem(QStringLiteral("%1 Outputs").arg(t), t);
    addItem(QStringLiteral("Port to Port"), kPortToPortItem);

    // Moves over the frame, the note and the boxes count as "pointer elsewhere"; buttons accept
    // their own moves, so those never reach the boxes.
    TrackPointerElsewhere(this);
    TrackPointerElsewhere(FNote);
    for (QGroupBox *box : FBoxes)
        TrackPointerElsewhere(box);
    // ShowRequested stacks an output's previous display, EndRequested pops it, and ShowRoute shows
    // routes the session reports.
    connect(&FHost, &TCommandSession::routeChanged, this, &TRoutingView::ShowRoute);
    connect(&FHost, &TCommandSession::routeRequested, this, &TRoutingView::ShowRequested);
    connect(&FHost, &TCommandSession::routeEnded, this, &TRoutingView::EndRequested);
    // The view has its own salvo, used for the popup menu runs.
    FSalvo = new TSalvo(FHost, this);
}

void TRoutingView::BuildOutputBox(int k)
{
    auto *box =
        Placed(new QGroupBox(QStringLiteral("Output%1").arg(k), this),
               k == 1 ? QStringLiteral("gbOutput1") : QStringLiteral("GroupBox%1").arg(k),
               QRect(kBoxLeft + (k - 1) * kBoxPitch, kBoxTop, kBoxSize.width(), kBoxSize.height()));
    FBoxes[size_t(k - 1)] = box;

    auto *led = new TLCD99(box);
    led->setObjectName(QStringLiteral("LED%1").arg(k));
    led->setTag(k);
    led->setGeometry(kLedPlace);
    led->setColor(Qt::black);
    led->setOnColor(Qt::red);
    led->setOffColor(Qt::black);
    led->setSegmentSize(kLedSegmentSize);
    led->setGapX(kLedGap);
    led->setGapY(kLedGap);
    led->setDigitNum(1);
    // The display starts at kStartInput, matching the input button checked below.
    led->setValue(QString::number(kStartInput));
    FLeds[size_t(k - 1)] = led;

    auto *group = new QButtonGroup(box);
    // Because the group is exclusive, at most one input button per output is down at any time.
    group->setExclusive(true);
    FGroups[size_t(k - 1)] = group;
    for (int m = 1; m <= kPortCount; ++m) {
        auto *button = new TRoutingButton(k, m, box);
        button->setObjectName(QStringLiteral("sbOutput%1Input%2").arg(k).arg(m));
        button->setText(QString::number(m));
        button->setCheckable(true);
        button->setGeometry(kButtonLefts[(m - 1) % kButtonsPerRow],
                            kButtonTops[(m - 1) / kButtonsPerRow], kButtonSize.width(),
                            kButtonSize.height());
        button->setChecked(m == kStartInput);
        // A right-click emits customContextMenuRequested, which opens the popup menu for that
        // button.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        group->addButton(button, m);
        connect(button, &TRoutingButton::clicked, this,
                [this, button] { sbSetInputClick(button); });
        connect(button, &TRoutingButton::pointerMoved, this, &TRoutingView::sbSetInputMouseMove);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button](const QPoint &pos) { ShowPopupMenu(button, pos); });
        FInputButtons[size_t(k - 1)][size_t(m - 1)] = button;
    }

    for (const bool previous : {true, false}) {
        // Output k gets step numbers 2k - 1 and 2k; for output 3 these are 5 and 6, and Output()
        // maps both back to 3.
        const int number = previous ? 2 * k - 1 : 2 * k;
        // kNoGroup makes IsInputButton false, and step buttons are never added to the exclusive
        // group.
        auto *step = new TRoutingButton(TRoutingButton::kNoGroup, number, box);
        step->setObjectName(previous ? QStringLiteral("sbPrevious%1").arg(k)
                                     : QStringLiteral("sbNext%1").arg(k));
        step->setArrowType(previous ? Qt::LeftArrow : Qt::RightArrow);
        step->setGeometry(previous ? kPreviousLeft : kNextLeft, kStepTop, kButtonSize.width(),
                          kButtonSize.height());
        connect(step, &TRoutingButton::clicked, this, [this, step] { sbPreviousClick(step); });
        connect(step, &TRoutingButton::pointerMoved, this, &TRoutingView::sbSetInputMouseMove);
        FStepButtons[size_t(number - 1)] = step;
    }
}
