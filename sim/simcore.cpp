/*
 * Keeps one simulator's state behind a single mutex and mirrors it to files. record() appends each
 * received item to a bounded list and to an optional hex log, and changed() rewrites the state
 * file only when the dump text differs. Reboot silence is tracked lazily: startRebootLocked sets a
 * deadline on the monotonic clock, and silentLocked clears the rebooting flag once that deadline
 * has passed, so any reader that calls it sees the state catch up. Both signals are emitted after
 * the lock is released.
 */
#include "simcore.h"

#include "simframes.h"

#include <QDir>
#include <QSaveFile>

namespace mxsim {

SimCore::SimCore(const DeviceState &initial, const SimConfig &config, QObject *parent)
    : QObject(parent), m_state(initial), m_config(config)
{
    // Registration lets RxRecord travel through queued signal connections between threads.
    qRegisterMetaType<mxsim::RxRecord>();
    m_clock.start();
}

SimCore::~SimCore() = default;

bool SimCore::silentLocked()
{
    if (!m_state.rebooting)
        return false;
    // A deadline of -1 means forever. Example: a 10000 ms silence started at 5000 ms sets 15000;
    // at 14999 the call returns true, and at 15000 it clears rebooting and returns false.
    if (m_silentUntil < 0 || m_clock.elapsed() < m_silentUntil)
        return true;
    m_state.rebooting = false;
    return false;
}

void SimCore::startRebootLocked(bool endless)
{
    m_state.rebooting = true;
    ++m_state.reboots;
    const int ms = m_config.rebootSilenceMs;
    // Either an endless reboot or a negative configured silence gives -1, a silence that never
    // ends.
    m_silentUntil = (endless || ms < 0) ? -1 : m_clock.elapsed() + ms;
}

void SimCore::writePartFileLocked(const FirmwarePart &part)
{
    if (m_config.firmwareDir.isEmpty())
        return;
    QDir().mkpath(m_config.firmwareDir);
    // A part named N goes to firmwareDir/N.bin; QSaveFile replaces the file only on commit, so a
    // reader never sees half an image. A failed open writes nothing and reports nothing.
    QSaveFile f(QDir(m_config.firmwareDir).filePath(part.name() + QStringLiteral(".bin")));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(part.image);
        f.commit();
    }
}

void SimCore::record(RxRecord::Kind kind, const QByteArray &bytes, const QString &endpoint,
                     const QString &sender)
{
    RxRecord r{kind, bytes, endpoint, sender, m_clock.elapsed()};
    {
        QMutexLocker lock(&m_mutex);
        m_rx.append(r);
        // Drops the oldest items: with a limit of 100000 and 100001 items, one is removed from the
        // front. A limit of 0 or less keeps everything.
        if (m_config.receivedLimit > 0 && m_rx.size() > m_config.receivedLimit)
            m_rx.remove(0, m_rx.size() - m_config.receivedLimit);
        if (m_log.isOpen()) {
            QByteArray line = hexUpper(bytes).toLatin1();
            if (kind == RxRecord::Kind::Udp) {
                // "udp:30600" becomes the prefix "UDP30600 ", and the sender is appended after the
                // hex.
                line.prepend(endpoint.toUpper().remove(QLatin1Char(':')).toLatin1() + ' ');
                line.append(' ' + sender.toLatin1());
            } else if (kind == RxRecord::Kind::Junk)
                line.prepend("JUNK ");
            m_log.write(line + '\n');
            m_log.flush();
        }
    }
    // Emitted outside the lock, so a slot can call back into SimCore without blocking on the
    // mutex.
    emit itemReceived(r);
}

void SimCore::changed()
{
    QString dump;
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        path = m_statePath;
        if (!path.isEmpty()) { // the dump costs more than a frame; only with a state file
            // Refreshes the rebooting flag first, so an expired silence shows in the dump.
            silentLocked();
            dump = m_state.dump();
            // An unchanged dump returns before writing and before emitting stateChanged.
            if (dump == m_lastDump)
                return;
            m_lastDump = dump;
        }
    }
    // The file is written after the lock is released, from the dump copied under it.
    if (!path.isEmpty()) {
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(dump.toUtf8());
            f.commit();
        }
    }
    emit stateChanged();
}

DeviceState SimCore::state() const
{
    QMutexLocker lock(&m_mutex);
    // const_cast because silentLocked may clear rebooting even in this const reader.
    const_cast<SimCore *>(this)->silentLocked();
    return m_state;
}

QList<RxRecord> SimCore::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_rx;
}

void SimCore::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_rx.clear();
}

bool SimCore::openLog(const QString &path, QString *error)
{
    QMutexLocker lock(&m_mutex);
    m_log.setFileName(path);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot write log %1: %2").arg(path, m_log.errorString());
        return false;
    }
    return true;
}

bool SimCore::openStateFile(const QString &path, QString *error)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statePath = path;
        // Clearing the last dump makes the next changed() write the file even if the text matches.
        m_lastDump.clear();
    }
    // Opening for append tests that the file can be written without truncating it; changed() then
    // writes the first dump.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("cannot write state file %1").arg(path);
        return false;
    }
    probe.close();
    changed();
    return true;
}

} // namespace mxsim
