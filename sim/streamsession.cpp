#include "streamsession.h"

#include "simcore.h"
#include "simframes.h"

namespace mxsim {

namespace {
// A paced answer reaches the host in pieces of at most this much line time, as a serial
// driver hands over what has arrived; the last byte always comes at its own time.
constexpr qint64 kOutputGranuleNs = 1000000;
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kNsPerSecond = 1000000000;
constexpr int kBitsPerByte = 10; // start, 8 data, stop
} // namespace

StreamSession::StreamSession(SimCore &core, const QString &endpoint, QObject *parent)
    : QObject(parent), m_core(core), m_endpoint(endpoint), m_handler(core)
{
    m_clock.start();
    connect(&m_wake, &PreciseWake::timeout, this, &StreamSession::tick);
}

void StreamSession::readLineConfig()
{
    QMutexLocker lock(&m_core.mutex());
    const SimConfig &config = m_core.configLocked();
    m_byteNs = config.baud > 0 ? kBitsPerByte * kNsPerSecond / config.baud : 0;
    m_partialTimeoutNs = qint64(config.partialTimeoutMs) * kNsPerMs;
}

void StreamSession::feed(const QByteArray &bytes, qint64 ageNs)
{
    if (bytes.isEmpty())
        return;
    readLineConfig();
    const qint64 arrived = nowNs() - ageNs;
    if (m_byteNs == 0 && m_inLine.empty()) {
        m_lastInNs = arrived;
        m_in.append(bytes);
        parse();
        rearm();
        return;
    }
    // Wire pacing: the device has the i-th byte only when it has crossed the line, which began
    // to carry it when it arrived, however late this process woke up to read it.
    const qint64 start = qMax(m_inLineFreeNs, arrived);
    m_inLine.push_back(Segment{bytes, start + stepNs()});
    m_inLineFreeNs = start + stepNs() * bytes.size();
    advance();
}

void StreamSession::releaseInput(qint64 now)
{
    const qint64 bt = stepNs();
    bool got = false;
    while (!m_inLine.empty()) {
        Segment &s = m_inLine.front();
        if (now < s.firstDoneNs)
            break;
        const qint64 k = qMin<qint64>(s.bytes.size(), (now - s.firstDoneNs) / bt + 1);
        m_lastInNs = s.firstDoneNs + (k - 1) * bt;
        m_in.append(s.bytes.left(int(k)));
        s.bytes.remove(0, int(k));
        s.firstDoneNs += k * bt;
        got = true;
        if (!s.bytes.isEmpty())
            break;
        m_inLine.pop_front();
    }
    if (got)
        parse();
}

// How many more bytes the next item needs at least; none can be answered before they are in.
int StreamSession::bytesWanted() const
{
    if (m_in.isEmpty())
        return qMin(kFrameLen, kMgmtLen);
    const int size = int(m_in.size());
    if (uint8_t(m_in[0]) != kHead1) {
        // Until its whole header is in, a management item may still turn out to be noise, and a
        // frame could start at its second byte.
        const int wanted = kMgmtLen - size;
        return size < int(kMgmtHeader.size()) ? qMax(1, qMin(wanted, kFrameLen - size + 1))
                                              : wanted;
    }
    if (size < kFrameLen)
        return kFrameLen - size;
    return qMax(1, m_handler.itemLength(m_in.left(kFrameLen)) - size);
}

// When the bytes wanted have crossed the line, or, when the line holds fewer, when it is empty.
qint64 StreamSession::inputWakeNs() const
{
    const qint64 bt = stepNs();
    qint64 wanted = bytesWanted();
    qint64 lastDone = 0;
    for (const Segment &s : m_inLine) {
        if (s.bytes.size() >= wanted)
            return s.firstDoneNs + (wanted - 1) * bt;
        wanted -= s.bytes.size();
        lastDone = s.firstDoneNs + (s.bytes.size() - 1) * bt;
    }
    return lastDone;
}

void StreamSession::parse()
{
    for (;;) {
        // Resynchronise: an item starts with A5 5B or with the 16-byte management header.
        int skip = 0;
        while (skip < m_in.size()) {
            const uint8_t c = uint8_t(m_in[skip]);
            if (c == kHead1 && (skip + 1 >= m_in.size() || uint8_t(m_in[skip + 1]) == kHead2))
                break;
            if (c == kMgmtHeader[0] && isMgmtHeaderPrefix(QByteArrayView(m_in).sliced(skip)))
                break;
            ++skip;
        }
        if (skip > 0) {
            m_core.record(RxRecord::Kind::Junk, m_in.left(skip), m_endpoint);
            m_in.remove(0, skip);
        }
        if (m_in.isEmpty())
            return;

        QList<Outgoing> answers;
        if (uint8_t(m_in[0]) == kHead1) {
            if (m_in.size() < kFrameLen)
                return;
            const int len = m_handler.itemLength(m_in.left(kFrameLen));
            if (m_in.size() < len)
                return;
            const QByteArray item = m_in.left(len);
            m_in.remove(0, len);
            if (len == kFrameLen) {
                m_core.record(RxRecord::Kind::Frame, item, m_endpoint);
                answers = m_handler.handleFrame(item);
            } else {
                m_core.record(RxRecord::Kind::Block, item, m_endpoint);
                answers = m_handler.handleBlock(item);
            }
        } else {
            if (m_in.size() < kMgmtLen)
                return;
            const QByteArray item = m_in.left(kMgmtLen);
            m_in.remove(0, kMgmtLen);
            m_core.record(RxRecord::Kind::Mgmt, item, m_endpoint);
            answers = m_handler.handleMgmt(item);
        }
        schedule(answers);
    }
}

void StreamSession::schedule(const QList<Outgoing> &answers)
{
    // On a paced line the device answers when the item's last byte has crossed it, not when this
    // process woke up to see that: a late wake-up must not push the answer later on the line.
    const qint64 base = m_byteNs > 0 ? m_lastInNs : nowNs();
    for (const Outgoing &o : answers) {
        const qint64 at = base + qint64(o.delayMs) * kNsPerMs;
        if (o.close) {
            m_scheduled.emplace(at, Chunk{{}, true});
            continue;
        }
        const int parts = qMax(1, qMin<int>(o.splitParts, qMax<int>(1, int(o.bytes.size()))));
        const int piece = int((o.bytes.size() + parts - 1) / parts);
        for (int i = 0; i < parts; ++i) {
            const QByteArray b = o.bytes.mid(i * piece, piece);
            if (!b.isEmpty())
                m_scheduled.emplace(at + qint64(i) * o.splitGapMs * kNsPerMs, Chunk{b, false});
        }
    }
    pumpOutput(nowNs());
    rearm();
}

void StreamSession::pumpOutput(qint64 now)
{
    const qint64 bt = m_byteNs;
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= now) {
        const qint64 due = m_scheduled.begin()->first;
        Chunk c = m_scheduled.begin()->second;
        m_scheduled.erase(m_scheduled.begin());
        if (c.close) {
            if (!m_outLine.isEmpty() && write)
                write(m_outLine);
            m_outLine.clear();
            m_scheduled.clear();
            if (close)
                close();
            return;
        }
        if (bt == 0) {
            if (write)
                write(c.bytes);
            continue;
        }
        if (m_outLine.isEmpty())
            m_outNextDoneNs = qMax(m_outLineFreeNs, due) + bt;
        m_outLine.append(c.bytes);
    }
    if (m_outLine.isEmpty())
        return;
    int k = 0;
    while (k < m_outLine.size() && m_outNextDoneNs <= now) {
        ++k;
        m_outLineFreeNs = m_outNextDoneNs;
        m_outNextDoneNs += stepNs();
    }
    if (k > 0) {
        const QByteArray out = m_outLine.left(k);
        m_outLine.remove(0, k);
        if (write)
            write(out);
    }
}

qint64 StreamSession::outputWakeNs(qint64 now) const
{
    const qint64 lastDone = m_outNextDoneNs + (m_outLine.size() - 1) * stepNs();
    return qMin(lastDone, qMax(m_outNextDoneNs, now + kOutputGranuleNs));
}

void StreamSession::tick()
{
    readLineConfig();
    advance();
}

void StreamSession::advance()
{
    const qint64 now = nowNs();
    releaseInput(now);
    pumpOutput(now);
    // An item whose bytes are still crossing the line is not stale, however slow the line.
    if (!m_in.isEmpty() && m_inLine.empty() && m_partialTimeoutNs > 0 &&
        now - m_lastInNs >= m_partialTimeoutNs) {
        m_core.record(RxRecord::Kind::Junk, m_in, m_endpoint);
        m_in.clear();
    }
    rearm();
}

void StreamSession::rearm()
{
    const qint64 now = nowNs();
    qint64 next = -1;
    auto consider = [&next](qint64 t) {
        if (next < 0 || t < next)
            next = t;
    };
    if (!m_inLine.empty())
        consider(inputWakeNs());
    if (!m_scheduled.empty())
        consider(m_scheduled.begin()->first);
    if (!m_outLine.isEmpty())
        consider(outputWakeNs(now));
    if (!m_in.isEmpty() && m_inLine.empty() && m_partialTimeoutNs > 0)
        consider(m_lastInNs + m_partialTimeoutNs);
    if (next < 0) {
        m_wake.stop();
        return;
    }
    m_wake.start(next - now);
}

} // namespace mxsim
