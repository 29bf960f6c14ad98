// A link controller talking to an in-process simulator over TCP (127.0.0.1) or the pty, with
// short waits: a reply time-out is 500 poll cycles, so 1 ms cycles make it half a second.
#pragma once

#include "simlink.h"

#include <memory>

struct TEdidSimRig {
    TSharedFlags flags;
    TCOMControl link{flags};
    std::unique_ptr<mxsim::Simulator> sim;
    QString error;

    bool start(TSimWire wire)
    {
        mxsim::SimOptions options;
        options.tcp = wire == TSimWire::Tcp;
        options.tcpAddress = QHostAddress(QHostAddress::LocalHost);
        options.tcpPort = 0;
        options.pty = wire == TSimWire::Pty;
        sim = std::make_unique<mxsim::Simulator>(options);
        if (!sim->start(&error))
            return false;
        link.setTimings(FastPolling());
        PointLinkAt(link, *sim, wire);
        return link.Connect();
    }

    QList<QByteArray> frames() const { return ReceivedItems(*sim, mxsim::RxRecord::Kind::Frame); }
    QList<QByteArray> blocks() const { return ReceivedItems(*sim, mxsim::RxRecord::Kind::Block); }
};

inline uint16_t wordOf(const QByteArray &b, int offset)
{
    return uint16_t(uint8_t(b[offset]) | (uint8_t(b[offset + 1]) << 8));
}
