// The routing view's actions: routing commands, previous / next, the popup menu runs, the routing
// read, and the note and tag popup that follow the pointer.
#include "routingview.h"

#include "commandsession.h"
#include "lcd99.h"
#include "porttagsource.h"
#include "routingbutton.h"
#include "routingread.h"
#include "salvo.h"
#include "sharedflags.h"
#include "showinoutinfo.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <algorithm>

namespace {
constexpr int kPopupBelowPointer = 28;

// Produces, for example, "Output3", or "Output3 - [tag]" when the port has a tag.
QString TaggedPort(const QString &name, int k, const QString &tag)
{
    const QString bare = name + QString::number(k);
    return tag.isEmpty() ? bare : bare + QStringLiteral(" - [") + tag + QLatin1Char(']');
}
} // namespace

TLCD99 *TRoutingView::FindOutputLed(int k) const
{
    // Returns nullptr outside 1 to kPortCount.
    return k >= 1 && k <= kPortCount ? FLeds[size_t(k - 1)] : nullptr;
}

TRoutingButton *TRoutingView::FindInputButton(int k, int m) const
{
    if (k < 1 || k > kPortCount || m < 1 || m > kPortCount)
        return nullptr;
    return FInputButtons[size_t(k - 1)][size_t(m - 1)];
}

TRoutingButton *TRoutingView::FindStepButton(int number) const
{
    if (number < 1 || number > 2 * kPortCount)
        return nullptr;
    return FStepButtons[size_t(number - 1)];
}

int TRoutingView::ShownInput(int k) const
{
    bool ok = false;
    // Gives 0 when the display text is not a decimal number; k must be a valid output, since no
    // null check is made.
    const int m = FindOutputLed(k)->Value().toInt(&ok, 10);
    return ok ? m : 0;
}

void TRoutingView::ShowInput(int k, int m)
{
    TLCD99 *led = FindOutputLed(k);
    led->setValue(QString::number(m));
    // repaint() draws immediately instead of queuing the paint.
    led->repaint();
}

void TRoutingView::ShowRoute(int k, int m)
{
    TRoutingButton *button = FindInputButton(k, m);
    // An output whose route is forgotten keeps what it shows, as before the first read.
    if (!button || (button->isChecked() && ShownInput(k) == m))
        return;
    ShowInput(k, m);
    button->setChecked(true);
}

void TRoutingView::sbSetInputClick(TRoutingButton *button)
{
    if (!button || !button->IsInputButton())
        return;
    // The session is called with the input number first and the output second.
    FHost.Route(button->Number(), button->Group());
}

void TRoutingView::ShowRequested(int k, int m)
{
    TRoutingButton *button = FindInputButton(k, m);
    if (!button)
        return;
    // Records the display text and the button matching it; when the digit is not a valid input,
    // the group's checked button is recorded instead.
    TShown before{FindOutputLed(k)->Value(), FindInputButton(k, ShownInput(k))};
    if (!before.down)
        before.down = FGroups[size_t(k - 1)]->checkedButton();
    // Requests are stacked per output; EndRequested pops the most recent one first.
    FBefore[size_t(k - 1)].push_back(before);
    button->setChecked(true);
    button->repaint();
    ShowInput(k, m);
}

void TRoutingView::EndRequested(int k, int m, bool made)
{
    if (!FindInputButton(k, m) || FBefore[size_t(k - 1)].empty())
        return;
    // The entry is popped even on success; only a route that was not made restores the earlier
    // display.
    const TShown before = FBefore[size_t(k - 1)].back();
    FBefore[size_t(k - 1)].pop_back();
    if (made)
        return;
    if (before.down) {
        before.down->setChecked(true);
        before.down->repaint();
    }
    TLCD99 *led = FindOutputLed(k);
    led->setValue(before.digit);
    led->repaint();
    FFlags.RouteFailed = true;
}

void TRoutingView::sbPreviousClick(TRoutingButton *button)
{
    if (!button || button->IsInputButton())
        return;
    const int k = button->Output();
    const int shown = ShownInput(k);
    // Wraps around: previous from 1 goes to kPortCount and next from kPortCount goes to 1. A shown
    // 0 goes to kPortCount on previous and to 1 on next.
    int m = button->IsPrevious() ? shown - 1 : shown + 1;
    if (m < 1)
        m = kPortCount;
    else if (m > kPortCount)
        m = 1;
    // Runs through sbSetInputClick, so a step is sent to the session as an ordinary route command.
    sbSetInputClick(FindInputButton(k, m));
}

void TRoutingView::mnuAllOutputsClick(int itemNumber)
{
    FFlags.RouteFailed = false;
    const bool portToPort = itemNumber == kPortToPortItem;
    int first = 1;
    int last = kPortCount;
    int input = 0;
    if (!portToPort) {
        // Every item except Port to Port needs a hovered input button; without one, the run does
        // nothing.
        if (!FHovered || !FHovered->IsInputButton())
            return;
        input = FHovered->Number();
        if (itemNumber != kAllOutputsItem) {
            first = FHovered->Group();
            // Hovered output 6 with item 5 gives outputs 6 to 8, because 10 is clamped to
            // kPortCount.
            last = std::min(kPortCount, first + itemNumber - 1);
        }
    }
    QList<TRoute> routes;
    for (int k = first; k <= last; ++k)
        routes.append({k, portToPort ? k : input});
    if (!FSalvo->Run(routes).Ok())
        FFlags.RouteFailed = true;
}

void TRoutingView::pmPopup()
{
    if (FInfo.isVisible())
        FInfo.close();
}

void TRoutingView::ShowPopupMenu(TRoutingButton *button, const QPoint &localPos)
{
    // The menu acts on the button it was opened on, also when no pointer move preceded it.
    FHovered = button;
    // Any open tag popup is closed before the menu appears.
    pmPopup();
    FMenu->popup(button->mapToGlobal(localPos));
}

void TRoutingView::ReadRouting()
{
    const TRoutingRead read = ::ReadRouting(FHost);
    QStringList outOfRange;
    for (int k = 1; k <= kPortCount; ++k) {
        const std::optional<int> named = read.named[size_t(k - 1)];
        // Reading stops at the first output with no reported input, so later outputs keep what
        // they show.
        if (!named)
            break;
        const int m = *named;
        TRoutingButton *button = FindInputButton(k, m);
        // Out-of-range inputs are collected for the notice panel and leave that output's display
        // unchanged.
        if (!button) {
            outOfRange << QStringLiteral("Output%1 reports input %2").arg(k).arg(m);
            continue;
        }
        ShowInput(k, m);
        button->setChecked(true);
    }
    // Written after the reads, since every transaction empties the notice panel at its end.
    if (!outOfRange.isEmpty())
        FHost.SetStatusText(spNotice, outOfRange.join(QStringLiteral(", ")));
}

bool TRoutingView::BuildPortInfo()
{
    QStringList lines;
    bool anyTag = false;
    auto addLine = [&](const QString &name, int k, const QString &tag) {
        anyTag = anyTag || !tag.isEmpty();
        lines << (tag.isEmpty() ? name + QString::number(k) + QStringLiteral(" - No tag")
                                : TaggedPort(name, k, tag));
    };
    for (int k = 1; k <= kPortCount; ++k)
        addLine(QStringLiteral("Output"), k, FTags.OutputTag(k));
    for (int m = 1; m <= kPortCount; ++m)
        addLine(QStringLiteral("Input"), m, FTags.InputTag(m));
    FInfo.SetLines(lines);
    // Returns true when any output or input has a tag, which decides whether the popup may be
    // shown.
    return anyTag;
}

void TRoutingView::sbSetInputMouseMove(TRoutingButton *button, const QPoint &globalPos)
{
    FHovered = button;
    const int k = button->Output();
    // Step buttons name the input currently shown on their output.
    const int m = button->IsInputButton() ? button->Number() : ShownInput(k);
    FNote->setText(TaggedPort(QStringLiteral("Output"), k, FTags.OutputTag(k)) +
                   QStringLiteral(" from ") +
                   TaggedPort(QStringLiteral("Input"), m, FTags.InputTag(m)));

    // The popup lines are rebuilt on every move, but the popup appears only when some port has a
    // tag, the option is on and the pointer is over an input button.
    if (BuildPortInfo() && FDisplayTag && button->IsInputButton()) {
        FInfo.move(globalPos + QPoint(0, kPopupBelowPointer));
        FInfo.show();
        FInfo.raise();
        FInfo.InfoLabel()->repaint();
    }
}

void TRoutingView::gbOutput1MouseMove()
{
    // Resets the note and closes the popup whenever the pointer is over a tracked widget rather
    // than a button.
    FNote->setText(kIdleNote);
    if (FInfo.isVisible())
        FInfo.close();
}

void TRoutingView::TrackPointerElsewhere(QWidget *widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool TRoutingView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed, so the watched widget still receives it.
    if (event->type() == QEvent::MouseMove)
        gbOutput1MouseMove();
    return QFrame::eventFilter(watched, event);
}
