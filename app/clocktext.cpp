/*
 * Formats a date and time as the clock text, zero-padding month, day, hour and minute.
 */
#include "clocktext.h"

QString ClockText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, zero)
        .arg(d.day(), 2, 10, zero)
        .arg(t.hour(), 2, 10, zero)
        .arg(t.minute(), 2, 10, zero);
}
