// The window's link-watch option: after the TCP connection dropped on its own (or the matrix
// stopped answering while followed), the session's reconnect brings it back, after 1 s, then 2,
// 4, ... up to 30 s between tries; the operator's own connect or disconnect ends the tries. Its
// tries connect through the session's connect request, which the window answers with the connect
// button, so they show as the operator's would.
#pragma once

#include "reconnect.h"

#include <QObject>
#include <chrono>

class TCommandSession;

class TLinkWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLongestRetry{30000};

    explicit TLinkWatch(TCommandSession &session, QObject *parent = nullptr);

    bool Reconnecting() const { return FReconnect.Active(); }
    void setEnabled(bool on);
    bool Enabled() const { return FEnabled; }
    // Tests shorten the first pause.
    void setFirstRetry(std::chrono::milliseconds pause);
    std::chrono::milliseconds NextPause() const { return FReconnect.NextPause(); }

    // The TCP connection went down on its own.
    void LinkLost();
    // The link was opened or closed with the connect button: by the operator, or by a try.
    void LinkToggled();

private:
    TCommandSession &FSession;
    TReconnect FReconnect;
    bool FEnabled = false;
};
