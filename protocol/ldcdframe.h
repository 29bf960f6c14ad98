// The network module's 32-byte management frame, carried over the command link.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

constexpr int kLDCDFrameSize = 32;
using TLDCDFrame = std::array<uint8_t, kLDCDFrameSize>;

struct TLDCDResult {
    TLDCDFrame frame{};
    bool ok = false;
};

constexpr int kLDCDHeaderSize = 16;
// Written over every request and echoed by the module; a reply without it is not one.
constexpr std::array<uint8_t, kLDCDHeaderSize> kLDCDHeader{
    0x5C, 0x21, 0x9E, 0x7A, 0x03, 0xD4, 0xB8, 0x61, 0x4F, 0xE2, 0x97, 0x0B, 0xC6, 0x3A, 0x58, 0xED};

namespace LDCDAt {
constexpr int Command = 16;
constexpr int Param1 = 17; // query reply: major version
constexpr int Param2 = 18; // query reply: minor version
constexpr int DHCP = 19;
constexpr int IP = 20;
constexpr int Status = 30;
constexpr int Checksum = 31;
} // namespace LDCDAt

enum class TLDCDCommand : uint8_t { Query = 0x01, ResetDefaults = 0xFF };
constexpr uint8_t kLDCDNotReceived = 0xFF; // receive status of a request and of an invalid reply
// The address a reset gives the module.
constexpr std::array<uint8_t, 4> kLDCDDefaultIP{192, 168, 0, 100};

// Plain sum of bytes 0..30, low 8 bits (not negated, unlike the command frame).
uint8_t LDCDChecksum(const TLDCDFrame &frame);
// Header, receive status and checksum as every request carries them.
TLDCDFrame CompleteLDCDRequest(const TLDCDFrame &request);
bool IsValidLDCDReply(const TLDCDFrame &reply, const TLDCDFrame &request);
TLDCDFrame MakeLDCDQuery();
TLDCDFrame MakeLDCDReset();
// The diagnostic text of a frame under a title.
QString LDCDTraceText(const QString &title, const TLDCDFrame &frame);
