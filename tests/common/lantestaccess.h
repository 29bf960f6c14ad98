// The link controller's test-access friend: sets up the state a running search or configuration
// gives its datagram handler, without sockets, for the tests and the fuzz target that feed it
// datagrams.
#pragma once

#include "comcontrol.h"

class TLanTestAccess {
public:
    static void Expect(TCOMControl &c, quint16 port)
    {
        c.FAcceptAnswers = true;
        c.FExchangePort = port;
        c.TakeLocalAddresses();
        c.FAnswerReceived = false;
        c.FModules.BeginSearch();
        c.FConfigRecord.fill(0);
        c.FConfigRecord[ConfigAt::Status] = kConfigNotAnswer;
    }
    static void Stop(TCOMControl &c) { c.FAcceptAnswers = false; }
    static bool AnswerReceived(const TCOMControl &c) { return c.FAnswerReceived; }
};
