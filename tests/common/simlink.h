// A link controller and an in-process simulator: pointing the one at the other over TCP on
// 127.0.0.1 or over the simulator's pty, and reading back what the simulator received.
#pragma once

#include "comcontrol.h"
#include "simulator.h"

#include <QTest>

#include <memory>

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

// A fresh simulator (TCP on an ephemeral 127.0.0.1 port and its pty) and a link controller with
// 1 ms poll cycles whose notices are kept in order: the rig of the link controller's own tests.
struct TSimLinkRig {
    std::unique_ptr<mxsim::Simulator> sim;
    TSharedFlags flags;
    std::unique_ptr<TCOMControl> link;
    QList<int> messages;

    bool Start(QString *error)
    {
        mxsim::SimOptions options;
        options.tcpPort = 0;
        options.pty = true;
        sim = std::make_unique<mxsim::Simulator>(options);
        if (!sim->start(error))
            return false;
        flags = TSharedFlags();
        link = std::make_unique<TCOMControl>(flags);
        link->setTimings(FastPolling());
        messages.clear();
        QObject::connect(link.get(), &TCOMControl::message, link.get(),
                         [this](int number, int, int, const QString &) { messages << number; });
        return true;
    }
    void Stop()
    {
        link.reset();
        sim.reset();
    }
};
