#include "routingbutton.h"

#include <QMouseEvent>

TRoutingButton::TRoutingButton(int group, int number, QWidget *parent)
    : QToolButton(parent), FGroup(group), FNumber(number)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
}

void TRoutingButton::mouseMoveEvent(QMouseEvent *event)
{
    QToolButton::mouseMoveEvent(event);
    // Taken here: passed on, the move would reach the box, which means "pointer elsewhere".
    event->accept();
    emit pointerMoved(this, event->globalPosition().toPoint());
}
