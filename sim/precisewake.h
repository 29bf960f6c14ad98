// A one-shot wake-up with nanosecond resolution. Wire pacing at 57600 baud moves a byte every
// 174 microseconds; a millisecond timer would round every wait up and slow the simulated line
// by several per cent, which is what the transfer benchmarks measure.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace mxsim {

class PreciseWake : public QObject {
    Q_OBJECT
public:
    explicit PreciseWake(QObject *parent = nullptr);
    ~PreciseWake() override;

    void start(qint64 waitNs); // replaces a pending wake-up; waitNs <= 0 wakes at once
    void stop();

signals:
    void timeout();

private:
    void fired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace mxsim
