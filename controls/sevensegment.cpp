/*
 * Holds the arithmetic of the seven-segment display with no widget involved. CellLayout divides
 * the width into digitNum equal cells, and CellX gives each cell's left edge. SegmentPolygon
 * builds each segment's six-cornered bar inside a cell, using RoundHalfEven for the corner
 * offsets. CellText right-aligns the text into cells, and SegmentMask with Lit decides which
 * segments of each character are drawn lit.
 */
#include "sevensegment.h"

#include <array>

namespace {

constexpr int Quarter = 4;
constexpr int Half = 2;

// Bit n of a mask stands for TSegment n, so segment a is bit 0 and g is bit 6.
constexpr quint8 Bit(TSegment segment)
{
    return quint8(1u << int(segment));
}

constexpr quint8 Glyph(std::initializer_list<TSegment> segments)
{
    quint8 mask = 0;
    for (TSegment segment : segments)
        mask |= Bit(segment);
    return mask;
}

using S = TSegment;

// 6 and 9 carry their tails; 7 is the plain three-bar form.
constexpr std::array<quint8, 10> DigitGlyphs = {
    Glyph({S::a, S::b, S::c, S::d, S::e, S::f}),       // 0
    Glyph({S::b, S::c}),                               // 1
    Glyph({S::a, S::b, S::d, S::e, S::g}),             // 2
    Glyph({S::a, S::b, S::c, S::d, S::g}),             // 3
    Glyph({S::b, S::c, S::f, S::g}),                   // 4
    Glyph({S::a, S::c, S::d, S::f, S::g}),             // 5
    Glyph({S::a, S::c, S::d, S::e, S::f, S::g}),       // 6
    Glyph({S::a, S::b, S::c}),                         // 7
    Glyph({S::a, S::b, S::c, S::d, S::e, S::f, S::g}), // 8
    Glyph({S::a, S::b, S::c, S::d, S::f, S::g}),       // 9
};

// The usual mixed-case forms; K, M, V, W and X have none and stay dark.
constexpr std::array<quint8, 26> LetterGlyphs = {
    Glyph({S::a, S::b, S::c, S::e, S::f, S::g}), // A
    Glyph({S::c, S::d, S::e, S::f, S::g}),       // b
    Glyph({S::a, S::d, S::e, S::f}),             // C
    Glyph({S::b, S::c, S::d, S::e, S::g}),       // d
    Glyph({S::a, S::d, S::e, S::f, S::g}),       // E
    Glyph({S::a, S::e, S::f, S::g}),             // F
    Glyph({S::a, S::c, S::d, S::e, S::f}),       // G
    Glyph({S::b, S::c, S::e, S::f, S::g}),       // H
    Glyph({S::e, S::f}),                         // I
    Glyph({S::b, S::c, S::d, S::e}),             // J
    0,                                           // K
    Glyph({S::d, S::e, S::f}),                   // L
    0,                                           // M
    Glyph({S::c, S::e, S::g}),                   // n
    Glyph({S::a, S::b, S::c, S::d, S::e, S::f}), // O
    Glyph({S::a, S::b, S::e, S::f, S::g}),       // P
    Glyph({S::a, S::b, S::c, S::f, S::g}),       // q
    Glyph({S::e, S::g}),                         // r
    Glyph({S::a, S::c, S::d, S::f, S::g}),       // S
    Glyph({S::d, S::e, S::f, S::g}),             // t
    Glyph({S::b, S::c, S::d, S::e, S::f}),       // U
    0,                                           // V
    0,                                           // W
    0,                                           // X
    Glyph({S::b, S::c, S::d, S::f, S::g}),       // y
    Glyph({S::a, S::b, S::d, S::e, S::g}),       // Z
};

} // namespace

// Gives numerator / denominator rounded to nearest, with exact halves going to the even quotient.
// Examples: 2/4 gives 0, 6/4 gives 2, 3/4 gives 1 and 3/2 gives 2.
int TSevenSegment::RoundHalfEven(int numerator, int denominator)
{
    const int quotient = numerator / denominator;
    const int twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

// The effective spacing is DigitSpacing + 1. The formula takes one spacing on the left, one after
// each cell and one more pixel off the width before dividing, and truncates. Example: width 100, 4
// digits, spacing 5 gives spacing 6 and cell width (100 - 6 - 24 - 1) / 4 = 17. A digitNum of zero
// or less gives width 0 rather than dividing by zero.
TDigitCells TSevenSegment::CellLayout(int width, int height, int digitNum, int digitSpacing)
{
    TDigitCells cells;
    cells.spacing = digitSpacing + 1;
    cells.width =
        digitNum > 0 ? (width - cells.spacing - digitNum * cells.spacing - 1) / digitNum : 0;
    cells.height = height - 1;
    return cells;
}

// Cells start one spacing in and repeat every spacing + width pixels, e.g. 6 and 29 for the
// example above.
int TSevenSegment::CellX(const TDigitCells &cells, int index)
{
    return index * (cells.spacing + cells.width) + cells.spacing;
}

QPolygon TSevenSegment::SegmentPolygon(TSegment segment, int x, const TDigitCells &cells,
                                       const TSegmentStyle &style)
{
    const int s = style.size;
    const int w = cells.width;
    const int h = cells.height;
    // Bars are inset by gapX at both ends of a horizontal bar. Each vertical bar spans half the
    // cell height less gapY at each end.
    const int length = w - 2 * style.gapX;
    const int upright = h / Half - 2 * style.gapY;
    const int x0 = x + style.gapX;
    // q sets how far the pointed ends lean in, and halfRounded places the middle bar's points.
    // Example: size 2 gives q 0, half 1 and halfRounded 1; size 3 gives q 1, half 1 and
    // halfRounded 2.
    const int q = RoundHalfEven(s, Quarter);
    const int halfRounded = RoundHalfEven(s, Half);
    const int half = s / Half;

    // A vertical bar from y0, against the cell's left edge or mirrored against its right one.
    auto upright6 = [&](int y0, bool right) {
        // The mirrored x counts dx back from the cell's right edge, so b and c are f and e
        // flipped.
        auto px = [&](int dx) { return right ? x + w - dx : x + dx; };
        return QPolygon({{px(q), y0},
                         {px(0), y0 + half},
                         {px(0), y0 + upright - half},
                         {px(q), y0 + upright},
                         {px(s), y0 + upright - s},
                         {px(s), y0 + s}});
    };
    // A horizontal bar, its pointed edge at edgeY and its flat edge toward the cell's middle.
    auto level6 = [&](int edgeY, int sign) {
        // With sign 1 the bar hangs down from edgeY, and with -1 it rises from it. Example: size
        // 2, width 17, gapX 2 gives segment a corners at x0, x0+1, x0+12, x0+13 on row 0 and
        // x0+11, x0+2 on row 2.
        return QPolygon({{x0, edgeY + sign * q},
                         {x0 + half, edgeY},
                         {x0 + length - half, edgeY},
                         {x0 + length, edgeY + sign * q},
                         {x0 + length - s, edgeY + sign * s},
                         {x0 + s, edgeY + sign * s}});
    };

    switch (segment) {
    case TSegment::a:
        return level6(0, 1);
    case TSegment::d:
        return level6(h, -1);
    case TSegment::g: {
        // The middle bar is centred on half the cell height, spanning m to m + size, with its
        // points at m + halfRounded.
        const int m = h / Half - half;
        return QPolygon({{x0, m + halfRounded},
                         {x0 + s, m},
                         {x0 + length - s, m},
                         {x0 + length, m + halfRounded},
                         {x0 + length - s, m + s},
                         {x0 + s, m + s}});
    }
    case TSegment::f:
        return upright6(style.gapY, false);
    case TSegment::e:
        return upright6(h / Half + style.gapY, false);
    case TSegment::b:
        return upright6(style.gapY, true);
    case TSegment::c:
        return upright6(h / Half + style.gapY, true);
    }
    return {};
}

// Only upper-case letters are looked up, so a lower-case letter gives 0. Blanks, ".", ":" and any
// other character without a glyph give 0 and stay dark.
quint8 TSevenSegment::SegmentMask(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return DigitGlyphs[c - u'0'];
    if (c >= u'A' && c <= u'Z')
        return LetterGlyphs[c - u'A'];
    if (c == u'-')
        return Bit(TSegment::g);
    return 0;
}

bool TSevenSegment::Lit(quint8 mask, TSegment segment)
{
    return (mask & Bit(segment)) != 0;
}

// Keeps the last digitNum characters or pads with blanks on the left. For 4 cells, "12345" becomes
// "2345" and "7" becomes three blanks and "7".
QString TSevenSegment::CellText(const QString &value, int digitNum)
{
    if (digitNum <= 0)
        return {};
    if (value.size() >= digitNum)
        return value.right(digitNum);
    return QString(digitNum - value.size(), u' ') + value;
}
