// Shared heart of one simulator: device state, fault plan, received-item log and the files
// that mirror them. Endpoints (any thread) and the public API (any thread) meet here under
// one mutex; signals are emitted without the lock held.
#pragma once

#include "devicestate.h"
#include "faultplan.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

namespace mxsim {

// One item the simulator received, in arrival order.
struct RxRecord {
    enum class Kind {
        Frame, // a 13-byte frame
        Block, // an EDID download or firmware block packet (270 or 14 + n bytes)
        Mgmt,  // a 32-byte management frame
        Udp,   // a UDP datagram (endpoint "udp:PORT")
        Junk,  // bytes skipped while resynchronising on a header
    };
    Kind kind = Kind::Frame;
    QByteArray bytes;
    QString endpoint; // "tcp", "pty", "udp:30600", "udp:30601"
    QString sender;   // UDP: "ADDR:PORT" the datagram came from
    qint64 msecs = 0; // since the simulator was created
};

// Behaviour knobs that are not device state.
struct SimConfig {
    int rebootSilenceMs = 10000;   // after 80 02 0F; < 0: never answers again
    bool rebootOnMainPart = false; // the completed 20 01 part also starts the reboot silence
    int edidReadBlockSize = 256;   // data bytes per EDID read block (1..256)
    QString firmwareDir;           // write each completed part there, "" = don't
    int baud = 0;                  // wire pacing, 10 bits per byte; 0 = none
    int partialTimeoutMs = 2000;   // an incomplete item silent for this long is discarded
    int receivedLimit = 100000;    // received() keeps the newest this many items (long benchmarks)
    // UDP module behaviour.
    bool udpPack = false;    // all records in one datagram
    int udpRepeat = 1;       // send each search answer this many times
    int udpJunkFirst = 0;    // send a datagram of this many bytes before the answers
    int udpConfigStatus = 0; // status byte 74 of configuration answers
};

class SimCore : public QObject {
    Q_OBJECT
public:
    SimCore(const DeviceState &initial, const SimConfig &config, QObject *parent = nullptr);
    ~SimCore() override;

    // Everything below the lock line must be called with mutex() held.
    QMutex &mutex() const { return m_mutex; }
    DeviceState &stateLocked() { return m_state; }
    SimConfig &configLocked() { return m_config; }
    FaultPlan &faultsLocked() { return m_faults; }
    bool silentLocked(); // rebooting and not yet back; refreshes the state
    void startRebootLocked(bool endless);
    void writePartFileLocked(const FirmwarePart &part);

    // Thread-safe.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    void record(RxRecord::Kind kind, const QByteArray &bytes, const QString &endpoint,
                const QString &sender = QString());
    // After each handled item: rewrites the state file when its text changed, and emits
    // stateChanged() (without a state file on every handled item, changed or not).
    void changed();
    DeviceState state() const;
    QList<RxRecord> received() const;
    void clearReceived();
    bool openLog(const QString &path, QString *error);
    bool openStateFile(const QString &path, QString *error);

signals:
    void itemReceived(const mxsim::RxRecord &record);
    void stateChanged();

private:
    mutable QMutex m_mutex;
    DeviceState m_state;
    SimConfig m_config;
    FaultPlan m_faults;
    QList<RxRecord> m_rx;
    QElapsedTimer m_clock;
    qint64 m_silentUntil = 0; // ms on m_clock; -1 forever
    QFile m_log;
    QString m_statePath;
    QString m_lastDump;
};

} // namespace mxsim

Q_DECLARE_METATYPE(mxsim::RxRecord)
