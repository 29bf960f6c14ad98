// A link controller talking to an in-process simulator over TCP (127.0.0.1) or the pty, with
// short waits: a reply time-out is 500 poll cycles, so 1 ms cycles make it half a second.
#pragma once

#include "comcontrol.h"
#include "simulator.h"

#include <QTest>
#include <memory>

enum class TRigLink { Tcp, Pty };
Q_DECLARE_METATYPE(TRigLink)

struct TEdidSimRig {
    TSharedFlags flags;
    TCOMControl link{flags};
    std::unique_ptr<mxsim::Simulator> sim;
    QString error;

    bool start(TRigLink kind)
    {
        mxsim::SimOptions options;
        options.tcp = kind == TRigLink::Tcp;
        options.tcpAddress = QHostAddress(QHostAddress::LocalHost);
        options.tcpPort = 0;
        options.pty = kind == TRigLink::Pty;
        sim = std::make_unique<mxsim::Simulator>(options);
        if (!sim->start(&error))
            return false;
        TLinkTimings timings;
        timings.pollInterval = std::chrono::milliseconds(1);
        link.setTimings(timings);
        if (kind == TRigLink::Tcp) {
            link.setControlMode(TControlMode::cmLAN);
            link.setDeviceIP(QStringLiteral("127.0.0.1"));
            link.setDevicePort(sim->tcpPort());
        } else {
            link.setControlMode(TControlMode::cmCOM);
            link.setComPort(sim->ptyPath());
        }
        return link.Connect();
    }

    // Items of one kind the simulator received, in order.
    QList<QByteArray> items(mxsim::RxRecord::Kind kind) const
    {
        QList<QByteArray> out;
        for (const mxsim::RxRecord &r : sim->received())
            if (r.kind == kind)
                out << r.bytes;
        return out;
    }
    QList<QByteArray> frames() const { return items(mxsim::RxRecord::Kind::Frame); }
    QList<QByteArray> blocks() const { return items(mxsim::RxRecord::Kind::Block); }
};

inline void addLinkRows()
{
    QTest::addColumn<TRigLink>("kind");
    QTest::newRow("tcp") << TRigLink::Tcp;
    QTest::newRow("pty") << TRigLink::Pty;
}

inline uint16_t wordOf(const QByteArray &b, int offset)
{
    return uint16_t(uint8_t(b[offset]) | (uint8_t(b[offset + 1]) << 8));
}
