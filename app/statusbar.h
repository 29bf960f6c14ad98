// The window's status bar: five fixed panels; the second is drawn by the window itself so it can
// blink between the normal and the alert colours.
#pragma once

#include "sharedflags.h"
#include "statuswriter.h"

#include <QLabel>
#include <QStatusBar>
#include <array>
#include <chrono>

// The activity panel: background and text colour follow the shared blink phase.
class TActivityPanel : public QWidget {
    Q_OBJECT
public:
    TActivityPanel(const TSharedFlags &flags, QWidget *parent = nullptr);
    QString Text() const { return FText; }
    void setText(const QString &text) { FText = text; }
    // The colours of the current phase: button face with black text, or red with white text.
    QColor Background() const;
    QColor Foreground() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TSharedFlags &FFlags;
    QString FText;
};

class TStatusBar : public QStatusBar, public TStatusWriter {
    Q_OBJECT
public:
    TStatusBar(TSharedFlags &flags, QWidget *parent = nullptr);

    void SetStatusText(int panel, const QString &text, bool blink = false) override;
    QString PanelText(int panel) const;
    TActivityPanel *ActivityPanel() const { return FActivity; }
    QLabel *TextPanel(int panel) const;

    // Tests shorten the blink; the shipped step is the device's 350 ms.
    void setBlinkStep(std::chrono::milliseconds step) { FBlinkStep = step; }
    std::chrono::milliseconds BlinkStep() const { return FBlinkStep; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowActivity(const QString &text);

    TSharedFlags &FFlags;
    QWidget *FRow = nullptr; // the panels, in a row as high as the bar
    TActivityPanel *FActivity = nullptr;
    // Panels 1, 3, 4 and 5; index 1 (the activity panel) stays empty.
    std::array<QLabel *, 5> FPanels{};
    std::chrono::milliseconds FBlinkStep;
};
