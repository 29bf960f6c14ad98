// Typed readings of the matrix's replies. The matrix answers a query in the low bytes of the
// first two parameter words; these decoders are the only place that knows which byte means what.
#pragma once

#include "commands.h"
#include "matrixstate.h"

#include <optional>
#include <utility>

namespace Reply {
// The input routed to an output (ReadRoute); nothing when the matrix names no port 1..8.
std::optional<int> RoutedInput(const TCommandReply &reply);
// The raw input number of a ReadRoute reply, for reporting a value outside 1..8.
int RawRoutedInput(const TCommandReply &reply);
// Input or output connection query; Unknown for an answer that is neither yes nor no.
TPortState Connection(const TCommandReply &reply);
// Power and switch state queries.
bool IsOn(const TCommandReply &reply);
int TypeCode(const TCommandReply &reply);
// Inputs and outputs of a DeviceSize reply, major and minor of a FirmwareVersion reply.
std::pair<int, int> Pair(const TCommandReply &reply);
} // namespace Reply

namespace Cmd {
// The state query and the setter of a switch.
TCommandFrame SwitchState(TSwitch which);
TCommandFrame SetSwitch(TSwitch which, bool on);
} // namespace Cmd
