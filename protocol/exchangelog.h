// The activity log's memory: the newest exchanges with the link, each as time, direction, frame
// in hex and meaning in words, and the link's own lines (up, down, not opened), bounded so a day
// of following the matrix cannot grow it forever.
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
    // A frame or block sent: the first line of an exchange, which its reply or time-out follows.
    bool opensExchange = false;
    // Counts up from 1 over the log's life, so a view can tell which of its lines went.
    qint64 serial = 0;

    // One line of the log as shown and saved.
    QString Line() const;
};

class TExchangeLog {
public:
    // The oldest exchanges go beyond this many (an exchange: one frame or block sent, with its
    // reply or time-out). A block packet's line is about 1.7 KB, a frame's about 150 bytes, so the
    // log holds at most some 17 MB.
    static constexpr int kCapacity = 5000;
    // The link's own lines belong to no exchange; should the link go up and down with nothing
    // sent, they still go beyond this many lines.
    static constexpr int kLineLimit = 3 * kCapacity;

    const TLogEntry &Add(const TLinkExchange &exchange, qint64 msecsSinceEpoch);
    // A line of the link's own (LinkUp, LinkDown, ...).
    const TLogEntry &AddLinkLine(const QString &meaning, bool failure, qint64 msecsSinceEpoch);
    const std::deque<TLogEntry> &Entries() const { return FEntries; }
    int ExchangeCount() const { return FExchanges; }
    // The serial number of the oldest line kept; lines below it are gone.
    qint64 FirstSerial() const { return FEntries.empty() ? FNextSerial : FEntries.front().serial; }
    // The lines holding `filter` (see Matches); every line when it is empty.
    QStringList Lines(const QString &filter = QString()) const;
    void Clear();

    // Letter case ignored, and every spelling of a port alike ("output 2" finds "Output2").
    static bool Matches(const TLogEntry &entry, const QString &filter);

private:
    const TLogEntry &Push(TLogEntry entry);
    void DropOldestExchange();

    std::deque<TLogEntry> FEntries;
    int FExchanges = 0;
    qint64 FNextSerial = 1;
};
