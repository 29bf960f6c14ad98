#include "pinger.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <algorithm>

namespace {
constexpr int kLogBufferChars = 255; // the log text travels in a 256-byte buffer
} // namespace

struct TPinger::TTarget {
    QString text;
    QHostAddress address;
    TPingState state = TPingState::None;
    bool roundOver = false; // replied, or told unreachable, in the running attempt
};

TPinger::TPinger(TSharedFlags &flags, QObject *parent) : QObject(parent), FFlags(flags) {}

void TPinger::Log(const QString &text, const QString &target)
{
    emit log((text + QStringLiteral(" -> ") + target).left(kLogBufferChars));
}

bool TPinger::Ping()
{
    FPingState = Run({FTargetIP}).value(0, TPingState::None);
    return FPingState == TPingState::Replied;
}

QList<bool> TPinger::PingAll(const QStringList &targets)
{
    QList<bool> replied;
    for (TPingState state : Run(targets))
        replied << (state == TPingState::Replied);
    return replied;
}

// One echo request to every target still without a reply.
void TPinger::SendRound(QList<TTarget> &targets, int &waiting)
{
    for (TTarget &t : targets) {
        if (t.state == TPingState::Replied || t.state == TPingState::InvalidHost)
            continue;
        t.roundOver = false;
        switch (FEcho.Send(t.address, kPacketSize)) {
        case TIcmpEcho::TSendResult::Unreachable:
            t.state = TPingState::Unreachable;
            t.roundOver = true;
            Log(QStringLiteral("unreachable"), t.text);
            break;
        case TIcmpEcho::TSendResult::Failed:
            Log(FEcho.ErrorText(), t.text); // and, unanswered, it times out
            break;
        case TIcmpEcho::TSendResult::Sent:
            ++waiting;
            break;
        }
    }
}

QList<TPinger::TPingState> TPinger::Run(const QStringList &texts)
{
    FCancelled = false;
    QList<TTarget> targets;
    for (const QString &text : texts) {
        TTarget t{text, QHostAddress(text)};
        if (t.address.protocol() != QAbstractSocket::IPv4Protocol) {
            t.state = TPingState::InvalidHost;
            Log(QStringLiteral("host invalid"), text);
        }
        targets << t;
    }
    const auto states = [&targets] {
        QList<TPingState> all;
        for (const TTarget &t : targets)
            all << t.state;
        return all;
    };
    const bool anyValid = std::any_of(targets.begin(), targets.end(), [](const TTarget &t) {
        return t.state != TPingState::InvalidHost;
    });
    if (!anyValid)
        return states();
    if (!FEcho.Open()) {
        // Without an echo socket nothing can be learnt; say why and call the modules unreachable
        // by ping rather than wait out three attempts.
        Log(FEcho.ErrorText(), texts.value(0));
        return states();
    }

    QElapsedTimer clock;
    int waiting = 0;
    const auto replied =
        connect(&FEcho, &TIcmpEcho::replied, this, [&](const QHostAddress &from, int size) {
            if (size != kPacketSize)
                return;
            for (TTarget &t : targets) {
                if (t.address != from || t.roundOver || t.state == TPingState::Replied)
                    continue;
                t.state = TPingState::Replied;
                t.roundOver = true;
                --waiting;
                Log(QStringLiteral("Reply from %1: size=%2 time=%3ms")
                        .arg(from.toString())
                        .arg(size)
                        .arg(clock.elapsed()),
                    t.text);
                Log(QStringLiteral("ping ok"), t.text);
            }
            FWait.Wake();
        });
    // The datagram kind of socket reports an ICMP error without saying for which request: it can
    // only be pinned on a lone target.
    const auto unreachable = connect(&FEcho, &TIcmpEcho::unreachable, this, [&] {
        if (targets.size() != 1 || targets[0].roundOver)
            return;
        targets[0].state = TPingState::Unreachable;
        targets[0].roundOver = true;
        --waiting;
        Log(QStringLiteral("unreachable"), targets[0].text);
        FWait.Wake();
    });
    for (int attempt = 0; attempt < kAttempts && !Stopping(); ++attempt) {
        waiting = 0;
        clock.start();
        SendRound(targets, waiting);
        // An echo waits for its reply up to the echo time-out; the attempt itself lasts until the
        // attempt timer ends it, unless every request has had its answer.
        FWait.Pause(FTimings.echoTimeout, [&] { return waiting == 0 || Stopping(); });
        if (Stopping())
            break;
        for (TTarget &t : targets) {
            if (!t.roundOver && t.state != TPingState::InvalidHost) {
                t.state = TPingState::TimedOut;
                Log(QStringLiteral("time out"), t.text);
            }
        }
        FWait.Pause(FTimings.timerInterval - std::chrono::milliseconds(clock.elapsed()),
                    [&] { return waiting == 0 || Stopping(); });
        const bool allReplied = std::all_of(targets.begin(), targets.end(), [](const TTarget &t) {
            return t.state == TPingState::Replied || t.state == TPingState::InvalidHost;
        });
        if (allReplied)
            break;
    }
    disconnect(replied);
    disconnect(unreachable);
    return states();
}
