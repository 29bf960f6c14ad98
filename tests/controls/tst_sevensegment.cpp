/*
 * Checks the pure geometry and text rules of TSevenSegment without any widget: how a width is
 * split into digit cells, the exact corners of each bar on the program's display, how corner
 * offsets round, which bars each character lights, and how a value is fitted into a fixed number
 * of cells. Expected corners are worked out for the 81 by 89 form, so a change to rounding or
 * offsets shows up as a moved point.
 */
#include "sevensegment.h"

#include <QTest>

// Lets a segment be a test data column.
Q_DECLARE_METATYPE(TSegment)

namespace {

// The program's displays: 81 x 89, one digit, bars 10 thick, gaps 3, spacing 5.
constexpr int FormWidth = 81;
constexpr int FormHeight = 89;
constexpr int FormSpacing = 5;
// Fields are bar size, horizontal gap and vertical gap, the order in which the display's
// SegmentSize, GapX and GapY fill them.
const TSegmentStyle FormStyle{10, 3, 3};

} // namespace

class TestSevenSegment : public QObject {
    Q_OBJECT
private slots:
    void cellLayout_data();
    void cellLayout();
    void segmentsOfTheFormDisplay_data();
    void segmentsOfTheFormDisplay();
    void cornerOffsetsRoundHalvesToEven_data();
    void cornerOffsetsRoundHalvesToEven();
    void glyphs_data();
    void glyphs();
    void cellText_data();
    void cellText();
};

void TestSevenSegment::cellLayout_data()
{
    QTest::addColumn<int>("digitNum");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<QList<int>>("cellX");
    QTest::newRow("one digit") << 1 << 68 << QList<int>{6};
    // The cells step by their width plus the spacing, 12 + 6 = 18, so they start at 6, 24, 42 and
    // 60.
    QTest::newRow("four digits") << 4 << 12 << QList<int>{6, 24, 42, 60};
}

void TestSevenSegment::cellLayout()
{
    QFETCH(int, digitNum);
    QFETCH(int, cellWidth);
    QFETCH(QList<int>, cellX);
    const TDigitCells cells =
        TSevenSegment::CellLayout(FormWidth, FormHeight, digitNum, FormSpacing);
    // The asked spacing of 5 becomes 6 and the height of 89 becomes 88 for either digit count.
    QCOMPARE(cells.spacing, 6);
    QCOMPARE(cells.width, cellWidth);
    QCOMPARE(cells.height, 88);
    for (int i = 0; i < digitNum; ++i)
        QCOMPARE(TSevenSegment::CellX(cells, i), cellX.at(i));
}

void TestSevenSegment::segmentsOfTheFormDisplay_data()
{
    QTest::addColumn<TSegment>("segment");
    QTest::addColumn<QPolygon>("corners");
    // On the 68-wide cell at x 6 the top bar runs from 9 (6 plus gap 3) to 71; its outer corners
    // sit the half size 5 in (14 − 9) and the quarter size 2 down, and its inner edge lies 10
    // down, between x 19 and 61.
    QTest::newRow("a top") << TSegment::a
                           << QPolygon({{9, 2}, {14, 0}, {66, 0}, {71, 2}, {61, 10}, {19, 10}});
    QTest::newRow("d bottom") << TSegment::d
                              << QPolygon(
                                     {{9, 86}, {14, 88}, {66, 88}, {71, 86}, {61, 78}, {19, 78}});
    // The middle bar is centred on m = 88 / 2 − 10 / 2 = 39, with its points at 39 + 5 = 44 and
    // its edges at 39 and 49.
    QTest::newRow("g middle") << TSegment::g
                              << QPolygon(
                                     {{9, 44}, {19, 39}, {61, 39}, {71, 44}, {61, 49}, {19, 49}});
    // Side bars are 10 wide, from x 6 to 16, and fit between the vertical gaps: the upper left
    // spans y 3 to 41 and the lower left starts at 47.
    QTest::newRow("f upper left") << TSegment::f
                                  << QPolygon(
                                         {{8, 3}, {6, 8}, {6, 36}, {8, 41}, {16, 31}, {16, 13}});
    QTest::newRow("e lower left") << TSegment::e
                                  << QPolygon(
                                         {{8, 47}, {6, 52}, {6, 80}, {8, 85}, {16, 75}, {16, 57}});
    QTest::newRow("b upper right")
        << TSegment::b << QPolygon({{72, 3}, {74, 8}, {74, 36}, {72, 41}, {64, 31}, {64, 13}});
    QTest::newRow("c lower right")
        << TSegment::c << QPolygon({{72, 47}, {74, 52}, {74, 80}, {72, 85}, {64, 75}, {64, 57}});
}

void TestSevenSegment::segmentsOfTheFormDisplay()
{
    QFETCH(TSegment, segment);
    QFETCH(QPolygon, corners);
    const TDigitCells cells = TSevenSegment::CellLayout(FormWidth, FormHeight, 1, FormSpacing);
    QCOMPARE(
        TSevenSegment::SegmentPolygon(segment, TSevenSegment::CellX(cells, 0), cells, FormStyle),
        corners);
}

void TestSevenSegment::cornerOffsetsRoundHalvesToEven_data()
{
    // Quarter and half of the size are rounded to nearest with halves to even: 0.5 → 0, 1.5 → 2,
    // 2.5 → 2, 3.5 → 4.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("quarter");
    QTest::addColumn<int>("halfRounded");
    QTest::newRow("2: 0.5 and 1") << 2 << 0 << 1;
    QTest::newRow("5: 1.25 and 2.5") << 5 << 1 << 2;
    QTest::newRow("6: 1.5 and 3") << 6 << 2 << 3;
    QTest::newRow("7: 1.75 and 3.5") << 7 << 2 << 4;
    QTest::newRow("10: 2.5 and 5") << 10 << 2 << 5;
    QTest::newRow("14: 3.5 and 7") << 14 << 4 << 7;
}

void TestSevenSegment::cornerOffsetsRoundHalvesToEven()
{
    QFETCH(int, size);
    QFETCH(int, quarter);
    QFETCH(int, halfRounded);
    // The same spacing 6, width 68 and height 88 the form layout yields; x0 is where a bar starts
    // after the horizontal gap.
    const TDigitCells cells{6, 68, 88};
    const TSegmentStyle style{size, 3, 3};
    constexpr int x = 6;
    constexpr int x0 = x + 3;
    // The top bar's first corner sits q below the top; the middle bar's first corner h below m.
    const QPolygon top = TSevenSegment::SegmentPolygon(TSegment::a, x, cells, style);
    QCOMPARE(top.at(0), QPoint(x0, quarter));
    const QPolygon middle = TSevenSegment::SegmentPolygon(TSegment::g, x, cells, style);
    // With size 7, m = 44 − 3 = 41 and the middle bar's first corner lies at 41 + 4 = 45.
    const int m = 88 / 2 - size / 2;
    QCOMPARE(middle.at(0), QPoint(x0, m + halfRounded));
}

void TestSevenSegment::glyphs_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<QString>("segments");
    QTest::newRow("8") << QChar(u'8') << "abcdefg";
    QTest::newRow("1") << QChar(u'1') << "bc";
    QTest::newRow("2") << QChar(u'2') << "abdeg";
    QTest::newRow("7") << QChar(u'7') << "abc";
    // The 6 and the 9 light the extra top or bottom bar as a tail.
    QTest::newRow("6 with tail") << QChar(u'6') << "acdefg";
    QTest::newRow("9 with tail") << QChar(u'9') << "abcdfg";
    QTest::newRow("0") << QChar(u'0') << "abcdef";
    QTest::newRow("minus") << QChar(u'-') << "g";
    QTest::newRow("blank") << QChar(u' ') << "";
    // A colon lights no bar, just like a blank.
    QTest::newRow("colon") << QChar(u':') << "";
}

void TestSevenSegment::glyphs()
{
    QFETCH(QChar, character);
    QFETCH(QString, segments);
    // Lit is asked for each segment index in turn, and the lit ones are spelt as letters from 'a'
    // in index order.
    const quint8 mask = TSevenSegment::SegmentMask(character);
    QString lit;
    for (int n = 0; n < SegmentCount; ++n) {
        if (TSevenSegment::Lit(mask, TSegment(n)))
            lit += QChar(u'a' + n);
    }
    QCOMPARE(lit, segments);
}

void TestSevenSegment::cellText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("digitNum");
    QTest::addColumn<QString>("cells");
    // Values are right-aligned into the cells and padded on the left with blanks; an empty value
    // still fills its one cell with a blank, and a value that is too long loses its left end.
    QTest::newRow("padded on the left") << "12" << 4 << "  12";
    QTest::newRow("one cell") << "8" << 1 << "8";
    QTest::newRow("empty stays dark") << "" << 1 << " ";
    QTest::newRow("too long keeps the right end") << "12345" << 4 << "2345";
}

void TestSevenSegment::cellText()
{
    QFETCH(QString, value);
    QFETCH(int, digitNum);
    QFETCH(QString, cells);
    QCOMPARE(TSevenSegment::CellText(value, digitNum), cells);
}

// No widget is created, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestSevenSegment)
#include "tst_sevensegment.moc"
