/*
 * Runs one simulated matrix: a SimCore that holds the device state, the configuration, the fault
 * plan and the record of what arrived, plus optional TCP, pty and UDP endpoints. The endpoints are
 * created in the thread this object lives in, and start, stop and dropConnections move into that
 * thread through inOwnThread. State, config and fault edits go straight to the core under its
 * mutex from any thread. Endpoint addresses and the connection count are copied into fields
 * guarded by m_infoMutex, so the getters never touch endpoint objects. SimulatorThread moves a
 * Simulator onto its own QThread and deletes it there before stopping the thread.
 */
#include "simulator.h"

#include "ptyendpoint.h"
#include "tcpendpoint.h"
#include "udpendpoint.h"

namespace mxsim {

Simulator::Simulator(const SimOptions &options, QObject *parent)
    : QObject(parent), m_options(options),
      m_core(new SimCore(options.initial, options.config, this))
{
    {
        // No error text is passed here, so a bad rule given in the options produces no message at
        // construction.
        QMutexLocker lock(&m_core->mutex());
        for (const QString &f : options.faults)
            m_core->faultsLocked().add(f);
    }
    // A direct connection re-emits the core's signals in whatever thread the core emits them,
    // instead of queuing them to this object's thread.
    connect(m_core, &SimCore::itemReceived, this, &Simulator::itemReceived, Qt::DirectConnection);
    connect(m_core, &SimCore::stateChanged, this, &Simulator::stateChanged, Qt::DirectConnection);
}

Simulator::~Simulator()
{
    // From another thread nothing is deleted here; the endpoints were created with this object as
    // parent and go with it.
    if (QThread::currentThread() == thread())
        stopHere();
}

template <typename F> void Simulator::inOwnThread(F &&f)
{
    // A blocking queued call makes the caller wait until the simulator's thread has run f, so that
    // thread must be running an event loop.
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

bool Simulator::start(QString *error)
{
    bool ok = false;
    QString err;
    // The error text goes through a local copy and reaches the caller's pointer only after the
    // blocking call has returned.
    inOwnThread([&] { ok = startHere(&err); });
    if (!ok && error)
        *error = err;
    return ok;
}

void Simulator::stop()
{
    inOwnThread([this] { stopHere(); });
}

bool Simulator::startHere(QString *error)
{
    // A second start is a no-op that reports success.
    if (m_running)
        return true;
    if (!m_options.logFile.isEmpty() && !m_core->openLog(m_options.logFile, error))
        return false;
    if (!m_options.stateFile.isEmpty() && !m_core->openStateFile(m_options.stateFile, error))
        return false;
    // Endpoints open in the order TCP, pty, UDP; any failure calls stopHere, which deletes the
    // ones already opened.
    if (m_options.tcp) {
        m_tcp = new TcpEndpoint(*m_core, this);
        // Runs in the simulator's thread; the count is cached under the info lock before the
        // signal goes out.
        connect(m_tcp, &TcpEndpoint::connectionsChanged, this, [this](int n) {
            {
                QMutexLocker lock(&m_infoMutex);
                m_tcpConnections = n;
            }
            emit tcpConnectionsChanged(n);
        });
        if (!m_tcp->listen(m_options.tcpAddress, m_options.tcpPort, error)) {
            stopHere();
            return false;
        }
    }
    if (m_options.pty) {
        m_pty = new PtyEndpoint(*m_core, this);
        if (!m_pty->open(m_options.ptyLink, error)) {
            stopHere();
            return false;
        }
    }
    if (m_options.udp) {
        m_udp = new UdpEndpoint(*m_core, this);
        m_udp->setAnswerFixedPorts(m_options.udpAnswerFixedPorts);
        if (!m_udp->bind(m_options.udpAddress, m_options.udpSearchPort, m_options.udpConfigPort,
                         m_options.udpBroadcastListen, error)) {
            stopHere();
            return false;
        }
    }
    // Addresses are cached only after every endpoint has opened; with tcpPort 0 the port the
    // system chose is read here.
    QMutexLocker lock(&m_infoMutex);
    if (m_tcp) {
        m_tcpAddress = m_tcp->address();
        m_tcpPort = m_tcp->port();
    }
    if (m_pty) {
        m_ptyPath = m_pty->slavePath();
        m_ptyLink = m_pty->linkPath();
    }
    if (m_udp) {
        m_udpAddress = m_udp->address();
        m_udpSearchPort = m_udp->searchPort();
        m_udpConfigPort = m_udp->configPort();
    }
    m_running = true;
    return true;
}

void Simulator::stopHere()
{
    // The cached addresses and ports are not cleared, so the getters keep returning the last
    // values after a stop.
    delete m_tcp;
    m_tcp = nullptr;
    delete m_pty;
    m_pty = nullptr;
    delete m_udp;
    m_udp = nullptr;
    QMutexLocker lock(&m_infoMutex);
    m_running = false;
    m_tcpConnections = 0;
}

bool Simulator::isRunning() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_running;
}

QHostAddress Simulator::tcpAddress() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_tcpAddress;
}

quint16 Simulator::tcpPort() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_tcpPort;
}

QString Simulator::ptyPath() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_ptyPath;
}

QString Simulator::ptyLink() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_ptyLink;
}

QHostAddress Simulator::udpAddress() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_udpAddress;
}

quint16 Simulator::udpSearchPort() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_udpSearchPort;
}

quint16 Simulator::udpConfigPort() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_udpConfigPort;
}

int Simulator::tcpConnectionCount() const
{
    QMutexLocker lock(&m_infoMutex);
    return m_tcpConnections;
}

void Simulator::dropConnections()
{
    inOwnThread([this] {
        if (m_tcp)
            m_tcp->closeConnections();
    });
}

DeviceState Simulator::state() const
{
    return m_core->state();
}

void Simulator::editState(const std::function<void(DeviceState &)> &edit)
{
    {
        QMutexLocker lock(&m_core->mutex());
        edit(m_core->stateLocked());
    }
    m_core->changed();
}

void Simulator::setPower(bool on)
{
    editState([on](DeviceState &s) { s.power = on; });
}

// An output outside 1..kPorts is ignored. The input is not range-checked and is truncated to
// uint8_t, so 300 stores 44.
void Simulator::setRoute(int output, int input)
{
    if (output >= 1 && output <= kPorts)
        editState([=](DeviceState &s) { s.routes[size_t(output - 1)] = uint8_t(input); });
}

void Simulator::setInputConnection(int input, uint8_t value)
{
    if (input >= 1 && input <= kPorts)
        editState([=](DeviceState &s) { s.inputConn[size_t(input - 1)] = value; });
}

void Simulator::setOutputConnection(int output, uint8_t value)
{
    if (output >= 1 && output <= kPorts)
        editState([=](DeviceState &s) { s.outputConn[size_t(output - 1)] = value; });
}

void Simulator::setDisplayEdid(int output, const QByteArray &edid)
{
    // Capturing edid by reference is fine because editState calls the edit before it returns.
    if (output >= 1 && output <= kPorts)
        editState([&](DeviceState &s) { s.displayEdid[size_t(output - 1)] = edid; });
}

bool Simulator::loadDisplayEdid(int output, const QString &path, QString *error)
{
    QByteArray e;
    // The output is checked before the file is read, so a bad output returns false and leaves the
    // error text untouched.
    if (output < 1 || output > kPorts || !loadEdidFile(path, &e, error))
        return false;
    setDisplayEdid(output, e);
    return true;
}

SimConfig Simulator::config() const
{
    QMutexLocker lock(&m_core->mutex());
    return m_core->configLocked();
}

void Simulator::editConfig(const std::function<void(SimConfig &)> &edit)
{
    QMutexLocker lock(&m_core->mutex());
    // Unlike editState, this does not call changed(), so config edits emit no stateChanged.
    edit(m_core->configLocked());
}

void Simulator::setBaudRate(int baud)
{
    // A negative baud rate is clamped to 0, which turns pacing off.
    editConfig([=](SimConfig &c) { c.baud = qMax(0, baud); });
}

void Simulator::setRebootSilenceMs(int ms)
{
    editConfig([=](SimConfig &c) { c.rebootSilenceMs = ms; });
}

bool Simulator::addFault(const QString &ruleText, QString *error)
{
    QMutexLocker lock(&m_core->mutex());
    return m_core->faultsLocked().add(ruleText, error);
}

void Simulator::addFault(const FaultRule &rule)
{
    QMutexLocker lock(&m_core->mutex());
    m_core->faultsLocked().add(rule);
}

void Simulator::clearFaults()
{
    QMutexLocker lock(&m_core->mutex());
    m_core->faultsLocked().clear();
}

QList<RxRecord> Simulator::received() const
{
    return m_core->received();
}

QList<QByteArray> Simulator::receivedFrames() const
{
    QList<QByteArray> out;
    // Each call copies the whole received list and keeps only the Frame records.
    for (const auto &r : m_core->received())
        if (r.kind == RxRecord::Kind::Frame)
            out << r.bytes;
    return out;
}

int Simulator::receivedCount() const
{
    return int(m_core->received().size());
}

void Simulator::clearReceived()
{
    m_core->clearReceived();
}

// The Simulator has no parent so it can be moved to another thread; Qt refuses to move an object
// that has a parent.
SimulatorThread::SimulatorThread(const SimOptions &options) : m_sim(new Simulator(options))
{
    m_thread.setObjectName(QStringLiteral("matrix-sim"));
    m_sim->moveToThread(&m_thread);
    m_thread.start();
}

SimulatorThread::~SimulatorThread()
{
    Simulator *s = m_sim;
    // Deleting in the worker thread lets the destructor see its own thread and call stopHere
    // there, before the thread quits.
    QMetaObject::invokeMethod(
        s, [s] { delete s; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool SimulatorThread::start(QString *error)
{
    // Blocks until the endpoints have been opened in the worker thread.
    return m_sim->start(error);
}

} // namespace mxsim
