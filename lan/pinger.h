// TPinger: is a module reachable by ping from this computer? Three echo attempts, each watched by
// a 3500 ms timer. The echo never blocks the thread: the socket is non-blocking and the attempt
// waits through the program's event-pumping wait, so the window keeps painting and Stop, the
// clock and a close request are handled while a module stays silent.
#pragma once

#include "sharedflags.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

#include "eventwait.h"
#include "icmpecho.h"

class TPinger : public QObject {
    Q_OBJECT
public:
    enum class TPingState : uint8_t {
        None = 0,
        Unreachable = 1,
        InvalidHost = 2,
        TimedOut = 3,
        Replied = 4
    };

    struct TPingTimings {
        std::chrono::milliseconds echoTimeout{3000};   // how long one echo waits for its reply
        std::chrono::milliseconds timerInterval{3500}; // how long one attempt lasts at most
    };
    static constexpr int kPings = 1;
    static constexpr int kPacketSize = 32;
    static constexpr int kAttempts = 3;

    explicit TPinger(TSharedFlags &flags, QObject *parent = nullptr);

    QString TargetIP() const { return FTargetIP; }
    void setTargetIP(const QString &ip) { FTargetIP = ip; }
    // True when a matching echo reply arrived.
    bool Ping();
    TPingState PingState() const { return FPingState; }

    const TPingTimings &Timings() const { return FTimings; }
    void setTimings(const TPingTimings &timings) { FTimings = timings; }

    // The echo's events.
    void OnHostUnreachable();
    void OnInvalidHost();
    void OnTimeOut();
    void OnPing(const QString &host, int size, int timeMs);

signals:
    // Diagnostic texts, "<text> -> <TargetIP>"; the window takes no action on them.
    void log(const QString &text);

private:
    void Log(const QString &text);
    void RunEcho();

    TSharedFlags &FFlags;
    TPingTimings FTimings;
    QString FTargetIP = QStringLiteral("0.0.0.0");
    TPingState FPingState = TPingState::None;
    QTimer FTimer;
    TEventWait FWait;
    TIcmpEcho FEcho;
};
