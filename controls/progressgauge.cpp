/*
 * Keeps a progress value checked against MinValue and MaxValue, plus the colours, outline and text
 * settings of a horizontal gauge. Most appearance setters go through Store, which stores a changed
 * value and schedules a repaint, while setProgress repaints at once. Refused values go through
 * Refuse and the optional TDialogs. Each paint builds one off-screen image from the static
 * helpers: InnerRect, then BarWidth and BarRect for the filled part, then Percent and Text for the
 * label. The image is then copied to the widget in one call.
 */
#include "progressgauge.h"

#include "dialogs.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int PercentScale = 100;

const QString MustNotBeNegative = QStringLiteral("Value must be greater than 0.");

// Maps the gauge's alignment to Qt's horizontal flag. taCenter, and any value outside the three
// named ones, falls through to AlignHCenter.
Qt::Alignment TextAlignment(TGaugeTxtAlign align)
{
    switch (align) {
    case TGaugeTxtAlign::taLeft:
        return Qt::AlignLeft;
    case TGaugeTxtAlign::taRight:
        return Qt::AlignRight;
    case TGaugeTxtAlign::taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

} // namespace

// The 3D top colour is taken from the palette's shadow colour when the widget is built, so later
// palette changes do not reach it. The opaque-paint attribute starts out matching FTransparent's
// default of false.
TProgressGauge::TProgressGauge(QWidget *parent)
    : QWidget(parent), FFrame3DTopColor(palette().color(QPalette::Shadow))
{
    resize(kDefaultWidth, kDefaultHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
}

// Skips both the store and the repaint when the value is unchanged, so repeated setter calls with
// the same value cost nothing. T needs an operator==.
template <typename T> void TProgressGauge::Store(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    update();
}

// Unlike the Store-based setters, this one always schedules a repaint, even when the outline is
// unchanged.
void TProgressGauge::setOutLine(TGaugeOutline outline)
{
    FOutLine = outline;
    update();
}

// WA_OpaquePaintEvent tells Qt it need not clear the area first. It is turned off for a
// transparent gauge so the parent shows through the inner area, which Paint then leaves unfilled.
void TProgressGauge::setTransparent(bool transparent)
{
    FTransparent = transparent;
    setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
    update();
}

void TProgressGauge::setCaption(const QString &caption)
{
    Store(FCaption, caption);
}

void TProgressGauge::setTxtAlign(TGaugeTxtAlign align)
{
    Store(FTxtAlign, align);
}

void TProgressGauge::setShowText(bool show)
{
    Store(FShowText, show);
}

void TProgressGauge::setShowPercent(bool show)
{
    Store(FShowPercent, show);
}

void TProgressGauge::setFrontColor(const QColor &color)
{
    Store(FFrontColor, color);
}

void TProgressGauge::setBackColor(const QColor &color)
{
    Store(FBackColor, color);
}

void TProgressGauge::setBorderColor(const QColor &color)
{
    Store(FBorderColor, color);
}

void TProgressGauge::setFrame3DTopColor(const QColor &color)
{
    Store(FFrame3DTopColor, color);
}

void TProgressGauge::setFrame3DBottomColor(const QColor &color)
{
    Store(FFrame3DBottomColor, color);
}

// The checks run in a fixed order, so a negative value always gets the negative message first.
// With MinValue 0 and MaxValue 100, a value of 101 gets "greater than MaxValue", and 0 and 100 are
// both accepted.
std::optional<QString> TProgressGauge::ProgressRefusal(int value, int minValue, int maxValue)
{
    if (value < 0)
        return MustNotBeNegative;
    if (value < minValue)
        return QStringLiteral("Value is less than MinValue.");
    if (value > maxValue)
        return QStringLiteral("Value is greater than MaxValue.");
    return std::nullopt;
}

// A new MinValue must stay strictly below MaxValue, so the range used by BarWidth and Percent
// stays positive.
std::optional<QString> TProgressGauge::MinValueRefusal(int value, int maxValue)
{
    if (value < 0)
        return MustNotBeNegative;
    if (value >= maxValue)
        return QStringLiteral("Value is greater than or equal to MaxValue.");
    return std::nullopt;
}

// A new MaxValue must stay strictly above MinValue; an equal value is refused.
std::optional<QString> TProgressGauge::MaxValueRefusal(int value, int minValue)
{
    if (value < 0)
        return MustNotBeNegative;
    if (value <= minValue)
        return QStringLiteral("Value is less than or equal to MinValue.");
    return std::nullopt;
}

// Always returns false, so each setter can return its result directly as the refusal.
bool TProgressGauge::Refuse(const QString &message)
{
    if (FDialogs)
        FDialogs->Error(message, QStringLiteral("Error"));
    return false;
}

// An accepted value equal to the current one returns true without painting.
bool TProgressGauge::setProgress(int value)
{
    if (const auto refusal = ProgressRefusal(value, FMinValue, FMaxValue))
        return Refuse(*refusal);
    if (value == FProgress)
        return true;
    FProgress = value;
    // At once: the callers keep the thread busy while the bar is meant to move.
    repaint();
    return true;
}

bool TProgressGauge::setMinValue(int value)
{
    if (const auto refusal = MinValueRefusal(value, FMaxValue))
        return Refuse(*refusal);
    Store(FMinValue, value);
    return true;
}

bool TProgressGauge::setMaxValue(int value)
{
    if (const auto refusal = MaxValueRefusal(value, FMinValue))
        return Refuse(*refusal);
    Store(FMaxValue, value);
    return true;
}

// Shrinks the client area by the one-pixel outline on every side, e.g. a 300 x 24 gauge gives an
// inner area at (1,1) sized 298 x 22.
QRect TProgressGauge::InnerRect(const QRect &client)
{
    return client.adjusted(1, 1, -1, -1);
}

// Works in 64 bits so that innerWidth times the offset cannot overflow int, then truncates toward
// zero. The clamp keeps a progress outside the range within 0 to innerWidth. Example: width 298,
// progress 70 in 20..120 gives 298 * 50 / 100 = 149.
int TProgressGauge::BarWidth(int innerWidth, int progress, int minValue, int maxValue)
{
    const qint64 range = qint64(maxValue) - minValue;
    if (range <= 0 || innerWidth <= 0)
        return 0;
    const qint64 width = qint64(innerWidth) * (qint64(progress) - minValue) / range;
    return int(std::clamp<qint64>(width, 0, innerWidth));
}

// Truncates rather than rounds, e.g. progress 2 in 0..3 gives 66.
int TProgressGauge::Percent(int progress, int minValue, int maxValue)
{
    const qint64 range = qint64(maxValue) - minValue;
    if (range <= 0)
        return 0;
    return int((qint64(progress) - minValue) * PercentScale / range);
}

// Gives "Copying 50%" with a caption, "50%" without one, and the caption alone when the percentage
// is off.
QString TProgressGauge::Text(const QString &caption, bool showPercent, int percent)
{
    if (!showPercent)
        return caption;
    const QString percentText = QString::number(percent) + u'%';
    return caption.isEmpty() ? percentText : caption + u' ' + percentText;
}

QRect TProgressGauge::BarRect(const QRect &inner, int barWidth)
{
    return QRect(inner.left(), inner.top(), barWidth, inner.height());
}

// The image is sized in device pixels and tagged with the ratio, so Paint can keep working in
// widget coordinates. The transparent fill leaves unpainted pixels see-through when the gauge is
// transparent.
void TProgressGauge::paintEvent(QPaintEvent *)
{
    // One finished picture per paint, so the bar never shows half drawn.
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter offscreen(&image);
        Paint(offscreen);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TProgressGauge::Paint(QPainter &painter) const
{
    const QRect client = rect();
    const QRect inner = InnerRect(client);
    painter.setFont(font());

    // The 3D frame draws the top and left edges in the top colour and the right and bottom edges
    // in the bottom colour.
    if (FOutLine == TGaugeOutline::ol3D) {
        painter.setPen(FFrame3DTopColor);
        painter.drawLine(client.bottomLeft(), client.topLeft());
        painter.drawLine(client.topLeft(), client.topRight());
        painter.setPen(FFrame3DBottomColor);
        painter.drawLine(client.topRight(), client.bottomRight());
        painter.drawLine(client.bottomRight(), client.bottomLeft());
    } else {
        painter.setPen(FBorderColor);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen's drawRect covers one pixel more than the rectangle, so the rectangle is
        // shrunk by one to stay inside the client area.
        painter.drawRect(client.adjusted(0, 0, -1, -1));
    }
    if (!FTransparent)
        painter.fillRect(inner, FBackColor);

    const QRect bar = BarRect(inner, BarWidth(inner.width(), FProgress, FMinValue, FMaxValue));
    if (bar.width() > 0)
        painter.fillRect(bar, FFrontColor);

    if (!FShowText)
        return;
    // The text is drawn twice. The first pass covers the whole inner area in the widget's
    // foreground colour.
    const QString text = Text(FCaption, FShowPercent, Percent(FProgress, FMinValue, FMaxValue));
    const int flags = int(TextAlignment(FTxtAlign) | Qt::AlignVCenter | Qt::TextSingleLine);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(inner, flags, text);
    if (bar.width() <= 0)
        return;
    // The second pass is clipped to the filled bar and drawn in BackColor, so the part of the
    // label over the bar shows in the background colour.
    painter.setClipRect(bar);
    painter.setPen(FBackColor);
    painter.drawText(inner, flags, text);
}
