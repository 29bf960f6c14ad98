// A command session over a link controller to a fresh in-process simulator on TCP (an ephemeral
// 127.0.0.1 port), with 1 ms poll cycles, no pauses between queries and no trace texts: the rig of
// the session's and the procedures' own tests.
#pragma once

#include "commandsession.h"
#include "simlink.h"

struct TSimSessionRig {
    std::unique_ptr<mxsim::Simulator> sim;
    TSharedFlags flags;
    std::unique_ptr<TCOMControl> link;
    std::unique_ptr<TCommandSession> session;

    bool Start(QString *error)
    {
        mxsim::SimOptions options;
        options.tcpPort = 0;
        sim = std::make_unique<mxsim::Simulator>(options);
        if (!sim->start(error))
            return false;
        flags = TSharedFlags();
        link = std::make_unique<TCOMControl>(flags);
        link->setTracing(false);
        TLinkTimings timings = FastPolling();
        timings.toggleSettle = timings.inputQueryGap = std::chrono::milliseconds(0);
        link->setTimings(timings);
        PointLinkAt(*link, *sim, TSimWire::Tcp);
        session = std::make_unique<TCommandSession>(*link, flags);
        return true;
    }
    void Stop()
    {
        session.reset();
        link.reset();
        sim.reset();
    }
};
