/*
 * Tests TProgressGauge: its static helpers for bar width, percent and caption text, its refusal of
 * out-of-range properties through the dialog seam, when it repaints, and how the caption is drawn
 * across the bar's edge. The helpers are checked directly with worked numbers; refusals go to
 * TScriptedDialogs, which records the one error dialog each refused value raises; paints are
 * counted with TPaintCounter only after the first exposure has settled.
 */
#include "paintcounter.h"
#include "progressgauge.h"
#include "scripteddialogs.h"

#include <QImage>
#include <QTest>

namespace {
// Which setter a refusals row exercises; declared a metatype below so it can be a test data
// column.
enum class Property { Progress, MinValue, MaxValue };
} // namespace

Q_DECLARE_METATYPE(Property)

class TestProgressGauge : public QObject {
    Q_OBJECT
private slots:
    void barWidth_data();
    void barWidth();
    void percent_data();
    void percent();
    void text_data();
    void text();
    void refusals_data();
    void refusals();
    void progressRepaintsAtOnceAndOnlyOnChange();
    void unchangedCaptionSchedulesNoPaint();
    void textSplitsAtTheBarEdge();
};

void TestProgressGauge::barWidth_data()
{
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("width");
    // BarWidth scales the inner width by (progress − min) / (max − min) and truncates: 359 × 1 / 3
    // is 119.67, kept as 119.
    QTest::newRow("empty") << 298 << 0 << 0 << 100 << 0;
    QTest::newRow("full") << 298 << 100 << 0 << 100 << 298;
    QTest::newRow("half") << 298 << 50 << 0 << 100 << 149;
    QTest::newRow("truncated") << 359 << 1 << 0 << 3 << 119;
    // Progress counts from min: 100 × (75 − 50) / (100 − 50) gives 50.
    QTest::newRow("range from 50") << 100 << 75 << 50 << 100 << 50;
    QTest::newRow("range from 50 full") << 100 << 100 << 50 << 100 << 100;
    // 359 × 2,000,000,000 does not fit in an int, so the expected 334 (from 334.37) holds only if
    // the product is formed in wider arithmetic.
    QTest::newRow("no overflow near int max") << 359 << 2000000000 << 0 << 2147483647 << 334;
}

void TestProgressGauge::barWidth()
{
    QFETCH(int, inner);
    QFETCH(int, progress);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, width);
    QCOMPARE(TProgressGauge::BarWidth(inner, progress, minValue, maxValue), width);
}

void TestProgressGauge::percent_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("percent");
    // Percent is 100 × (progress − min) / (max − min), truncated: 100 × 2 / 3 gives 66, not 67.
    QTest::newRow("truncated, not rounded") << 2 << 0 << 3 << 66;
    QTest::newRow("45") << 45 << 0 << 100 << 45;
    QTest::newRow("full") << 100 << 0 << 100 << 100;
    QTest::newRow("range from 50") << 75 << 50 << 100 << 50;
    // 100 × 2,000,000,000 is beyond int range as well; 93 comes from 93.13.
    QTest::newRow("no overflow near int max") << 2000000000 << 0 << 2147483647 << 93;
}

void TestProgressGauge::percent()
{
    QFETCH(int, progress);
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, percent);
    QCOMPARE(TProgressGauge::Percent(progress, minValue, maxValue), percent);
}

void TestProgressGauge::text_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("showPercent");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    // Caption and percent are joined by one space and the percent gets a "%" sign; an empty
    // caption leaves no leading space, and with the percent off the caption comes back as written.
    QTest::newRow("caption and percent")
        << "Upgrade progress" << true << 45 << "Upgrade progress 45%";
    QTest::newRow("percent alone") << "" << true << 50 << "50%";
    QTest::newRow("caption alone") << "Searching TCP control device ... |" << false << 0
                                   << "Searching TCP control device ... |";
}

void TestProgressGauge::text()
{
    QFETCH(QString, caption);
    QFETCH(bool, showPercent);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(TProgressGauge::Text(caption, showPercent, percent), text);
}

void TestProgressGauge::refusals_data()
{
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<Property>("property");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message"); // empty: accepted

    // Negative progress is refused with this text even though 0 itself is accepted; the min and
    // max bounds are inclusive, so 0 and 100 both pass for a range of 0 to 100.
    QTest::newRow("progress negative")
        << 0 << 100 << Property::Progress << -1 << "Value must be greater than 0.";
    QTest::newRow("progress 0") << 0 << 100 << Property::Progress << 0 << "";
    QTest::newRow("progress below min")
        << 10 << 100 << Property::Progress << 5 << "Value is less than MinValue.";
    QTest::newRow("progress above max")
        << 0 << 100 << Property::Progress << 101 << "Value is greater than MaxValue.";
    QTest::newRow("progress max") << 0 << 100 << Property::Progress << 100 << "";
    // MinValue must stay strictly below MaxValue and MaxValue strictly above MinValue, so equal
    // values are refused from either side.
    QTest::newRow("min negative") << 0 << 100 << Property::MinValue << -1
                                  << "Value must be greater than 0.";
    QTest::newRow("min equal to max")
        << 0 << 100 << Property::MinValue << 100 << "Value is greater than or equal to MaxValue.";
    QTest::newRow("min just below max") << 0 << 100 << Property::MinValue << 99 << "";
    QTest::newRow("max negative") << 0 << 100 << Property::MaxValue << -1
                                  << "Value must be greater than 0.";
    QTest::newRow("max 0 with min 0")
        << 0 << 100 << Property::MaxValue << 0 << "Value is less than or equal to MinValue.";
    QTest::newRow("max equal to min")
        << 10 << 100 << Property::MaxValue << 10 << "Value is less than or equal to MinValue.";
    QTest::newRow("max just above min") << 10 << 100 << Property::MaxValue << 11 << "";
}

void TestProgressGauge::refusals()
{
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(Property, property);
    QFETCH(int, value);
    QFETCH(QString, message);

    TScriptedDialogs dialogs;
    TProgressGauge gauge;
    gauge.setDialogs(&dialogs);
    // Max is set before min so the row's min is judged against the row's max; both setups must
    // pass without any dialog.
    QVERIFY(gauge.setMaxValue(maxValue));
    QVERIFY(gauge.setMinValue(minValue));
    QVERIFY(dialogs.shown().empty());

    // Reads back whichever property the row targets; the final return only keeps every path
    // returning a value.
    const auto read = [&] {
        switch (property) {
        case Property::Progress:
            return gauge.Progress();
        case Property::MinValue:
            return gauge.MinValue();
        case Property::MaxValue:
            return gauge.MaxValue();
        }
        return -1;
    };
    // The value before the attempt is kept to prove that a refused setter leaves the property as
    // it was.
    const int before = read();
    bool accepted = false;
    switch (property) {
    case Property::Progress:
        accepted = gauge.setProgress(value);
        break;
    case Property::MinValue:
        accepted = gauge.setMinValue(value);
        break;
    case Property::MaxValue:
        accepted = gauge.setMaxValue(value);
        break;
    }

    // A setter reports true exactly when the row expects no message.
    QCOMPARE(accepted, message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(read(), value);
    } else {
        // A refusal shows exactly one dialog, of kind Error, titled "Error", with the row's text.
        QCOMPARE(dialogs.shown().size(), std::size_t(1));
        QCOMPARE(dialogs.shown().front().kind, TScriptedDialogs::TKind::Error);
        QCOMPARE(dialogs.shown().front().text, message);
        QCOMPARE(dialogs.shown().front().title, QStringLiteral("Error"));
        QCOMPARE(read(), before);
    }
}

void TestProgressGauge::progressRepaintsAtOnceAndOnlyOnChange()
{
    TProgressGauge gauge;
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    QCoreApplication::processEvents();
    TPaintCounter paints(&gauge);

    // No event loop turn in between: the paint must happen inside the setter.
    QVERIFY(gauge.setProgress(50));
    QCOMPARE(paints.count, 1);
    // Setting the same progress again must not paint, even once queued events have run.
    QVERIFY(gauge.setProgress(50));
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 1);
}

// A caption change, unlike a progress change, may paint later: the same caption must schedule
// nothing, while a new one's paint is awaited.
void TestProgressGauge::unchangedCaptionSchedulesNoPaint()
{
    TProgressGauge gauge;
    gauge.setCaption("Upgrade progress");
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    QCoreApplication::processEvents();
    TPaintCounter paints(&gauge);

    gauge.setCaption("Upgrade progress");
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    gauge.setCaption("Other");
    QTRY_COMPARE(paints.count, 1);
}

void TestProgressGauge::textSplitsAtTheBarEdge()
{
    // Four distinct pure colours, so every pixel can be told as bar, background, text or border.
    const QColor front(0, 0, 255);
    const QColor back(255, 255, 255);
    const QColor fontColor(255, 0, 0);
    const QColor border(0, 0, 0);

    TProgressGauge gauge;
    gauge.resize(300, 40);
    QFont font = gauge.font();
    font.setPixelSize(20);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias); // glyph pixels in exact colours
    gauge.setFont(font);
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::WindowText, fontColor);
    gauge.setPalette(palette);
    gauge.setFrontColor(front);
    gauge.setBackColor(back);
    gauge.setBorderColor(border);
    // A row of wide letters makes the caption run across the bar's end at 50 percent.
    gauge.setCaption("MMMMMMMMMMMM");
    QVERIFY(gauge.setProgress(50));

    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner = TProgressGauge::InnerRect(gauge.rect());
    // The bar's end is computed with the same helper the gauge paints with, so the split column is
    // the painted one.
    const int barEnd = inner.left() + TProgressGauge::BarWidth(inner.width(), 50, 0, 100);

    // The outer pixel is border, the inner top-left lies on the bar and the inner top-right on the
    // empty background.
    QCOMPARE(image.pixelColor(0, 0), border);
    QCOMPARE(image.pixelColor(inner.left(), inner.top()), front);
    QCOMPARE(image.pixelColor(inner.right(), inner.top()), back);

    // Counts pixels of one colour over the columns from fromX up to but not including toX, across
    // every inner row.
    auto count = [&](int fromX, int toX, const QColor &color) {
        int n = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = fromX; x < toX; ++x)
                n += image.pixelColor(x, y) == color ? 1 : 0;
        }
        return n;
    };
    // Over the bar the text is in the background colour, never in the font colour...
    QVERIFY(count(inner.left(), barEnd, back) > 0);
    QCOMPARE(count(inner.left(), barEnd, fontColor), 0);
    // ...and over the empty part in the font colour, with no bar showing through.
    QVERIFY(count(barEnd, inner.right() + 1, fontColor) > 0);
    QCOMPARE(count(barEnd, inner.right() + 1, front), 0);
}

QTEST_MAIN(TestProgressGauge)
#include "tst_progressgauge.moc"
