// The network module's 32-byte management frame, carried over the command link.
#pragma once

#include <array>
#include <cstdint>

constexpr int kLDCDFrameSize = 32;
using TLDCDFrame = std::array<uint8_t, kLDCDFrameSize>;

struct TLDCDResult {
    TLDCDFrame frame{};
    bool ok = false;
};
