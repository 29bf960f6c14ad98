// The activity log's memory: the newest exchanges with the link, each as time, direction, frame
// in hex and meaning in words, bounded so a day of following the matrix cannot grow it forever.
#pragma once

#include "linkexchange.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>

struct TLogEntry {
    qint64 time = 0; // milliseconds since the epoch: cheap to take, turned into text when shown
    QString direction;
    QString hex;
    QString meaning;
    bool failure = false;

    // One line of the log as shown and saved.
    QString Line() const;
};

class TExchangeLog {
public:
    // The oldest entries go beyond this many. A block packet's entry is about 1.7 KB, a frame's
    // about 150 bytes, so the log holds at most some 8.5 MB.
    static constexpr int kCapacity = 5000;

    const TLogEntry &Add(const TLinkExchange &exchange, qint64 msecsSinceEpoch);
    const std::deque<TLogEntry> &Entries() const { return FEntries; }
    // The lines holding `filter` (letter case ignored); every line when it is empty.
    QStringList Lines(const QString &filter = QString()) const;
    void Clear() { FEntries.clear(); }

    static bool Matches(const TLogEntry &entry, const QString &filter);

private:
    std::deque<TLogEntry> FEntries;
};
