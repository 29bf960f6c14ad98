#include "commands.h"

#include <QStringList>

uint16_t TCommandFrame::param(int k) const
{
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

bool IsReplyTo(const TCommandFrame &reply, const TCommandFrame &request)
{
    return reply[0] == kHeader1 && reply[1] == kHeader2 && reply[2] == request[2] &&
           reply[3] == request[3];
}

bool IsValidReply(const TCommandFrame &reply, const TCommandFrame &request)
{
    return reply[4] != kStatusRefused && FrameChecksum(reply) == reply[12] &&
           IsReplyTo(reply, request);
}

bool IsAnswerTo(const TCommandFrame &reply, const TCommandFrame &request)
{
    if (!IsReplyTo(reply, request))
        return false;
    const TCommandFrame routeRead = Cmd::ReadRoute(1);
    const TCommandFrame inputQuery = Cmd::InputConnection(1);
    const TCommandFrame outputQuery = Cmd::OutputConnection(1);
    const bool namesPort = IsReplyTo(request, routeRead) || IsReplyTo(request, inputQuery) ||
                           IsReplyTo(request, outputQuery);
    return !namesPort || reply[4] == request[4] || reply[4] == kStatusRefused;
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
    return QString::fromLatin1(spinner[tick % 4]);
}

namespace Cmd {
namespace {
uint16_t onOff(bool on)
{
    return on ? kOn : kOff;
}
constexpr uint16_t kEdidPortBase = 0xF000;
constexpr uint16_t kEdidUserStep = 0x0100;
constexpr uint16_t kEdidAllInputs = 0xF0FE;
} // namespace

TCommandFrame Route(int input, int output)
{
    return MakeFrame(0x02, 0x03, uint16_t(input), uint16_t(output));
}
TCommandFrame ReadRoute(int output)
{
    return MakeFrame(0x02, 0x01, uint16_t(output));
}
TCommandFrame DeviceType()
{
    return MakeFrame(0x01, 0x01, kWholeDevice);
}
TCommandFrame DeviceSize()
{
    return MakeFrame(0x01, 0x02, kWholeDevice);
}
TCommandFrame FirmwareVersion()
{
    return MakeFrame(0x01, 0x03, kWholeDevice);
}
TCommandFrame InputConnection(int input)
{
    return MakeFrame(0x01, 0x04, uint16_t(input));
}
TCommandFrame OutputConnection(int output)
{
    return MakeFrame(0x01, 0x05, uint16_t(output));
}
TCommandFrame ApmState()
{
    return MakeFrame(0x01, 0x0A, kWholeDevice);
}
TCommandFrame SetApm(bool on)
{
    return MakeFrame(0x01, 0x0B, onOff(on));
}
TCommandFrame BeeperState()
{
    return MakeFrame(0x01, 0x0C, kWholeDevice);
}
TCommandFrame SetBeeper(bool enable)
{
    return MakeFrame(0x01, 0x0D, onOff(enable));
}
TCommandFrame KeysState()
{
    return MakeFrame(0x01, 0x0E, kWholeDevice);
}
TCommandFrame SetKeys(bool unlock)
{
    return MakeFrame(0x01, 0x0F, onOff(unlock));
}
TCommandFrame IrState()
{
    return MakeFrame(0x04, 0x04, kWholeDevice);
}
TCommandFrame SetIr(bool enable)
{
    return MakeFrame(0x04, 0x03, onOff(enable));
}
TCommandFrame PowerState()
{
    return MakeFrame(0x10, 0x01, kWholeDevice, 0, kPowerKey3, kPowerKey4);
}
TCommandFrame SetPower(bool on)
{
    return MakeFrame(0x10, 0x02, onOff(on), 0, kPowerKey3, kPowerKey4);
}
TCommandFrame EdidPreStep()
{
    return MakeFrame(0x03, 0x08, kOff);
}
TCommandFrame EdidModeAll(uint16_t modeWord)
{
    return MakeFrame(0x03, 0x01, modeWord);
}
TCommandFrame EdidModeInput(uint16_t modeWord, int input)
{
    return MakeFrame(0x03, 0x02, modeWord, uint16_t(input));
}
TCommandFrame DefaultEdidAll()
{
    return MakeFrame(0x03, 0x09, kWholeDevice);
}
TCommandFrame DefaultEdidInput(int input)
{
    return MakeFrame(0x03, 0x0A, uint16_t(input));
}
TCommandFrame CopyEdidToAll(int output)
{
    return MakeFrame(0x03, 0x03, uint16_t(output));
}
TCommandFrame CopyEdidToInput(int output, int input)
{
    return MakeFrame(0x03, 0x04, uint16_t(output), uint16_t(input));
}
TCommandFrame ReadEdid(int output)
{
    return MakeFrame(0x03, 0x05, uint16_t(kEdidPortBase + output));
}
TCommandFrame DownloadEdidAll()
{
    return MakeFrame(0x03, 0x06, kEdidAllInputs);
}
TCommandFrame DownloadEdidInput(int input)
{
    return MakeFrame(0x03, 0x07, uint16_t(kEdidPortBase + input));
}
TCommandFrame DownloadEdidUser(int memory)
{
    return MakeFrame(0x03, 0x07, EdidUserWord(memory));
}
TCommandFrame Reboot()
{
    return MakeFrame(0x80, 0x02, kOn);
}
TCommandFrame AliveCheck()
{
    return MakeFrame(0x01, 0x01);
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
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
