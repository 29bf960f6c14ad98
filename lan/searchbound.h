// How long finding the network modules may take at most, whatever arrives (forged answers with
// many records included): the UDP search, then every module found pinged at once.
#pragma once

#include "linktimings.h"
#include "pinger.h"

#include <chrono>

constexpr std::chrono::milliseconds SearchTimeBound(const TLinkTimings &link,
                                                    const TPinger::TPingTimings &ping)
{
    return MaxSearchTime(link) + TPinger::MaxPingTime(ping);
}

// 15.5 s of search attempts and 10.5 s of pinging with the shipped timings.
constexpr std::chrono::milliseconds kSearchTimeBound{26000};
static_assert(SearchTimeBound(TLinkTimings{}, TPinger::TPingTimings{}) == kSearchTimeBound);
