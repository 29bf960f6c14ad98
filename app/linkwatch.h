// The window's link-watch option: after the TCP connection dropped on its own (or the matrix
// stopped answering while followed), the session's reconnect brings it back through the
// connect button, after 1 s, then 2, 4, ... up to 30 s between tries; the operator's own connect
// or disconnect ends the tries.
#pragma once

#include "reconnect.h"

#include <QObject>
#include <chrono>

class TCommandSession;
class TConnectionControl;

class TLinkWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLongestRetry{30000};

    TLinkWatch(TCommandSession &session, TConnectionControl &connection, QObject *parent = nullptr);

    bool Reconnecting() const { return FReconnect.Active(); }
    void setEnabled(bool on);
    bool Enabled() const { return FEnabled; }
    // Tests shorten the first pause.
    void setFirstRetry(std::chrono::milliseconds pause);
    std::chrono::milliseconds NextPause() const { return FReconnect.NextPause(); }

private:
    void LinkLost();

    TCommandSession &FSession;
    TConnectionControl &FConnection;
    TReconnect FReconnect;
    bool FEnabled = false;
};
