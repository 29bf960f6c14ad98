// Reconnecting after the TCP connection dropped on its own, when the operator wants it: tries
// again after 1 s, then 2, 4, ... up to 30 s between tries, only while nothing else runs; stops
// once connected, when the option goes off, or when the operator uses the connect button.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class TCOMControl;
class TConnectionControl;

class TLinkWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLongestRetry{30000};

    TLinkWatch(TCOMControl &link, TConnectionControl &connection, QObject *parent = nullptr);

    bool Reconnecting() const { return FTimer.isActive(); }
    void setEnabled(bool on);
    bool Enabled() const { return FEnabled; }
    // Tests shorten the first pause.
    void setFirstRetry(std::chrono::milliseconds pause) { FFirstRetry = pause; }
    std::chrono::milliseconds NextPause() const { return FPause; }

private:
    void LinkLost();
    void Retry();
    void Stop();

    TCOMControl &FLink;
    TConnectionControl &FConnection;
    bool FEnabled = false;
    bool FRetrying = false;
    std::chrono::milliseconds FFirstRetry = kFirstRetry;
    std::chrono::milliseconds FPause = kFirstRetry;
    QTimer FTimer;
};
