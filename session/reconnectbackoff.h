// Brings a lost link back by attempts with growing pauses: the first soon, each failure doubling
// the pause up to a ceiling, so a peer that is away for long is not hammered, and one that comes
// back soon is found soon. A success starts the pauses over.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TReconnectBackoff : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstPause{500};
    static constexpr std::chrono::milliseconds kLongestPause{8000};

    explicit TReconnectBackoff(std::function<void()> attempt, QObject *parent = nullptr);

    // The link is down or an attempt failed: the next attempt after the current pause, which
    // then doubles. Nothing more while an attempt is already waiting.
    void Failed();
    // The link is up: no attempt waits, and the next loss starts from the first pause.
    void Succeeded();
    bool Waiting() const { return FTimer.isActive(); }
    std::chrono::milliseconds NextPause() const { return FPause; }

private:
    std::function<void()> FAttempt;
    QTimer FTimer;
    std::chrono::milliseconds FPause = kFirstPause;
};
