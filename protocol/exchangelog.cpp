/*
 * Builds log lines from link exchanges and link lines and keeps them in one deque that is bounded
 * two ways: Add drops the oldest whole exchange before a new sent line would go beyond kCapacity
 * exchanges, and Push drops single lines beyond kLineLimit. Push also gives each line its serial
 * and keeps FExchanges equal to the number of kept lines that open an exchange.
 */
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
    const bool opens = exchange.direction == TLinkExchange::TDirection::Sent;
    // Only a sent line starts a new exchange, so only it can push the count over; a reply or
    // time-out joins the exchange already counted.
    if (opens && FExchanges >= kCapacity)
        DropOldestExchange();
    return Push({when, ExchangeText::Direction(exchange.direction),
                 ExchangeText::Hex(exchange.bytes), ExchangeText::Meaning(exchange),
                 ExchangeText::IsFailure(exchange), opens});
}

const TLogEntry &TExchangeLog::AddLinkLine(const QString &meaning, bool failure, qint64 when)
{
    return Push({when, ExchangeText::LinkDirection(), QString(), meaning, failure, false});
}

const TLogEntry &TExchangeLog::Push(TLogEntry entry)
{
    // This limit catches link lines piling up with nothing sent; when a dropped line opened an
    // exchange, the count is lowered so it still matches the deque.
    while (int(FEntries.size()) >= kLineLimit) {
        FExchanges -= FEntries.front().opensExchange ? 1 : 0;
        FEntries.pop_front();
    }
    entry.serial = FNextSerial++;
    FExchanges += entry.opensExchange ? 1 : 0;
    FEntries.push_back(std::move(entry));
    return FEntries.back();
}

void TExchangeLog::DropOldestExchange()
{
    // Everything up to the second exchange's first line: the oldest exchange with its reply, and
    // any link lines before it.
    bool droppedOne = false;
    while (!FEntries.empty() && !(droppedOne && FEntries.front().opensExchange)) {
        if (FEntries.front().opensExchange) {
            droppedOne = true;
            --FExchanges;
        }
        FEntries.pop_front();
    }
}

void TExchangeLog::Clear()
{
    FEntries.clear();
    FExchanges = 0;
}

bool TExchangeLog::Matches(const TLogEntry &entry, const QString &filter)
{
    // The rebuilt line and the filter both pass through SearchForm, so case and port spelling
    // match either way; the line includes its time and hex, so a filter can hit those too.
    return filter.isEmpty() ||
           ExchangeText::SearchForm(entry.Line()).contains(ExchangeText::SearchForm(filter));
}

QStringList TExchangeLog::Lines(const QString &filter) const
{
    QStringList lines;
    for (const TLogEntry &entry : FEntries)
        if (Matches(entry, filter))
            lines << entry.Line();
    return lines;
}
