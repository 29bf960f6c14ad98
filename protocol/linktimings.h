// Every fixed delay of the link. The shipped values are the device's; tests shorten them.
#pragma once

#include <chrono>

struct TLinkTimings {
    using ms = std::chrono::milliseconds;
    ms pollInterval{10};     // one wait cycle; a reply wait is kReplyCycles of them
    ms connectTimeout{3000}; // TCP connect
    ms retryPause{5};        // after an invalid reply, before the next attempt
    ms blockRetryPause{50};  // after a firmware block that was not accepted
    ms stagePause{300};      // before each prepare step and the first staged block
    ms tick{100};            // one step of a moving progress text
    ms udpSendGap{50};       // between the broadcast and the directed configuration record
    ms inputQueryGap{5};     // held between two input connection queries
    ms toggleSettle{100};    // held after opening or closing the link, before the first frame
};

constexpr int kReplyCycles = 500;      // poll cycles before a reply wait times out (5 s)
constexpr int kAttempts = 5;           // attempts of a transaction or of one block
constexpr int kRebootGraceTicks = 100; // ticks before the alive check (10 s)
constexpr int kAliveAttempts = 10;
constexpr int kAliveWaitCycles = 10; // poll cycles per spinner step of the alive check

// UDP search and configuration
constexpr int kSearchAttempts = 5;
constexpr int kTicksPerCycle = 30;    // one attempt or waiting cycle: about 3 s of ticks
constexpr int kAnswerWaitPasses = 10; // poll cycles after the ticks of an attempt

// The longest a search can take, whatever arrives: 5 x 3.1 s = 15.5 s with the shipped timings.
constexpr std::chrono::milliseconds MaxSearchTime(const TLinkTimings &t)
{
    return kSearchAttempts * (kTicksPerCycle * t.tick + kAnswerWaitPasses * t.pollInterval);
}
