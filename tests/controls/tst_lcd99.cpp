/*
 * Checks the routing display TLCD99: how a written value is stored, that writing the value it
 * already shows schedules no paint, and that a grab shows each bar in the on or off colour with a
 * black face around it. Bar positions come from TSevenSegment's own geometry fed with the
 * display's settings, so the pixel checks follow the layout rather than fixed coordinates.
 */
#include "lcd99.h"
#include "paintcounter.h"
#include "sevensegment.h"

#include <QImage>
#include <QTest>

namespace {
// One routing display as the main window sets it up.
void SetUpAsOutputDisplay(TLCD99 &display)
{
    // These are the same 81 by 89, one digit, 10-thick, gap-3 figures the seven-segment tests use
    // for the form display.
    display.resize(81, 89);
    display.setDigitNum(1);
    display.setSegmentSize(10);
    display.setGapX(3);
    display.setGapY(3);
    display.setColor(Qt::black);
    display.setOnColor(Qt::red);
}

QPoint Centre(TSegment segment, const TLCD99 &display)
{
    // Rebuilds the cells the display paints with from its size, digit count and spacing, then
    // takes the centre of the bar's bounding box in the first cell.
    const TDigitCells cells = TSevenSegment::CellLayout(display.width(), display.height(),
                                                        display.DigitNum(), display.DigitSpacing());
    const TSegmentStyle style{display.SegmentSize(), display.GapX(), display.GapY()};
    return TSevenSegment::SegmentPolygon(segment, TSevenSegment::CellX(cells, 0), cells, style)
        .boundingRect()
        .center();
}

} // namespace

class TestLCD99 : public QObject {
    Q_OBJECT
private slots:
    void valueRules_data();
    void valueRules();
    void sameValuePaintsOnce();
    void litAndUnlitSegments_data();
    void litAndUnlitSegments();
};

void TestLCD99::valueRules_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("digit") << "3"
                           << "3";
    QTest::newRow("lower case accepted upper-cased") << "ab"
                                                     << "AB";
    // A hash anywhere in the value blanks the whole display, so "1#" keeps nothing.
    QTest::newRow("hash blanks the display") << "1#"
                                             << "";
    QTest::newRow("letter beyond A-Z") << QString::fromUtf8("\xC3\x9F") << "";
    QTest::newRow("trailing dot dropped") << "12."
                                          << "12";
    QTest::newRow("inner dot kept") << "1.2"
                                    << "1.2";
    QTest::newRow("blank, minus and colon") << " -1:2"
                                            << " -1:2";
}

void TestLCD99::valueRules()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    TLCD99 display;
    // Starting from "8" means a row whose stored value is empty proves the written value cleared
    // the display rather than never reaching it.
    display.setValue("8");
    display.setValue(written);
    QCOMPARE(display.Value(), stored);
}

void TestLCD99::sameValuePaintsOnce()
{
    TLCD99 display;
    SetUpAsOutputDisplay(display);
    display.setValue("8");
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    QCoreApplication::processEvents();
    // The counter is installed only after the first exposure's paints have been drained, so it
    // sees only paints the setters cause.
    TPaintCounter paints(&display);

    display.setValue("5");
    // The repaint for a changed value is scheduled, so the count is awaited rather than read at
    // once.
    QTRY_COMPARE(paints.count, 1);
    display.setValue("5");
    // Letting queued events run first means an unneeded repaint would already have been counted
    // here.
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 1);
}

void TestLCD99::litAndUnlitSegments_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("topLit");
    QTest::addColumn<bool>("upperRightLit");
    // These rows agree with the glyph table: "1" lights b but not a, "5" lights a but not b, and
    // blank lights neither.
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("8") << "8" << true << true;
    QTest::newRow("5") << "5" << true << false;
    QTest::newRow("blank") << "" << false << false;
}

void TestLCD99::litAndUnlitSegments()
{
    QFETCH(QString, value);
    QFETCH(bool, topLit);
    QFETCH(bool, upperRightLit);
    const QColor off(60, 60, 60); // visible, so an unlit bar can be told from the face
    TLCD99 display;
    SetUpAsOutputDisplay(display);
    display.setOffColor(off);
    display.setValue(value);

    // Grabbing renders the widget without showing it; converting to RGB32 gives exact colours to
    // compare.
    const QImage image = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.pixelColor(Centre(TSegment::a, display)), topLit ? QColor(Qt::red) : off);
    QCOMPARE(image.pixelColor(Centre(TSegment::b, display)), upperRightLit ? QColor(Qt::red) : off);
    // Both points are expected to be face, away from every bar, so the face colour is checked
    // apart from the off colour.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));
    QCOMPARE(image.pixelColor(40, 25), QColor(Qt::black));
}

QTEST_MAIN(TestLCD99)
#include "tst_lcd99.moc"
