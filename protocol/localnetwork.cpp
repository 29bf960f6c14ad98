#include "localnetwork.h"

#include "lanrecords.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace LocalNetwork {

// Every address of every interface that is up. A host-name look-up would not do: a stock Debian
// host names itself 127.0.1.1, so the look-up never gives a network card's address (and it may
// wait on the name service).
QStringList Addresses()
{
    QStringList addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            bool v4 = false;
            const quint32 ip = entry.ip().toIPv4Address(&v4);
            addresses << (v4 ? QHostAddress(ip).toString() : entry.ip().toString());
        }
    }
    return addresses;
}

// The limited broadcast leaves through the default route's interface only, and without a default
// route not at all; a PC cabled straight to a matrix, or on Wi-Fi and a cable, needs the directed
// broadcast of each of its networks as well.
QStringList BroadcastTargets()
{
    QStringList targets{kBroadcastAddress};
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !broadcast.isNull() &&
                !targets.contains(broadcast.toString()))
                targets << broadcast.toString();
        }
    }
    return targets;
}

bool IsNullAddress(const QString &ip)
{
    const QHostAddress address(ip);
    return ip.trimmed().isEmpty() ||
           (address.protocol() == QAbstractSocket::IPv4Protocol && address.toIPv4Address() == 0);
}

} // namespace LocalNetwork
