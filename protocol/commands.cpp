/*
 * Builds and checks the command frames of the matrix link: two header bytes, a command and a
 * sub-command byte, four 16-bit parameters stored low byte first from byte 4, and a last checksum
 * byte that brings the byte sum to zero. InitFrame, MakeFrame and CompleteFrame set every field
 * first and compute the checksum last, so any later change to a field needs a new checksum.
 * IsReplyTo, IsValidReply and IsAnswerTo match a received frame against the request it answers.
 * The Cmd functions name each request the program sends, while SpinnerText and HexText format
 * progress and trace text.
 */
#include "commands.h"

#include <QStringList>
#include <algorithm>

uint16_t TCommandFrame::param(int k) const
{
    // Parameter k, counted from 1, sits at bytes 4 + 2(k-1) and the next byte, low byte first: P1
    // at 4 and 5, P4 at 10 and 11. P1's low byte is also byte 4, the byte that replies use for
    // their status.
    const int low = 4 + 2 * (k - 1);
    return uint16_t(bytes[size_t(low)] | (bytes[size_t(low + 1)] << 8));
}

void TCommandFrame::setParam(int k, uint16_t value)
{
    const int low = 4 + 2 * (k - 1);
    bytes[size_t(low)] = LowByte(value);
    bytes[size_t(low + 1)] = HighByte(value);
}

QByteArray TCommandFrame::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), kFrameSize);
}

TCommandFrame TCommandFrame::fromBytes(const uint8_t *data, int n)
{
    TCommandFrame f;
    // Input shorter than a frame leaves the remaining bytes zero; bytes past a frame are ignored.
    for (int i = 0; i < kFrameSize && i < n; ++i)
        f.bytes[size_t(i)] = data[i];
    return f;
}

void InitFrame(TCommandFrame &frame)
{
    frame.bytes.fill(0);
    frame[0] = kHeader1;
    frame[1] = kHeader2;
}

uint8_t SumChecksum(const uint8_t *bytes, int n)
{
    unsigned sum = 0;
    for (int i = 0; i < n; ++i)
        sum += bytes[i];
    // Negating the sum makes the checksum complete it to 0 modulo 256. For example, bytes 0x10 and
    // 0x20 sum to 0x30, the checksum is 0xD0, and 0x30 + 0xD0 = 0x100.
    return uint8_t(-sum);
}

uint8_t SumChecksum(const QByteArray &bytes)
{
    return SumChecksum(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

uint8_t FrameChecksum(const TCommandFrame &frame)
{
    return SumChecksum(frame.bytes.data(), kFrameSize - 1);
}

TCommandFrame CompleteFrame(const TCommandFrame &request)
{
    TCommandFrame frame;
    InitFrame(frame);
    // Only the command, sub-command and parameter bytes (2 to 11) are taken from the request. The
    // header and checksum are always rebuilt, so whatever the caller put there is ignored.
    std::copy(request.bytes.begin() + 2, request.bytes.begin() + 12, frame.bytes.begin() + 2);
    frame[12] = FrameChecksum(frame);
    return frame;
}

bool IsReplyTo(const TCommandFrame &reply, const TCommandFrame &request)
{
    // This matches only the header and the command pair; it checks neither the checksum nor the
    // status.
    return reply[0] == kHeader1 && reply[1] == kHeader2 && reply[2] == request[2] &&
           reply[3] == request[3];
}

bool IsValidReply(const TCommandFrame &reply, const TCommandFrame &request)
{
    // A refused status makes a reply invalid even when its checksum and command pair match.
    return reply[4] != kStatusRefused && FrameChecksum(reply) == reply[12] &&
           IsReplyTo(reply, request);
}

bool IsAnswerTo(const TCommandFrame &reply, const TCommandFrame &request)
{
    if (!IsReplyTo(reply, request))
        return false;
    const TCode code = request.code();
    // For the three codes that name a port, byte 4 must echo the request's port or carry the
    // refused status; for any other code, matching the command pair is enough.
    const bool namesPort = code == TCode::ReadRoute || code == TCode::InputConnection ||
                           code == TCode::OutputConnection;
    return !namesPort || reply[4] == request[4] || reply[4] == kStatusRefused;
}

TCommandFrame MakeFrame(TCode code, uint16_t p1, uint16_t p2, uint16_t p3, uint16_t p4)
{
    return MakeFrame(CommandByte(code), SubCommandByte(code), p1, p2, p3, p4);
}

TCommandFrame MakeFrame(uint8_t command, uint8_t subCommand, uint16_t p1, uint16_t p2, uint16_t p3,
                        uint16_t p4)
{
    TCommandFrame f;
    InitFrame(f);
    f[2] = command;
    f[3] = subCommand;
    f.setParam(1, p1);
    f.setParam(2, p2);
    f.setParam(3, p3);
    f.setParam(4, p4);
    f[12] = FrameChecksum(f);
    return f;
}

QString SpinnerText(int tick)
{
    static const char *const spinner[] = {"/", "-", "\\", "|"};
    // The tick is taken modulo 4, so the four characters repeat in turn.
    return QString::fromLatin1(spinner[tick % 4]);
}

namespace Cmd {
namespace {
uint16_t onOff(bool on)
{
    return on ? kOn : kOff;
}
// Each user memory is one high-byte step above the base: EdidUserWord(2) is kEdidPortBase + 0x200.
constexpr uint16_t kEdidUserStep = 0x0100;
constexpr uint16_t kEdidAllInputs = 0xF0FE;
} // namespace

TCommandFrame Route(int input, int output)
{
    return MakeFrame(TCode::Route, uint16_t(input), uint16_t(output));
}
TCommandFrame ReadRoute(int output)
{
    return MakeFrame(TCode::ReadRoute, uint16_t(output));
}
TCommandFrame DeviceType()
{
    return MakeFrame(TCode::DeviceType, kWholeDevice);
}
TCommandFrame DeviceSize()
{
    return MakeFrame(TCode::DeviceSize, kWholeDevice);
}
TCommandFrame FirmwareVersion()
{
    return MakeFrame(TCode::FirmwareVersion, kWholeDevice);
}
TCommandFrame InputConnection(int input)
{
    return MakeFrame(TCode::InputConnection, uint16_t(input));
}
TCommandFrame OutputConnection(int output)
{
    return MakeFrame(TCode::OutputConnection, uint16_t(output));
}
TCommandFrame ApmState()
{
    return MakeFrame(TCode::ApmState, kWholeDevice);
}
TCommandFrame SetApm(bool on)
{
    return MakeFrame(TCode::SetApm, onOff(on));
}
TCommandFrame BeeperState()
{
    return MakeFrame(TCode::BeeperState, kWholeDevice);
}
TCommandFrame SetBeeper(bool enable)
{
    return MakeFrame(TCode::SetBeeper, onOff(enable));
}
TCommandFrame KeysState()
{
    return MakeFrame(TCode::KeysState, kWholeDevice);
}
TCommandFrame SetKeys(bool unlock)
{
    return MakeFrame(TCode::SetKeys, onOff(unlock));
}
TCommandFrame IrState()
{
    return MakeFrame(TCode::IrState, kWholeDevice);
}
TCommandFrame SetIr(bool enable)
{
    return MakeFrame(TCode::SetIr, onOff(enable));
}
TCommandFrame PowerState()
{
    // Both power frames carry kPowerKey3 and kPowerKey4 as P3 and P4.
    return MakeFrame(TCode::PowerState, kWholeDevice, 0, kPowerKey3, kPowerKey4);
}
TCommandFrame SetPower(bool on)
{
    return MakeFrame(TCode::SetPower, onOff(on), 0, kPowerKey3, kPowerKey4);
}
TCommandFrame EdidPreStep()
{
    return MakeFrame(TCode::EdidPreStep, kOff);
}
TCommandFrame EdidModeAll(uint16_t modeWord)
{
    return MakeFrame(TCode::EdidModeAll, modeWord);
}
TCommandFrame EdidModeInput(uint16_t modeWord, int input)
{
    return MakeFrame(TCode::EdidModeInput, modeWord, uint16_t(input));
}
TCommandFrame DefaultEdidAll()
{
    return MakeFrame(TCode::DefaultEdidAll, kWholeDevice);
}
TCommandFrame DefaultEdidInput(int input)
{
    return MakeFrame(TCode::DefaultEdidInput, uint16_t(input));
}
TCommandFrame CopyEdidToAll(int output)
{
    return MakeFrame(TCode::CopyEdidToAll, uint16_t(output));
}
TCommandFrame CopyEdidToInput(int output, int input)
{
    return MakeFrame(TCode::CopyEdidToInput, uint16_t(output), uint16_t(input));
}
TCommandFrame ReadEdid(int output)
{
    // Ports are sent offset by kEdidPortBase, so output 3 becomes kEdidPortBase + 3.
    return MakeFrame(TCode::ReadEdid, uint16_t(kEdidPortBase + output));
}
TCommandFrame DownloadEdidAll()
{
    return MakeFrame(TCode::DownloadEdidAll, kEdidAllInputs);
}
TCommandFrame DownloadEdidInput(int input)
{
    return MakeFrame(TCode::DownloadEdid, uint16_t(kEdidPortBase + input));
}
TCommandFrame DownloadEdidUser(int memory)
{
    return MakeFrame(TCode::DownloadEdid, EdidUserWord(memory));
}
TCommandFrame Reboot()
{
    return MakeFrame(TCode::Reboot, kOn);
}
TCommandFrame AliveCheck()
{
    // A device-type query with every parameter left at its default, used by AwaitReboot as its
    // probe.
    return MakeFrame(TCode::DeviceType);
}

uint16_t EdidModeWord(int builtInNumber)
{
    return uint16_t(kEdidPortBase + builtInNumber);
}
uint16_t EdidUserWord(int slot)
{
    return uint16_t(kEdidPortBase + slot * kEdidUserStep);
}
} // namespace Cmd

QString HexText(const QByteArray &bytes)
{
    // Upper-case hex with a space between bytes: 0x0a and 0xff become "0A FF".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
