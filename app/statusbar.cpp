#include "statusbar.h"

#include "apptexts.h"
#include "eventwait.h"

#include <QHBoxLayout>
#include <QPainter>
#include <qdrawutil.h>

namespace {
constexpr std::array<int, 5> kPanelWidths{185, 235, 300, 135, 50};
constexpr int kPanelCount = int(kPanelWidths.size());
constexpr int kPanelBorder = 1;
constexpr int kPanelGap = 2;
} // namespace

TActivityPanel::TActivityPanel(const TSharedFlags &flags, QWidget *parent)
    : QWidget(parent), FFlags(flags)
{
    setObjectName(QStringLiteral("sbActivity"));
}

// The shared flag is set while the alert colours show (see TSharedFlags::BlinkPhase).
QColor TActivityPanel::Background() const
{
    return FFlags.BlinkPhase ? QColor(Qt::red) : palette().color(QPalette::Button);
}

QColor TActivityPanel::Foreground() const
{
    return FFlags.BlinkPhase ? QColor(Qt::white) : QColor(Qt::black);
}

void TActivityPanel::paintEvent(QPaintEvent *)
{
    // The border is the status bar's, like the other panels'; the phase colours fill inside it.
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), true, kPanelBorder);
    const QRect inner = rect().adjusted(kPanelBorder, kPanelBorder, -kPanelBorder, -kPanelBorder);
    painter.fillRect(inner, Background());
    painter.setPen(Foreground());
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, FText);
}

TStatusBar::TStatusBar(TSharedFlags &flags, QWidget *parent)
    : QStatusBar(parent), FFlags(flags), FBlinkStep(AppMeasure::BlinkStep)
{
    setObjectName(QStringLiteral("sb"));
    setSizeGripEnabled(false);
    setFixedHeight(AppMeasure::StatusBarHeight);
    // The panels fill the bar's whole height. QStatusBar's own layout keeps margins above and
    // below its items, which leave a 22-pixel panel too little room for a 16-pixel line: the
    // descenders went, and panel 1 lost its top too.
    FRow = new QWidget(this);
    auto *row = new QHBoxLayout(FRow);
    row->setContentsMargins(QMargins());
    row->setSpacing(kPanelGap);
    for (int i = 0; i < kPanelCount; ++i) {
        QWidget *panel = nullptr;
        if (i + 1 == spActivity) {
            FActivity = new TActivityPanel(FFlags, FRow);
            panel = FActivity;
        } else {
            auto *label = new QLabel(FRow);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment((i + 1 == spClock ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignVCenter);
            label->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
            FPanels[size_t(i)] = label;
            panel = label;
        }
        panel->setFixedWidth(kPanelWidths[size_t(i)]);
        row->addWidget(panel);
    }
    row->addStretch();
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    FRow->setGeometry(rect());
}

QLabel *TStatusBar::TextPanel(int panel) const
{
    if (panel < 1 || panel > kPanelCount)
        return nullptr;
    return FPanels[size_t(panel - 1)];
}

QString TStatusBar::PanelText(int panel) const
{
    if (panel == spActivity)
        return FActivity->Text();
    const QLabel *label = TextPanel(panel);
    return label ? label->text() : QString();
}

void TStatusBar::ShowActivity(const QString &text)
{
    FActivity->setText(text);
    FActivity->repaint();
}

void TStatusBar::SetStatusText(int panel, const QString &text, bool blink)
{
    if (panel != spActivity) {
        QLabel *label = TextPanel(panel);
        if (label && label->text() != text)
            label->setText(text);
        return;
    }
    FFlags.BlinkPhase = false;
    if (!blink) {
        ShowActivity(text);
        return;
    }
    if (FFlags.AppClosing)
        return;
    // The blink holds the thread on purpose: nothing else may run (or overwrite the failure text)
    // until the operator has seen it.
    ShowActivity(text);
    TEventWait::Hold(FBlinkStep);
    for (int i = 0; i < AppMeasure::BlinkInversions; ++i) {
        FFlags.BlinkPhase = !FFlags.BlinkPhase;
        ShowActivity(text);
        TEventWait::Hold(FBlinkStep);
    }
}
