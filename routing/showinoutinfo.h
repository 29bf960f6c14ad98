// TfrmShowInOutInfo: the borderless, always-on-top popup that lists the sixteen ports with their
// tags while the pointer rests on a routing button. A click anywhere on it closes it.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QFrame;

class TfrmShowInOutInfo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 10; // added to the text's width and height

    explicit TfrmShowInOutInfo(QWidget *parent = nullptr);

    QLabel *InfoLabel() const { return FInfo; }
    // Shows the lines in lblInfo and sizes the popup to them, measured in lblInfo's font.
    void SetLines(const QStringList &lines);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFrame *FPanel = nullptr;
    QLabel *FInfo = nullptr;
};
