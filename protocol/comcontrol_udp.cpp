// Filled in by its subsystem; until then datagrams are dropped.
#include "comcontrol.h"

void TCOMControl::UDPDataReceived(const QByteArray &, const QString &, quint16) {}
