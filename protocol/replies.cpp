/*
 * Decodes the matrix's replies by reading fixed bytes: byte 6 carries a ReadRoute's input, a
 * connection answer and an on/off state, byte 4 a type code, and bytes 4 and 6 together a pair.
 * The Cmd half maps a switch to its query frame and its setter frame.
 */
#include "replies.h"

namespace {
constexpr int kFirstByte = 4; // low byte of parameter word 1
constexpr int kValueByte = 6; // low byte of parameter word 2: on/off and connection answers
constexpr uint8_t kAnswerOn = 0xFF;
// A connection query answers 0x00 for a device present and 0xFF for none.
constexpr uint8_t kPortPresent = 0x00;
constexpr uint8_t kPortAbsent = 0xFF;
} // namespace

namespace Reply {
std::optional<int> RoutedInput(const TCommandReply &reply)
{
    const int input = RawRoutedInput(reply);
    // A raw 0, for example, gives nothing here, while RawRoutedInput still returns the 0 for a
    // report.
    if (input < 1 || input > kPortCount)
        return std::nullopt;
    return input;
}

int RawRoutedInput(const TCommandReply &reply)
{
    return reply[kValueByte];
}

TPortState Connection(const TCommandReply &reply)
{
    switch (reply[kValueByte]) {
    case kPortPresent:
        return TPortState::Connected;
    case kPortAbsent:
        return TPortState::NotConnected;
    default:
        return TPortState::Unknown;
    }
}

bool IsOn(const TCommandReply &reply)
{
    return reply[kValueByte] == kAnswerOn;
}

int TypeCode(const TCommandReply &reply)
{
    return reply[kFirstByte];
}

std::pair<int, int> Pair(const TCommandReply &reply)
{
    return {reply[kFirstByte], reply[kValueByte]};
}
} // namespace Reply

namespace Cmd {
TCommandFrame SwitchState(TSwitch which)
{
    switch (which) {
    case TSwitch::IR:
        return IrState();
    case TSwitch::Keys:
        return KeysState();
    case TSwitch::Beeper:
        return BeeperState();
    case TSwitch::APM:
        // APM breaks out so that it, and any value outside the enum, ends in the APM frame below;
        // the function then returns a frame for every value.
        break;
    }
    return ApmState();
}

TCommandFrame SetSwitch(TSwitch which, bool on)
{
    switch (which) {
    case TSwitch::IR:
        return SetIr(on);
    case TSwitch::Keys:
        return SetKeys(on);
    case TSwitch::Beeper:
        return SetBeeper(on);
    case TSwitch::APM:
        // As in SwitchState: APM and any unlisted value reach the SetApm return after the switch.
        break;
    }
    return SetApm(on);
}
} // namespace Cmd
