// One command link seen as a byte stream (a TCP connection or the pty): cuts the stream into
// frames, block packets and management frames, hands them to the command handler, and writes
// the answers with their delays, splits and wire pacing. The transport only moves bytes.
#pragma once

#include "commandhandler.h"
#include "precisewake.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <map>

namespace mxsim {

class SimCore;

class StreamSession : public QObject {
    Q_OBJECT
public:
    StreamSession(SimCore &core, const QString &endpoint, QObject *parent = nullptr);

    std::function<void(const QByteArray &)> write; // put bytes on the transport
    std::function<void()> close;                   // close the transport; empty: cannot

    // Bytes as they came from the transport, received `ageNs` before this call.
    void feed(const QByteArray &bytes, qint64 ageNs = 0);

private:
    struct Chunk {
        QByteArray bytes;
        bool close = false;
    };
    struct Segment {
        QByteArray bytes;
        qint64 firstDoneNs = 0;
    };

    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    void readLineConfig(); // on entry from the transport or the wake-up: the pacing in force now
    // One byte's line time; a line whose pacing went off mid-item drains at once.
    qint64 stepNs() const { return qMax<qint64>(m_byteNs, 1); }
    void tick();
    void advance();
    void releaseInput(qint64 now);
    int bytesWanted() const;
    qint64 inputWakeNs() const;
    void parse();
    void schedule(const QList<Outgoing> &answers);
    void pumpOutput(qint64 now);
    qint64 outputWakeNs(qint64 now) const;
    void rearm();

    SimCore &m_core;
    QString m_endpoint;
    CommandHandler m_handler;
    QElapsedTimer m_clock;
    PreciseWake m_wake;
    qint64 m_byteNs = 0;           // 0 without pacing
    qint64 m_partialTimeoutNs = 0; // 0: an incomplete item is kept for ever

    QByteArray m_in;
    qint64 m_lastInNs = 0; // when the newest byte of m_in came in
    std::deque<Segment> m_inLine;
    qint64 m_inLineFreeNs = 0;

    std::multimap<qint64, Chunk> m_scheduled;
    QByteArray m_outLine;
    qint64 m_outNextDoneNs = 0;
    qint64 m_outLineFreeNs = 0;
};

} // namespace mxsim
