// The status bar clock's text.
#pragma once

#include <QDateTime>
#include <QString>

// Year + "-" + month + "-" + day + " " + hour + ":" + minute; all but the year two digits.
QString ClockText(const QDateTime &when);
