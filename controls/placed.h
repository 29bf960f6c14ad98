// A control of the program's fixed-size windows takes its object name (what the windows' Find
// functions and the tests look it up by) and its fixed place in one step.
#pragma once

#include <QRect>
#include <QString>

template <typename W> W *Placed(W *widget, const QString &name, const QRect &place)
{
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}
