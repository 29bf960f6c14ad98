// The status bar's panels: which writes repaint, how the activity panel blinks and where it stops.
#include "paintcounter.h"
#include "statusbar.h"

#include <QImage>
#include <QTest>

using namespace std::chrono_literals;

namespace {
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

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
