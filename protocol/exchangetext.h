// The log's words for what the link controller sent and received: the frame in hex and what it
// means ("Route input 3 → output 5", "Reply: output 2 connected", "Read route of output 4: no
// answer, attempt 2 of 5"), and for the link coming up and going down. Ports are always spelt
// "input 3" and "output 5" here; the specified status texts elsewhere keep their own spelling,
// which the log filter matches as well (SearchForm).
#pragma once

#include "commands.h"
#include "linkexchange.h"

#include <QString>

namespace ExchangeText {
// Upper-case hex bytes separated by blanks.
QString Hex(const QByteArray &bytes);
// "send", "receive", "time-out" or "fault".
QString Direction(TLinkExchange::TDirection direction);
// The direction column of the link's own lines.
inline QString LinkDirection()
{
    return QStringLiteral("link");
}
// What the exchange means, in words.
QString Meaning(const TLinkExchange &exchange);
// Whether the log shows it as a failure.
bool IsFailure(const TLinkExchange &exchange);

// The link's own lines: "Link up: TCP connection to 127.0.0.1:8000", "Link down: serial line
// /dev/ttyUSB0 (the device was removed)", "Link not opened: cannot connect to ...".
QString LinkUp(TControlMode mode, const QString &address);
QString LinkDown(TControlMode mode, const QString &address, const QString &reason);
QString LinkNotOpened(const QString &error);

// The form in which the filter and the lines are compared: letter case ignored, and a port word
// followed by its number in one spelling, so "output 2" finds "Output2" and the other way round.
QString SearchForm(const QString &text);
} // namespace ExchangeText
