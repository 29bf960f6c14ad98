#include "pinger.h"

#include <QElapsedTimer>
#include <QHostAddress>

namespace {
constexpr int kLogBufferChars = 255; // the log text travels in a 256-byte buffer
} // namespace

TPinger::TPinger(TSharedFlags &flags, QObject *parent) : QObject(parent), FFlags(flags)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, &FWait, &TEventWait::Wake);
}

void TPinger::Log(const QString &text)
{
    emit log((text + QStringLiteral(" -> ") + FTargetIP).left(kLogBufferChars));
}

void TPinger::OnHostUnreachable()
{
    FPingState = TPingState::Unreachable;
    FTimer.stop();
    Log(QStringLiteral("unreachable"));
}

void TPinger::OnInvalidHost()
{
    FPingState = TPingState::InvalidHost;
    FTimer.stop();
    Log(QStringLiteral("host invalid"));
}

void TPinger::OnTimeOut()
{
    FPingState = TPingState::TimedOut;
    Log(QStringLiteral("time out"));
}

void TPinger::OnPing(const QString &host, int size, int timeMs)
{
    if (host != FTargetIP || size != kPacketSize)
        return;
    FPingState = TPingState::Replied;
    FTimer.stop();
    Log(QStringLiteral("Reply from %1: size=%2 time=%3ms").arg(host).arg(size).arg(timeMs));
    Log(QStringLiteral("ping ok"));
}

// One echo request and its wait; the handlers above run from the event loop meanwhile.
void TPinger::RunEcho()
{
    const QHostAddress target(FTargetIP);
    if (target.protocol() != QAbstractSocket::IPv4Protocol) {
        OnInvalidHost();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    const auto replied =
        connect(&FEcho, &TIcmpEcho::replied, this, [&](const QHostAddress &from, int size) {
            OnPing(from.toString(), size, int(clock.elapsed()));
            answered = FPingState == TPingState::Replied;
            FWait.Wake();
        });
    const auto unreachable = connect(&FEcho, &TIcmpEcho::unreachable, this, [&] {
        OnHostUnreachable();
        answered = true;
        FWait.Wake();
    });
    switch (FEcho.Send(target, kPacketSize)) {
    case TIcmpEcho::TSendResult::Unreachable:
        OnHostUnreachable();
        answered = true;
        break;
    case TIcmpEcho::TSendResult::Failed:
        Log(FEcho.ErrorText());
        break;
    case TIcmpEcho::TSendResult::Sent:
        FWait.Pause(FTimings.echoTimeout, [&] { return answered || FFlags.AppClosing; });
        break;
    }
    disconnect(replied);
    disconnect(unreachable);
    if (!answered && !FFlags.AppClosing)
        OnTimeOut();
}

bool TPinger::Ping()
{
    FPingState = TPingState::None;
    if (!FEcho.Open()) {
        // Without an echo socket nothing can be learnt; say why and call the module unreachable
        // by ping rather than wait out three attempts.
        Log(FEcho.ErrorText());
        return false;
    }
    for (int attempt = 0; attempt < kAttempts && !FFlags.AppClosing; ++attempt) {
        FTimer.start(FTimings.timerInterval);
        RunEcho();
        FWait.Pause(FTimings.timerInterval,
                    [this] { return !FTimer.isActive() || FFlags.AppClosing; });
        FTimer.stop();
        if (FPingState == TPingState::Replied)
            break;
    }
    return FPingState == TPingState::Replied;
}
