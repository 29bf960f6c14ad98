// Geometry and glyphs of the seven-segment display: where the digit cells lie and the
// six-cornered bar of each segment, as plain arithmetic that needs no widget.
#pragma once

#include <QChar>
#include <QPolygon>
#include <QString>

// Segment letters as on every seven-segment data sheet: a top, b upper right, c lower right,
// d bottom, e lower left, f upper left, g middle.
enum class TSegment { a = 0, b, c, d, e, f, g };
inline constexpr int SegmentCount = 7;

struct TDigitCells {
    int spacing = 0; // DigitSpacing + 1
    int width = 0;
    int height = 0;
};

struct TSegmentStyle {
    int size = 0; // bar thickness
    int gapX = 0;
    int gapY = 0;
};

class TSevenSegment {
public:
    static TDigitCells CellLayout(int width, int height, int digitNum, int digitSpacing);
    static int CellX(const TDigitCells &cells, int index);
    static QPolygon SegmentPolygon(TSegment segment, int cellX, const TDigitCells &cells,
                                   const TSegmentStyle &style);
    // One bit per segment, bit n for TSegment n; nothing for blanks and signs without a glyph.
    static quint8 SegmentMask(QChar character);
    static bool Lit(quint8 mask, TSegment segment);
    // Right-aligned in digitNum cells: blanks on the left, or the last digitNum characters.
    static QString CellText(const QString &value, int digitNum);
    // Rounding with halves to even, for the corner offsets of the bars.
    static int RoundHalfEven(int numerator, int denominator);
};
