/*
 * Takes a session hold, then reads outputs 1 to kPortCount in turn; a refused hold or any failed
 * read returns with complete false.
 */
#include "routingread.h"

#include "commandsession.h"

TRoutingRead ReadRouting(TCommandSession &session)
{
    TRoutingRead read;
    const TSessionHold hold(session);
    if (!hold.Held())
        return read;
    for (int k = 1; k <= kPortCount; ++k) {
        read.named[size_t(k - 1)] = session.ReadRoute(k);
        if (!read.named[size_t(k - 1)])
            return read;
    }
    read.complete = true;
    return read;
}
