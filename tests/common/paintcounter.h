// Counts the paints a widget receives, to tell a repaint that was needed from one that was not.
#pragma once

#include <QEvent>
#include <QWidget>

class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
