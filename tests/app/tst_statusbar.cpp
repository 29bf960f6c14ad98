// The status bar's panels: which writes repaint, how the activity panel blinks and where it stops.
#include "apptexts.h"
#include "paintcounter.h"
#include "statusbar.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Rows of the image that hold ink: pixels clearly darker than the background.
QPair<int, int> InkRows(const QImage &image)
{
    constexpr int kInk = 128;
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < kInk) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return {top, bottom};
}

QColor middleColour(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() - 4);
}
} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sameTextRepaintsOnlyTheActivityPanel();
    void blinkEndsInAlertColours();
    void nextWriteRestoresNormalColours();
    void blinkAfterClosingChangesNothing();
    void panelTextIsWhole();

private:
    TSharedFlags FFlags;
    TStatusBar *FBar = nullptr;
};

void TestStatusBar::init()
{
    FFlags = TSharedFlags{};
    FBar = new TStatusBar(FFlags);
    FBar->setBlinkStep(1ms);
    FBar->resize(1025, 22);
    FBar->show();
    QVERIFY(QTest::qWaitForWindowExposed(FBar));
}

void TestStatusBar::cleanup()
{
    delete FBar;
    FBar = nullptr;
}

void TestStatusBar::sameTextRepaintsOnlyTheActivityPanel()
{
    FBar->SetStatusText(spNotice, QStringLiteral("In processing, command ignored"));
    FBar->SetStatusText(spActivity, QStringLiteral("Setting..."));
    QCoreApplication::processEvents();

    TPaintCounter notice(FBar->TextPanel(spNotice)), activity(FBar->ActivityPanel());

    FBar->SetStatusText(spNotice, QStringLiteral("In processing, command ignored"));
    FBar->SetStatusText(spActivity, QStringLiteral("Setting..."));
    // The activity panel is painted before the write returns, without any event processing.
    QCOMPARE(activity.count, 1);
    QCoreApplication::processEvents();
    QCOMPARE(notice.count, 0);

    FBar->SetStatusText(spNotice, QString());
    QTRY_VERIFY(notice.count > 0);
    QCOMPARE(FBar->PanelText(spNotice), QString());
}

void TestStatusBar::blinkEndsInAlertColours()
{
    TPaintCounter activity(FBar->ActivityPanel());
    FBar->SetStatusText(spActivity, QStringLiteral("Time out!"), true);
    QCOMPARE(FBar->PanelText(spActivity), QStringLiteral("Time out!"));
    // The text once, then once per inversion.
    QCOMPARE(activity.count, 6);
    QVERIFY(FFlags.BlinkPhase);
    QCOMPARE(middleColour(FBar->ActivityPanel()), QColor(Qt::red));
    QCOMPARE(FBar->ActivityPanel()->Foreground(), QColor(Qt::white));
}

void TestStatusBar::nextWriteRestoresNormalColours()
{
    FBar->SetStatusText(spActivity, QStringLiteral("Data invalid!"), true);
    QVERIFY(FFlags.BlinkPhase);
    FBar->SetStatusText(spActivity, QString());
    QVERIFY(!FFlags.BlinkPhase);
    QCOMPARE(middleColour(FBar->ActivityPanel()), FBar->palette().color(QPalette::Button));
    QCOMPARE(FBar->ActivityPanel()->Foreground(), QColor(Qt::black));
}

void TestStatusBar::blinkAfterClosingChangesNothing()
{
    FBar->SetStatusText(spActivity, QStringLiteral("Getting Power status ..."));
    FFlags.AppClosing = true;
    FBar->setBlinkStep(1s); // would take six seconds if it blinked
    QElapsedTimer clock;
    clock.start();
    FBar->SetStatusText(spActivity, QStringLiteral("Time out!"), true);
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(FBar->PanelText(spActivity), QStringLiteral("Getting Power status ..."));
    QVERIFY(!FFlags.BlinkPhase);
    // Without blink the text still changes.
    FBar->SetStatusText(spActivity, QStringLiteral("Done"));
    QCOMPARE(FBar->PanelText(spActivity), QStringLiteral("Done"));
}

// A line in the window's font keeps its descenders ("upgrade successfully", "Query TCP Module
// ok") and panel 1 keeps its top: the ink of each panel is as high as the same text drawn freely.
void TestStatusBar::panelTextIsWhole()
{
    QFont font(AppMeasure::FontFamily);
    font.setPixelSize(AppMeasure::FontPixels);
    FBar->setFont(font);
    const QString text = QStringLiteral("Query TCP Module ok, upgrade successfully");
    const QMargins frame(2, 1, 2, 1); // the panels' one-pixel borders, and a column beside them
    for (int panel : {spConnection, spActivity}) {
        FBar->SetStatusText(panel, text);
        QWidget *w = panel == spActivity ? static_cast<QWidget *>(FBar->ActivityPanel())
                                         : FBar->TextPanel(panel);
        QCoreApplication::processEvents();
        const QImage shown = w->grab().toImage().copy(w->rect() - frame);

        QImage free(w->width() * 2, w->height() * 3, QImage::Format_RGB32);
        free.fill(Qt::white);
        QPainter painter(&free);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(free.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.end();

        const auto [freeTop, freeBottom] = InkRows(free);
        const auto [top, bottom] = InkRows(shown);
        QVERIFY2(top >= 0, qPrintable(QStringLiteral("panel %1 shows no text").arg(panel)));
        QVERIFY2(bottom - top == freeBottom - freeTop,
                 qPrintable(QStringLiteral("panel %1: rows %2-%3 of %4, the text needs %5")
                                .arg(panel)
                                .arg(top)
                                .arg(bottom)
                                .arg(shown.height())
                                .arg(freeBottom - freeTop + 1)));
    }
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
