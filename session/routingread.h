// The routing read: the input routed to every output, read in order while the session is held,
// stopping at the first read that fails. The routing view shows it; matrixctl and matrix-web
// report it.
#pragma once

#include "commands.h"

#include <array>
#include <optional>

class TCommandSession;

struct TRoutingRead {
    // The input number each output's reply named (index 0 = output 1), unchecked, so a caller
    // can report one outside 1..8; nothing where no read was made.
    std::array<std::optional<int>, kPortCount> named{};
    bool complete = false; // every output was read
};

TRoutingRead ReadRouting(TCommandSession &session);
