// What the program knows of the matrix it talks to, as the replies it has seen tell it.
#pragma once

#include "replies.h"

#include <array>
#include <optional>

enum class TPower { Unknown, Off, On };

struct TDeviceState {
    TPower power = TPower::Unknown;
    std::optional<TDeviceInfo> info;
    std::array<TPortState, kPortCount> inputs{};
    std::array<TPortState, kPortCount> outputs{};
    // Input routed to each output, index 0 = output 1; 0 while not known.
    std::array<int, kPortCount> routes{};
    std::array<std::optional<bool>, kSwitchCount> switches{};

    bool operator==(const TDeviceState &) const = default;
};
