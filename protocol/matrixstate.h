// What the program knows of the matrix it talks to, as the replies it has seen tell it: the one
// header of the device's state, read by the reply decoders, kept by the command session and
// shown by every client.
#pragma once

#include "commands.h"

#include <array>
#include <optional>

// The four on/off settings of the matrix, in the order the program names them.
enum class TSwitch { IR, Keys, Beeper, APM };
constexpr int kSwitchCount = 4;

// What a connection query says of a port.
enum class TPortState { Unknown, Connected, NotConnected };

enum class TPower { Unknown, Off, On };

struct TDeviceInfo {
    int typeCode = 0;
    int inputs = 0;
    int outputs = 0;
    int versionMajor = 0;
    int versionMinor = 0;

    bool operator==(const TDeviceInfo &) const = default;
};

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
