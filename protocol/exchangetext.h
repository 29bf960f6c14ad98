// The log's words for what the link controller sent and received: the frame in hex and what it
// means ("route input 3 to output 5", "reply: Output2 connected", "time-out, attempt 2").
#pragma once

#include "linkexchange.h"

#include <QString>

namespace ExchangeText {
// Upper-case hex bytes separated by blanks.
QString Hex(const QByteArray &bytes);
// "send", "receive", "time-out" or "fault".
QString Direction(TLinkExchange::TDirection direction);
// What the exchange means, in words.
QString Meaning(const TLinkExchange &exchange);
// Whether the log shows it as a failure.
bool IsFailure(const TLinkExchange &exchange);
} // namespace ExchangeText
