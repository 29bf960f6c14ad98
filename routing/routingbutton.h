// A routing speed button: an input button (group = output k, number = input m) or a previous /
// next button (no group, number 2k - 1 or 2k). It reports pointer moves over itself so the view
// can name the ports under the pointer.
#pragma once

#include <QToolButton>

class TRoutingButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kNoGroup = 0;

    TRoutingButton(int group, int number, QWidget *parent = nullptr);

    int Group() const { return FGroup; }
    int Number() const { return FNumber; }
    bool IsInputButton() const { return FGroup != kNoGroup; }
    // The output this button acts on: its group, or (t + 1) div 2 for previous and next.
    int Output() const { return IsInputButton() ? FGroup : (FNumber + 1) / 2; }
    bool IsPrevious() const { return !IsInputButton() && FNumber % 2 == 1; }

signals:
    void pointerMoved(TRoutingButton *button, const QPoint &globalPos);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int FGroup;
    int FNumber;
};
