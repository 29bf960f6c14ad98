#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
// The glyph is a lit lamp with the standby symbol: green while on, red while off, grey while
// the state is not known.
QColor LampColour(TPowerGlyph glyph)
{
    switch (glyph) {
    case TPowerGlyph::On:
        return QColor(40, 190, 60);
    case TPowerGlyph::Off:
        return QColor(210, 40, 40);
    case TPowerGlyph::Init:
        break;
    }
    return QColor(150, 150, 150);
}

constexpr double kLampMargin = 5.0;
constexpr double kSymbolScale = 0.28; // radius of the standby arc relative to the glyph
constexpr int kArcGapDegrees = 70;    // opening at the top of the arc
constexpr double kPenScale = 0.075;
} // namespace

QPixmap PowerGlyph(TPowerGlyph glyph)
{
    QPixmap pixmap(kPowerGlyphSize, kPowerGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF lamp(kLampMargin, kLampMargin, kPowerGlyphSize - 2 * kLampMargin,
                      kPowerGlyphSize - 2 * kLampMargin);
    const QColor colour = LampColour(glyph);
    QRadialGradient shade(lamp.center() - QPointF(lamp.width() / 5, lamp.height() / 5),
                          lamp.width() * 0.75);
    shade.setColorAt(0, colour.lighter(160));
    shade.setColorAt(1, colour.darker(140));
    p.setPen(QPen(colour.darker(200), 2));
    p.setBrush(shade);
    p.drawEllipse(lamp);

    const double r = kPowerGlyphSize * kSymbolScale;
    const QPointF c = lamp.center();
    QPen symbol(Qt::white, kPowerGlyphSize * kPenScale, Qt::SolidLine, Qt::RoundCap);
    p.setPen(symbol);
    p.setBrush(Qt::NoBrush);
    const QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const int startAngle = (90 + kArcGapDegrees / 2) * 16;
    p.drawArc(arc, startAngle, (360 - kArcGapDegrees) * 16);
    p.drawLine(QPointF(c.x(), c.y() - r * 1.25), QPointF(c.x(), c.y() - r * 0.1));
    return pixmap;
}

QPixmap LinkImage(bool connected)
{
    QPixmap pixmap(kLinkImageSize, kLinkImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = connected ? QColor(30, 150, 50) : QColor(190, 40, 40);
    p.setPen(QPen(colour.darker(150), 1.5));
    p.setBrush(colour);

    // Plug on the left with two pins, socket on the right; joined when connected.
    const double mid = kLinkImageSize / 2.0;
    const double gap = connected ? 0.0 : 6.0;
    const QRectF plug(2, mid - 7, 10, 14);
    const QRectF socket(kLinkImageSize - 12, mid - 7, 10, 14);
    p.drawRoundedRect(plug.translated(-gap / 2, 0), 2, 2);
    p.drawRoundedRect(socket.translated(gap / 2, 0), 2, 2);
    p.setPen(QPen(colour.darker(150), 2.5, Qt::SolidLine, Qt::FlatCap));
    const double pinStart = plug.right() - gap / 2;
    const double pinEnd = pinStart + 9;
    p.drawLine(QPointF(pinStart, mid - 3.5), QPointF(pinEnd, mid - 3.5));
    p.drawLine(QPointF(pinStart, mid + 3.5), QPointF(pinEnd, mid + 3.5));
    return pixmap;
}
