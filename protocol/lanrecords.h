// Byte records of the network module's UDP discovery and configuration.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

constexpr uint16_t kSearchPort = 30600;
constexpr uint16_t kConfigPort = 30601;
constexpr int kModuleAnswerSize = 55;
constexpr int kModuleConfigSize = 76;
constexpr int kModuleFieldCount = 8; // texts per module in the found-module table

constexpr int kMacSize = 6;
constexpr int kIPv4Size = 4;
constexpr int kModuleNameSize = 32;
constexpr uint8_t kSearchProbe = 0x23;

// A datagram larger than this is not something a module sends; it is dropped unread.
constexpr int kMaxDatagramSize = 2048;
// A flood of distinct fake answers must not grow the table without bound: a real network has a
// handful of matrices, so anything past this many new modules in one search is ignored.
constexpr int kMaxModulesPerSearch = 64;

const QString kNoMACText = QStringLiteral("00-00-00-00-00-00");
const QString kNoIPText = QStringLiteral("0.0.0.0");
const QString kDefaultModuleName = QStringLiteral("TCP Module");
const QString kBroadcastAddress = QStringLiteral("255.255.255.255");

// Positions in one search answer.
namespace AnswerAt {
constexpr int MAC = 0;
constexpr int IP = 6;
constexpr int Gateway = 10;
constexpr int Mask = 14;
constexpr int ValueA = 18;
constexpr int ValueB = 20;
constexpr int Name = 22;
constexpr int DHCP = 54;
} // namespace AnswerAt

// Index k of a module's texts in the found-module table.
enum class TModuleField { MAC = 0, IP, Gateway, Mask, ValueA, ValueB, Name, DHCP };

using TModuleConfig = std::array<uint8_t, kModuleConfigSize>;

// Positions in the configuration record; the answer reuses the layout differently.
namespace ConfigAt {
constexpr int MAC = 0;
constexpr int IP = 6;
constexpr int Gateway = 10;
constexpr int Mask = 14;
constexpr int DHCP = 18;
constexpr int AnswerMAC = 19; // where the module reports its own MAC
constexpr int Mode = 25;
constexpr int Tag = 42;
constexpr int Status = 74;
constexpr int Checksum = 75;
} // namespace ConfigAt

constexpr uint8_t kModeAutoIP = 0x14;
constexpr uint8_t kModeStaticIP = 0x15;
constexpr uint8_t kConfigNotAnswer = 0xFF; // status of a request, never of a usable answer
constexpr uint8_t kConfigConflictBit = 0x20;
constexpr uint8_t kConfigFailureBit = 0x10;

enum class TConfigResult { Configured = 0, Failed = 1, Conflict = 2 };

// Low 8 bits of the sum of bytes 0..74 (status included).
uint8_t ConfigChecksum(const TModuleConfig &record);
// Conflict is tested before failure: a module may set both bits.
TConfigResult ConfigResultOf(uint8_t status);

QString IPv4Text(const uint8_t *bytes);
QString MACText(const uint8_t *bytes);

// The eight table texts of one 55-byte answer record, in TModuleField order.
QStringList ModuleTexts(const uint8_t *record);
// What ModuleField gives for a module that does not exist.
QString ModuleFieldDefault(int k);

QString ConfigIPText(const TModuleConfig &record);
QString ConfigGatewayText(const TModuleConfig &record);
QString ConfigMaskText(const TModuleConfig &record);
QString ConfigMACText(const TModuleConfig &record);

// A request record as the configuration flow builds it; status and checksum are left for
// SetModuleConfig. Addresses are ignored with autoIP.
struct TConfigRequest {
    std::array<uint8_t, kMacSize> mac{};
    QString tag;
    bool autoIP = false;
    std::array<uint8_t, kIPv4Size> ip{};
    std::array<uint8_t, kIPv4Size> gateway{};
    std::array<uint8_t, kIPv4Size> mask{};
};
TModuleConfig BuildConfigRecord(const TConfigRequest &request);
