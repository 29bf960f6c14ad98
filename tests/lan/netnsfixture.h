// What the namespace tests share: the simulated modules' identities and the shortened waits.
#pragma once

#include "linktimings.h"
#include "netnsrig.h"
#include "pinger.h"

#include <QStringList>

using namespace std::chrono_literals;

inline QString ModuleMAC(int i)
{
    return QStringLiteral("02-4D-58-00-00-%1").arg(i, 2, 10, QLatin1Char('0'));
}

// matrix-sim's --module for module i, reporting its namespace address.
inline QStringList ModuleArgs(int i, const QString &name, int dhcp = 0)
{
    return {QStringLiteral("--module"),
            QStringLiteral("%1,%2,%3,255.255.255.0,%4,%5")
                .arg(ModuleMAC(i), TNetnsRig::ModuleAddress(i), TNetnsRig::PcAddress(), name)
                .arg(dhcp)};
}

// An attempt becomes about 0.3 s instead of 3 s; a reply wait 1 s instead of 5 s.
inline TLinkTimings FastLink()
{
    TLinkTimings t;
    t.pollInterval = 2ms;
    t.tick = 10ms;
    t.udpSendGap = 5ms;
    return t;
}

// For tests that delay one module's answer: the attempt must outlast the delay even on a busy
// machine, or a second attempt would blur the arrival order.
inline TLinkTimings RoomyLink()
{
    TLinkTimings t = FastLink();
    t.tick = 40ms;
    return t;
}

inline TPinger::TPingTimings FastPing()
{
    return {300ms, 350ms};
}

inline int CountLines(const QStringList &log, const QString &start)
{
    int n = 0;
    for (const QString &line : log)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}
const QString kProbeLine = QStringLiteral("UDP30600 23");
const QString kConfigLine = QStringLiteral("UDP30601 ");

// The datagram and the sender of a simulator log line "UDP30601 <hex bytes> <sender>:<port>".
inline QByteArray SentBytes(const QString &line)
{
    return QByteArray::fromHex(line.section(QLatin1Char(' '), 1, -2).toLatin1());
}
inline QString Sender(const QString &line)
{
    return line.section(QLatin1Char(' '), -1);
}

Q_DECLARE_METATYPE(TPcShape)
