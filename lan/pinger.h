// TPinger: are modules reachable by ping from this computer? Each target gets up to three echo
// attempts, each lasting at most 3500 ms. All targets are pinged at once over one echo socket, so
// pinging what a search found takes at most kAttempts x 3500 ms (10.5 s) however many modules
// answered, and Cancel() (the search dialog's Stop) ends it at the next wait cycle. The echo never
// blocks the thread: the socket is non-blocking and the attempts wait through the program's
// event-pumping wait, so the window keeps painting meanwhile.
#pragma once

#include "sharedflags.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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
    // The longest pinging can take, whatever the number of targets: 10.5 s with the shipped
    // timings.
    static constexpr std::chrono::milliseconds MaxPingTime(const TPingTimings &timings)
    {
        return kAttempts * timings.timerInterval;
    }

    explicit TPinger(TSharedFlags &flags, QObject *parent = nullptr);

    QString TargetIP() const { return FTargetIP; }
    void setTargetIP(const QString &ip) { FTargetIP = ip; }
    // True when a matching echo reply from TargetIP arrived.
    bool Ping();
    TPingState PingState() const { return FPingState; }
    // Pings every target at once; for each, whether a matching reply arrived.
    QList<bool> PingAll(const QStringList &targets);
    // Ends a running Ping or PingAll at its next wait cycle; the targets not yet answered count
    // as not reachable.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

    const TPingTimings &Timings() const { return FTimings; }
    void setTimings(const TPingTimings &timings) { FTimings = timings; }

signals:
    // Diagnostic texts, "<text> -> <target>"; the window takes no action on them.
    void log(const QString &text);

private:
    struct TTarget;
    void Log(const QString &text, const QString &target);
    QList<TPingState> Run(const QStringList &targets);
    void SendRound(QList<TTarget> &targets, int &waiting);
    bool Stopping() const { return FCancelled || FFlags.AppClosing; }

    TSharedFlags &FFlags;
    TPingTimings FTimings;
    QString FTargetIP = QStringLiteral("0.0.0.0");
    TPingState FPingState = TPingState::None;
    bool FCancelled = false;
    TEventWait FWait;
    TIcmpEcho FEcho;
};
