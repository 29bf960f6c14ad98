// Frame layout, byte helpers and the command set shared by every part of the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

enum class TControlMode { cmLAN = 0, cmCOM = 1 };
enum class TUDPMode { umBROADCAST = 0, umNORMAL = 1 };

constexpr int kFrameSize = 13;
constexpr int kBlockPacketSize = 270; // 13-byte header + data checksum + 256 data bytes
constexpr int kBlockDataMax = 256;
constexpr int kBlockDataOffset = 14;
constexpr int kBlockDataChecksumOffset = 13;

constexpr uint8_t kHeader1 = 0xA5;
constexpr uint8_t kHeader2 = 0x5B;

// Values the matrix puts in byte 4 of a reply.
constexpr uint8_t kStatusRefused = 0xFF;
constexpr uint8_t kStatusAccepted = 0x00;
constexpr uint8_t kStatusReady = 0xAA;
constexpr uint8_t kStatusWriteRefused = 0x44; // 'D': a firmware part may not be written

// Block markers in P1 of a block packet.
constexpr uint16_t kMarkerMore = 0x00AA;
constexpr uint16_t kMarkerLast = 0x0056;  // 'V'
constexpr uint16_t kMarkerNext = 0x0000;  // read: send the next block
constexpr uint16_t kMarkerAgain = 0x00FF; // read: send the same block again

// On and off codes of the power and switch commands.
constexpr uint16_t kOn = 0x000F;
constexpr uint16_t kOff = 0x00F0;
// P1 of the queries that address the whole device, and of the all-inputs forms.
constexpr uint16_t kWholeDevice = 0x00FE;
// Fixed P3/P4 of both power commands.
constexpr uint16_t kPowerKey3 = 0xD22D;
constexpr uint16_t kPowerKey4 = 0x2ED3;

constexpr int kPortCount = 8;

// The command set's codes, in one table: the command byte (frame byte 2) in the high half, the
// sub-command (byte 3) in the low half. The builders in Cmd, the log's words and the session's
// reading of replies all name a command by its code here.
enum class TCode : uint16_t {
    DeviceType = 0x0101, // with no parameter at all, the alive check
    DeviceSize = 0x0102,
    FirmwareVersion = 0x0103,
    InputConnection = 0x0104,
    OutputConnection = 0x0105,
    ApmState = 0x010A,
    SetApm = 0x010B,
    BeeperState = 0x010C,
    SetBeeper = 0x010D,
    KeysState = 0x010E,
    SetKeys = 0x010F,
    ReadRoute = 0x0201,
    Route = 0x0203,
    EdidModeAll = 0x0301,
    EdidModeInput = 0x0302,
    CopyEdidToAll = 0x0303,
    CopyEdidToInput = 0x0304,
    ReadEdid = 0x0305,
    DownloadEdidAll = 0x0306,
    DownloadEdid = 0x0307, // to one input or a user memory
    EdidPreStep = 0x0308,
    DefaultEdidAll = 0x0309,
    DefaultEdidInput = 0x030A,
    SetIr = 0x0403,
    IrState = 0x0404,
    PowerState = 0x1001,
    SetPower = 0x1002,
    MainFirmwarePart = 0x2001, // announces the main part, which reboots the matrix once written
    Reboot = 0x8002,
};
constexpr uint8_t CommandByte(TCode code)
{
    return uint8_t(uint16_t(code) >> 8);
}
constexpr uint8_t SubCommandByte(TCode code)
{
    return uint8_t(uint16_t(code) & 0xFF);
}
// The command byte every EDID command shares; an EDID block's header carries it too.
constexpr uint8_t kEdidCommand = CommandByte(TCode::ReadEdid);
// The command byte of a firmware part's announcing frame; its sub-command is the part's type.
constexpr uint8_t kFirmwareCommand = CommandByte(TCode::MainFirmwarePart);
// P1 of the EDID commands that name a port (or a built-in mode, or a user memory) adds it here.
constexpr uint16_t kEdidPortBase = 0xF000;

struct TCommandFrame {
    std::array<uint8_t, kFrameSize> bytes{};

    uint8_t &operator[](int i) { return bytes[size_t(i)]; }
    uint8_t operator[](int i) const { return bytes[size_t(i)]; }
    uint8_t command() const { return bytes[2]; }
    uint8_t subCommand() const { return bytes[3]; }
    TCode code() const { return TCode(command() << 8 | subCommand()); }
    // Parameter word k (1..4), little-endian in bytes 4+2(k-1).
    uint16_t param(int k) const;
    void setParam(int k, uint16_t value);
    QByteArray toByteArray() const;
    static TCommandFrame fromBytes(const uint8_t *data, int n);
};

struct TCommandReply {
    TCommandFrame frame;
    bool Ok = false;

    uint8_t operator[](int i) const { return frame[i]; }
};

inline uint8_t LowByte(uint16_t w)
{
    return uint8_t(w & 0xFF);
}
inline uint8_t HighByte(uint16_t w)
{
    return uint8_t(w >> 8);
}
inline uint16_t MakeWord16(int high, int low)
{
    return uint16_t(((high & 0xFF) << 8) + (low & 0xFF));
}

void InitFrame(TCommandFrame &frame);
uint8_t FrameChecksum(const TCommandFrame &frame);
// The frame sent for a request: the caller supplies bytes 2..11; header and checksum are always
// the link's.
TCommandFrame CompleteFrame(const TCommandFrame &request);
uint8_t SumChecksum(const uint8_t *bytes, int n);
uint8_t SumChecksum(const QByteArray &bytes);
bool IsReplyTo(const TCommandFrame &reply, const TCommandFrame &request);
// The full rule for a plain command: not refused, checksum right, answers the request.
bool IsValidReply(const TCommandFrame &reply, const TCommandFrame &request);
// Whether a frame that arrived belongs to this request at all: header, command and sub-command,
// and the port where the reply names it (the route read and the connection queries echo it in
// byte 4, unless they refuse). A frame that is not is some other request's late answer.
bool IsAnswerTo(const TCommandFrame &reply, const TCommandFrame &request);

// A complete frame: header, command, parameters and checksum.
TCommandFrame MakeFrame(uint8_t command, uint8_t subCommand, uint16_t p1 = 0, uint16_t p2 = 0,
                        uint16_t p3 = 0, uint16_t p4 = 0);
TCommandFrame MakeFrame(TCode code, uint16_t p1 = 0, uint16_t p2 = 0, uint16_t p3 = 0,
                        uint16_t p4 = 0);

// Spinner characters of moving progress texts, taken in turn.
QString SpinnerText(int tick);

// The command set: builders for every single-frame command.
namespace Cmd {
TCommandFrame Route(int input, int output);
TCommandFrame ReadRoute(int output);
TCommandFrame DeviceType();
TCommandFrame DeviceSize();
TCommandFrame FirmwareVersion();
TCommandFrame InputConnection(int input);
TCommandFrame OutputConnection(int output);
TCommandFrame ApmState();
TCommandFrame SetApm(bool on);
TCommandFrame BeeperState();
TCommandFrame SetBeeper(bool enable);
TCommandFrame KeysState();
TCommandFrame SetKeys(bool unlock);
TCommandFrame IrState();
TCommandFrame SetIr(bool enable);
TCommandFrame PowerState();
TCommandFrame SetPower(bool on);
TCommandFrame EdidPreStep();
TCommandFrame EdidModeAll(uint16_t modeWord);
TCommandFrame EdidModeInput(uint16_t modeWord, int input);
TCommandFrame DefaultEdidAll();
TCommandFrame DefaultEdidInput(int input);
TCommandFrame CopyEdidToAll(int output);
TCommandFrame CopyEdidToInput(int output, int input);
TCommandFrame ReadEdid(int output);
TCommandFrame DownloadEdidAll();
TCommandFrame DownloadEdidInput(int input);
TCommandFrame DownloadEdidUser(int memory); // memory 1 or 2
TCommandFrame Reboot();
TCommandFrame AliveCheck();

// Mode words of the EDID mode commands.
uint16_t EdidModeWord(int builtInNumber); // 1..15
uint16_t EdidUserWord(int slot);          // 1 or 2
} // namespace Cmd

// Upper-case hex of bytes, separated by blanks ("A5 5B 02").
QString HexText(const QByteArray &bytes);
