#include "exchangelog.h"

#include "exchangetext.h"

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
constexpr int kDirectionWidth = 8;
} // namespace

QString TLogEntry::Line() const
{
    return QDateTime::fromMSecsSinceEpoch(time).toString(kTimeFormat) + QLatin1Char(' ') +
           direction.leftJustified(kDirectionWidth) + QLatin1Char(' ') + meaning +
           (hex.isEmpty() ? QString() : QStringLiteral("  [") + hex + QLatin1Char(']'));
}

const TLogEntry &TExchangeLog::Add(const TLinkExchange &exchange, qint64 when)
{
    if (int(FEntries.size()) >= kCapacity)
        FEntries.pop_front();
    FEntries.push_back({when, ExchangeText::Direction(exchange.direction),
                        ExchangeText::Hex(exchange.bytes), ExchangeText::Meaning(exchange),
                        ExchangeText::IsFailure(exchange)});
    return FEntries.back();
}

bool TExchangeLog::Matches(const TLogEntry &entry, const QString &filter)
{
    return filter.isEmpty() || entry.Line().contains(filter, Qt::CaseInsensitive);
}

QStringList TExchangeLog::Lines(const QString &filter) const
{
    QStringList lines;
    for (const TLogEntry &entry : FEntries)
        if (Matches(entry, filter))
            lines << entry.Line();
    return lines;
}
