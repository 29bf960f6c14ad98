/*
 * Draws a seven-segment readout. Each setter goes through Store, which repaints only on a real
 * change; setValue first normalises its text. paintEvent draws either straight onto the widget or
 * through an offscreen image. Paint lays the digits out in cells using TSevenSegment and draws
 * every segment of each cell, in the on or the off colour.
 */
#include "lcd99.h"

#include "sevensegment.h"

#include <QImage>
#include <QPainter>

TLCD99::TLCD99(QWidget *parent) : QWidget(parent)
{
    // Paint fills the whole rect before drawing anything, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// An equal value changes nothing and costs no repaint.
template <typename T> void TLCD99::Store(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    update();
}

void TLCD99::setColor(const QColor &color)
{
    Store(FColor, color);
}

void TLCD99::setOnColor(const QColor &color)
{
    Store(FOnColor, color);
}

void TLCD99::setOffColor(const QColor &color)
{
    Store(FOffColor, color);
}

void TLCD99::setDigitNum(int count)
{
    // At least one digit is kept; sizes, gaps and spacing are clamped to 0 or more.
    Store(FDigitNum, qMax(1, count));
}

void TLCD99::setSegmentSize(int size)
{
    Store(FSegmentSize, qMax(0, size));
}

void TLCD99::setGapX(int gap)
{
    Store(FGapX, qMax(0, gap));
}

void TLCD99::setGapY(int gap)
{
    Store(FGapY, qMax(0, gap));
}

void TLCD99::setDigitSpacing(int spacing)
{
    Store(FDigitSpacing, qMax(0, spacing));
}

// Lower-case ASCII letters become capitals, and any character outside the accepted set empties the
// whole value. One trailing dot is dropped, so "12a." gives "12A" and "1,5" gives "".
QString TLCD99::NormalizeValue(const QString &value)
{
    QString text = value;
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
        const bool accepted = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u' ' ||
                              c == u'-' || c == u'.' || c == u':';
        if (!accepted)
            return {};
    }
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

void TLCD99::setValue(const QString &value)
{
    // The raw text is compared with the stored, normalised one. Setting "ab" again after "AB" is
    // stored therefore normalises it again, and Store then finds no change.
    if (value == FValue)
        return;
    Store(FValue, NormalizeValue(value));
}

void TLCD99::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!FDoubleBuffer) {
        Paint(painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels so the readout stays sharp on high-density screens.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    {
        QPainter offscreen(&image);
        Paint(offscreen);
    }
    painter.drawImage(0, 0, image);
}

void TLCD99::Paint(QPainter &painter) const
{
    painter.fillRect(rect(), FColor);
    const TDigitCells cells =
        TSevenSegment::CellLayout(width(), height(), FDigitNum, FDigitSpacing);
    // When the widget is too small for a cell, only the background is shown.
    if (cells.width <= 0 || cells.height <= 0)
        return;
    const TSegmentStyle style{FSegmentSize, FGapX, FGapY};
    const QString text = TSevenSegment::CellText(FValue, FDigitNum);
    for (int i = 0; i < text.size(); ++i) {
        const quint8 mask = TSevenSegment::SegmentMask(text.at(i));
        const int x = TSevenSegment::CellX(cells, i);
        for (int n = 0; n < SegmentCount; ++n) {
            const auto segment = TSegment(n);
            // Every segment is drawn; unlit ones use FOffColor instead of being skipped.
            const QColor &color = TSevenSegment::Lit(mask, segment) ? FOnColor : FOffColor;
            painter.setPen(color);
            painter.setBrush(color);
            painter.drawPolygon(TSevenSegment::SegmentPolygon(segment, x, cells, style));
        }
    }
}
