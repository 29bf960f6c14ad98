// The public face of matrix-sim: one simulated matrix with its endpoints.
//
// Threading: a Simulator works in the thread it lives in (its endpoints are created there by
// start()). Use it directly in a test's own thread when the code under test pumps the event
// loop while it waits, or run it in its own thread with SimulatorThread. Every public method
// may be called from any thread: state and log access take a lock, and start()/stop() run in
// the simulator's thread (blocking) when called from elsewhere.
#pragma once

#include "devicestate.h"
#include "faultplan.h"
#include "simcore.h"
#include "simoptions.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace mxsim {

class TcpEndpoint;
class PtyEndpoint;
class UdpEndpoint;

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(const SimOptions &options = SimOptions{}, QObject *parent = nullptr);
    ~Simulator() override;

    bool start(QString *error = nullptr); // opens the endpoints the options ask for
    void stop();                          // closes them; state and log are kept
    bool isRunning() const;

    // Where the endpoints are (valid after start()).
    QHostAddress tcpAddress() const;
    quint16 tcpPort() const;
    QString ptyPath() const;
    QString ptyLink() const;
    QHostAddress udpAddress() const;
    quint16 udpSearchPort() const;
    quint16 udpConfigPort() const;
    int tcpConnectionCount() const;
    void dropConnections(); // aborts every TCP client connection

    // Device state: a copy, and an edit under the lock.
    DeviceState state() const;
    void editState(const std::function<void(DeviceState &)> &edit);
    void setPower(bool on);
    void setRoute(int output, int input);
    void setInputConnection(int input, uint8_t value); // 0x00 connected, 0xFF not, else weird
    void setOutputConnection(int output, uint8_t value);
    void setDisplayEdid(int output, const QByteArray &edid);
    bool loadDisplayEdid(int output, const QString &path, QString *error = nullptr);

    // Behaviour knobs.
    SimConfig config() const;
    void editConfig(const std::function<void(SimConfig &)> &edit);
    void setBaudRate(int baud);      // 0 = no pacing
    void setRebootSilenceMs(int ms); // < 0 = never back

    // Faults (FaultPlan syntax, e.g. "02:03@3=drop").
    bool addFault(const QString &ruleText, QString *error = nullptr);
    void addFault(const FaultRule &rule);
    void clearFaults();

    // What arrived, in order.
    QList<RxRecord> received() const;
    QList<QByteArray> receivedFrames() const; // the 13-byte frames only
    int receivedCount() const;
    void clearReceived();

    SimCore *core() const { return m_core; }

signals:
    void itemReceived(const mxsim::RxRecord &record);
    void stateChanged();
    void tcpConnectionsChanged(int count);

private:
    bool startHere(QString *error);
    void stopHere();
    template <typename F> void inOwnThread(F &&f);

    SimOptions m_options;
    SimCore *m_core = nullptr;
    TcpEndpoint *m_tcp = nullptr;
    PtyEndpoint *m_pty = nullptr;
    UdpEndpoint *m_udp = nullptr;
    mutable QMutex m_infoMutex;
    QHostAddress m_tcpAddress;
    quint16 m_tcpPort = 0;
    QString m_ptyPath;
    QString m_ptyLink;
    QHostAddress m_udpAddress;
    quint16 m_udpSearchPort = 0;
    quint16 m_udpConfigPort = 0;
    int m_tcpConnections = 0;
    bool m_running = false;
};

// A Simulator in a thread of its own, for benchmarks and for code that blocks without
// pumping events. sim() is valid between construction and destruction.
class SimulatorThread {
public:
    explicit SimulatorThread(const SimOptions &options = SimOptions{});
    ~SimulatorThread();
    SimulatorThread(const SimulatorThread &) = delete;
    SimulatorThread &operator=(const SimulatorThread &) = delete;

    bool start(QString *error = nullptr);
    Simulator *sim() const { return m_sim; }

private:
    QThread m_thread;
    Simulator *m_sim = nullptr;
};

} // namespace mxsim
