// A link controller and an in-process simulator: pointing the one at the other over TCP on
// 127.0.0.1 or over the simulator's pty, and reading back what the simulator received.
#pragma once

#include "comcontrol.h"
#include "simulator.h"

#include <QTest>

enum class TSimWire { Tcp, Pty };
Q_DECLARE_METATYPE(TSimWire)

// The data rows of a test that runs once over each wire.
inline void AddWireRows()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::newRow("tcp") << TSimWire::Tcp;
    QTest::newRow("pty") << TSimWire::Pty;
}

// 1 ms poll cycles: a reply wait of 500 cycles takes half a second.
inline TLinkTimings FastPolling()
{
    TLinkTimings timings;
    timings.pollInterval = std::chrono::milliseconds(1);
    return timings;
}

inline void PointLinkAt(TCOMControl &link, const mxsim::Simulator &sim, TSimWire wire)
{
    if (wire == TSimWire::Tcp) {
        link.setControlMode(TControlMode::cmLAN);
        link.setDeviceIP(QStringLiteral("127.0.0.1"));
        link.setDevicePort(sim.tcpPort());
    } else {
        link.setControlMode(TControlMode::cmCOM);
        link.setComPort(sim.ptyPath());
    }
}

// Items of one kind the simulator received, in order.
inline QList<QByteArray> ReceivedItems(const mxsim::Simulator &sim, mxsim::RxRecord::Kind kind)
{
    QList<QByteArray> items;
    for (const mxsim::RxRecord &r : sim.received())
        if (r.kind == kind)
            items << r.bytes;
    return items;
}
