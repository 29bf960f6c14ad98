// Bringing a lost link back: the first try after the schedule's first pause, each failure
// doubling the pause up to the schedule's longest, tries made only while the link is idle; it
// stops once the link is up or when told. The window (with its link-watch option) and
// matrix-web both reconnect through here, each with its own schedule.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TCommandSession;

struct TBackoff {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
};

class TReconnect : public QObject {
    Q_OBJECT
public:
    TReconnect(TCommandSession &session, TBackoff schedule, QObject *parent = nullptr);

    // The link was lost: the first try comes after the first pause.
    void Start();
    void Stop();
    bool Active() const { return FRunning; }
    // The pause before the next try.
    std::chrono::milliseconds NextPause() const { return FPause; }
    const TBackoff &Schedule() const { return FSchedule; }
    // Tests shorten the schedule.
    void setSchedule(TBackoff schedule);
    // How a try connects; by default the session's connect on demand (the client's own connect
    // where it answers connectRequested). It may Stop the tries.
    void setConnect(std::function<bool()> connect) { FConnect = std::move(connect); }
    // Further conditions of the client; a try waits for the next pause while it says no.
    void setIdleQuery(std::function<bool()> query) { FIdleQuery = std::move(query); }
    // A try runs now (a client tells its own connects from the tries).
    bool Trying() const { return FTrying; }

signals:
    void reconnected();

private:
    void Try();

    TCommandSession &FSession;
    TBackoff FSchedule;
    std::chrono::milliseconds FPause;
    QTimer FTimer;
    bool FTrying = false;
    bool FRunning = false; // from Start to Stop or success
    std::function<bool()> FConnect;
    std::function<bool()> FIdleQuery = [] { return true; };
};
