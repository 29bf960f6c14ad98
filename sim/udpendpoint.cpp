/*
 * Answers the network modules' UDP discovery and configuration requests. Two sockets are bound to
 * the given address, plus optional extra sockets on the matching broadcast addresses. Every
 * readyRead runs readAll, which logs each datagram with the core. A one-byte 0x23 on a search
 * socket goes to answerSearch; a kModuleConfigLen record on a configuration socket goes to
 * answerConfig. Both build their answers under the core mutex and pass them through the matched
 * faults. They release the lock before send writes them, at once or after the fault's delay.
 */
#include "udpendpoint.h"

#include "commandhandler.h"
#include "simcore.h"
#include "simframes.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>

namespace mxsim {
namespace {

// Record layout: the MAC in bytes 0 to 5, padded with zeros if it is short. IP, gateway and mask
// follow at 6, 10 and 14, then values A and B at 18 to 21. The name goes at 22, as Latin-1 cut to
// 32 bytes, and the DHCP flag at 54; every other byte stays zero.
QByteArray searchRecord(const ModuleState &m)
{
    QByteArray r(kModuleAnswerLen, '\0');
    for (int i = 0; i < 6; ++i)
        r[i] = i < m.mac.size() ? m.mac[i] : '\0';
    for (int i = 0; i < 4; ++i) {
        r[6 + i] = char(m.ip[size_t(i)]);
        r[10 + i] = char(m.gateway[size_t(i)]);
        r[14 + i] = char(m.mask[size_t(i)]);
    }
    r[18] = char(m.valueA >> 8); // values A and B are big-endian
    r[19] = char(m.valueA & 0xFF);
    r[20] = char(m.valueB >> 8);
    r[21] = char(m.valueB & 0xFF);
    const QByteArray name = m.name.toLatin1().left(32);
    for (int i = 0; i < name.size(); ++i)
        r[22 + i] = name[i];
    r[54] = char(m.dhcp);
    return r;
}

std::array<uint8_t, 4> ipAt(const QByteArray &b, int offset)
{
    return {uint8_t(b[offset]), uint8_t(b[offset + 1]), uint8_t(b[offset + 2]),
            uint8_t(b[offset + 3])};
}

bool needsBroadcastListener(const QHostAddress &a)
{
    // Extra broadcast listeners are only for a specific unicast address: this is false for
    // loopback, for the two wildcard addresses and for the broadcast address itself.
    return !a.isLoopback() && a != QHostAddress(QHostAddress::Any) &&
           a != QHostAddress(QHostAddress::AnyIPv4) && a != QHostAddress(QHostAddress::Broadcast);
}

// The limited broadcast and the directed broadcast of the subnet that holds the address.
QList<QHostAddress> broadcastAddressesOf(const QHostAddress &address)
{
    // The list always holds 255.255.255.255. It adds the subnet broadcast of every interface entry
    // that has exactly this address, so an address on several interfaces can add duplicates.
    QList<QHostAddress> all{QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip() == address && !e.broadcast().isNull())
                all << e.broadcast();
    return all;
}

} // namespace

UdpEndpoint::UdpEndpoint(SimCore &core, QObject *parent) : QObject(parent), m_core(core)
{
    connect(&m_search, &QUdpSocket::readyRead, this, [this] { readAll(&m_search, true); });
    connect(&m_config, &QUdpSocket::readyRead, this, [this] { readAll(&m_config, false); });
}

bool UdpEndpoint::bind(const QHostAddress &address, quint16 searchPort, quint16 configPort,
                       bool broadcastListen, QString *error)
{
    m_address = address;
    // Shared, reusable binding lets the broadcast listeners later bind the same ports as the main
    // sockets.
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    // The search socket is bound first, and a failure there stops before the configuration socket
    // is tried. A failure on the configuration socket leaves the search socket bound.
    for (auto [socket, port] :
         {std::pair{&m_search, searchPort}, std::pair{&m_config, configPort}}) {
        if (!socket->bind(address, port, mode)) {
            if (error)
                *error = QStringLiteral("udp %1:%2: %3")
                             .arg(address.toString())
                             .arg(port)
                             .arg(socket->errorString());
            return false;
        }
    }
    if (broadcastListen && needsBroadcastListener(address)) {
        // Best effort: without them only datagrams to the address itself arrive.
        for (const QHostAddress &broadcast : broadcastAddressesOf(address)) {
            for (bool search : {true, false}) {
                auto socket = std::make_unique<QUdpSocket>();
                // The main sockets' actual ports are used, so a requested port of 0 still gives
                // listeners on the ports the system chose. A listener that fails to bind is
                // skipped.
                if (!socket->bind(broadcast, search ? m_search.localPort() : m_config.localPort(),
                                  mode))
                    continue;
                QUdpSocket *s = socket.get();
                // The listener is owned by m_broadcastListeners, so the raw pointer in the lambda
                // lives as long as the endpoint.
                connect(s, &QUdpSocket::readyRead, this, [this, s, search] { readAll(s, search); });
                m_broadcastListeners.push_back(std::move(socket));
            }
        }
    }
    return true;
}

void UdpEndpoint::readAll(QUdpSocket *from, bool search)
{
    while (from->hasPendingDatagrams()) {
        const QNetworkDatagram d = from->receiveDatagram();
        if (!d.isValid())
            continue;
        const QByteArray data = d.data();
        // The log and the fixed answer port use the main socket's port, which a broadcast listener
        // also has.
        const quint16 localPort = search ? m_search.localPort() : m_config.localPort();
        bool v4 = false;
        // IPv4-mapped senders are logged in dotted IPv4 form; the answer still goes to the sender
        // address as received.
        const QHostAddress sender(d.senderAddress().toIPv4Address(&v4));
        const QString senderText = v4 ? sender.toString() : d.senderAddress().toString();
        m_core.record(RxRecord::Kind::Udp, data, QStringLiteral("udp:%1").arg(localPort),
                      QStringLiteral("%1:%2").arg(senderText).arg(d.senderPort()));
        // Answers go back to the sender's port unless setAnswerFixedPorts chose the local port.
        const quint16 answerPort = m_answerFixedPorts ? localPort : quint16(d.senderPort());
        // Any other datagram is logged but gets no answer.
        if (search && data.size() == 1 && uint8_t(data[0]) == 0x23)
            answerSearch(d.senderAddress(), answerPort);
        else if (!search && data.size() == kModuleConfigLen)
            answerConfig(data, d.senderAddress(), answerPort);
    }
}

void UdpEndpoint::send(QUdpSocket &socket, const QList<QByteArray> &datagrams, int delayMs,
                       const QHostAddress &to, quint16 port)
{
    // Without a delay the datagrams are written at once. With a delay, the QPointer skips a socket
    // destroyed in the meantime, and the timer is parented to the endpoint.
    if (delayMs <= 0) {
        for (const QByteArray &d : datagrams)
            socket.writeDatagram(d, to, port);
        return;
    }
    QPointer<QUdpSocket> s(&socket);
    QTimer::singleShot(delayMs, this, [s, datagrams, to, port] {
        if (s)
            for (const QByteArray &d : datagrams)
                s->writeDatagram(d, to, port);
    });
}

void UdpEndpoint::answerSearch(const QHostAddress &to, quint16 port)
{
    QList<QByteArray> datagrams;
    int delayMs = 0;
    {
        QMutexLocker lock(&m_core.mutex());
        const DeviceState &s = m_core.stateLocked();
        const SimConfig &c = m_core.configLocked();
        if (s.modules.isEmpty())
            return;
        const QList<FaultAction> actions = m_core.faultsLocked().match(FaultStep::UdpSearch);
        QList<QByteArray> answers;
        // With udpPack every module's record goes into one datagram; otherwise each record is its
        // own datagram.
        if (c.udpPack) {
            QByteArray all;
            for (const auto &m : s.modules)
                all += searchRecord(m);
            answers << all;
        } else {
            for (const auto &m : s.modules)
                answers << searchRecord(m);
        }
        // udpJunkFirst sends a first datagram made from the first module's record, cut or
        // zero-padded to that many bytes.
        if (c.udpJunkFirst > 0) {
            QByteArray junk = searchRecord(s.modules.first());
            junk.resize(c.udpJunkFirst, '\0');
            datagrams << junk;
        }
        // The whole set is sent udpRepeat times, and at least once. If applyFaults rejects any
        // answer, nothing at all is sent, junk included. The delay of the last answer applies to
        // all of them.
        for (int r = 0; r < qMax(1, c.udpRepeat); ++r) {
            // a is a copy because applyFaults may change the bytes it is given.
            for (QByteArray a : answers) {
                Outgoing o;
                if (!applyFaults(a, AnswerShape::UdpSearch, actions, o))
                    return;
                delayMs = o.delayMs;
                datagrams << o.bytes;
            }
        }
    }
    send(m_search, datagrams, delayMs, to, port);
}

void UdpEndpoint::answerConfig(const QByteArray &req, const QHostAddress &to, quint16 port)
{
    QByteArray answer;
    Outgoing o;
    {
        QMutexLocker lock(&m_core.mutex());
        DeviceState &s = m_core.stateLocked();
        // Only requests (status 0xFF) with a sound checksum, for one of our modules.
        if (uint8_t(req[74]) != 0xFF || configSum(req) != uint8_t(req[75]))
            return;
        int index = -1;
        // If MACs repeat, the last module that matches answers.
        for (int i = 0; i < s.modules.size(); ++i)
            if (s.modules[i].mac == req.left(6))
                index = i;
        if (index < 0)
            return;
        const QList<FaultAction> actions = m_core.faultsLocked().match(FaultStep::UdpConfig);
        const FaultAction *forced = findAction(actions, FaultAction::Type::Status);
        // A Status fault overrides the configured status, and only status 0 applies the record to
        // the module.
        const int st = forced ? forced->a : m_core.configLocked().udpConfigStatus;
        ModuleState &m = s.modules[index];
        if (st == 0) {
            m.dhcp = uint8_t(req[18]);
            if (m.dhcp == 1) {
                // Auto IP: an address of our choosing in the module's present subnet.
                for (int i = 0; i < 4; ++i)
                    m.ip[size_t(i)] = uint8_t((m.ip[size_t(i)] & m.mask[size_t(i)]) |
                                              ((i == 3 ? 200 + index : 0) & ~m.mask[size_t(i)]));
            } else {
                m.ip = ipAt(req, 6);
                m.gateway = ipAt(req, 10);
                m.mask = ipAt(req, 14);
            }
            // The name comes from bytes 42 to 73, up to the first NUL.
            const QByteArray tag = req.mid(42, 32);
            const qsizetype zero = tag.indexOf('\0');
            m.name = QString::fromLatin1(zero < 0 ? tag : tag.left(zero));
            ++m.configCount;
        }
        // The answer is the request, carrying the module's resulting addresses, its MAC at bytes
        // 19 to 24 and the status at byte 74, with the checksum refreshed. It is sent with the old
        // settings when the status is not 0.
        answer = req;
        for (int i = 0; i < 4; ++i) {
            answer[6 + i] = char(m.ip[size_t(i)]);
            answer[10 + i] = char(m.gateway[size_t(i)]);
            answer[14 + i] = char(m.mask[size_t(i)]);
        }
        for (int i = 0; i < 6; ++i)
            answer[19 + i] = m.mac[i];
        answer[74] = char(st);
        fixConfigSum(answer);
        if (!applyFaults(answer, AnswerShape::UdpConfig, actions, o))
            return;
    }
    m_core.changed();
    send(m_config, {o.bytes}, o.delayMs, to, port);
}

} // namespace mxsim
