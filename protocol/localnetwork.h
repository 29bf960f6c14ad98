// This computer's place on its networks, as the UDP search and configuration see it.
#pragma once

#include <QStringList>

namespace LocalNetwork {
// Every address of every interface that is up.
QStringList Addresses();
// Where a broadcast goes: 255.255.255.255 and the directed broadcast of every up, non-loopback
// IPv4 interface.
QStringList BroadcastTargets();
// "Nothing chosen": an empty text or 0.0.0.0, which Linux would take for this computer.
bool IsNullAddress(const QString &ip);
} // namespace LocalNetwork
