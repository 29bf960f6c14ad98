// The simulator's own frame code. Deliberately independent of protocol/: a misreading of the
// protocol that lived in one shared helper would pass every test that talks to itself.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

namespace mxsim {

constexpr int kFrameLen = 13;  // A5 5B cmd sub P1 P2 P3 P4 checksum
constexpr int kBlockLen = 270; // 13-byte header + data checksum + 256 data bytes
constexpr int kBlockDataMax = 256;
constexpr int kBlockHeadLen = 14;    // header + data checksum
constexpr int kMgmtLen = 32;         // network-module management ("LDCD") frame
constexpr int kModuleAnswerLen = 55; // UDP search answer record
constexpr int kModuleConfigLen = 76; // UDP configuration record

constexpr uint8_t kHead1 = 0xA5;
constexpr uint8_t kHead2 = 0x5B;
constexpr uint16_t kOn = 0x000F;
constexpr uint16_t kOff = 0x00F0;
constexpr uint16_t kWhole = 0x00FE;
constexpr uint16_t kPowerP3 = 0xD22D;
constexpr uint16_t kPowerP4 = 0x2ED3;
constexpr uint16_t kMarkMore = 0x00AA;
constexpr uint16_t kMarkLast = 0x0056;
constexpr uint16_t kMarkNext = 0x0000;
constexpr uint16_t kMarkAgain = 0x00FF;

constexpr uint8_t kStOk = 0x00;
constexpr uint8_t kStReady = 0xAA;
constexpr uint8_t kStRefused = 0xFF;
constexpr uint8_t kStWriteRefused = 0x44;

extern const std::array<uint8_t, 16> kMgmtHeader;

// Two's complement of the byte sum, modulo 256 (frame, block data, firmware part header).
uint8_t negSum(QByteArrayView bytes);
// Plain byte sum, low 8 bits (management frame over 0..30, configuration record over 0..74).
uint8_t plainSum(QByteArrayView bytes);

inline uint8_t at(QByteArrayView b, int i)
{
    return uint8_t(b[i]);
}
inline uint16_t wordAt(QByteArrayView b, int offset)
{
    return uint16_t(at(b, offset) | (at(b, offset + 1) << 8));
}
void setWordAt(QByteArray &b, int offset, uint16_t value);

// Parameter word k (1..4) of a frame or block header.
inline uint16_t param(QByteArrayView f, int k)
{
    return wordAt(f, 4 + 2 * (k - 1));
}
inline void setParam(QByteArray &f, int k, uint16_t v)
{
    setWordAt(f, 4 + 2 * (k - 1), v);
}

uint8_t frameSum(QByteArrayView frame); // checksum of bytes 0..11
bool frameSumOk(QByteArrayView frame);
void fixFrameSum(QByteArray &frame);
QByteArray makeFrame(uint8_t cmd, uint8_t sub, uint16_t p1 = 0, uint16_t p2 = 0, uint16_t p3 = 0,
                     uint16_t p4 = 0);

// Block packet: header (cmd, sub, P1 marker, P2 = data.size(), P3, P4), data checksum, data,
// zero padded to padTo bytes when padTo > 14 + n.
QByteArray makeBlock(uint8_t cmd, uint8_t sub, uint16_t marker, QByteArrayView data,
                     uint16_t p3 = 0, uint16_t p4 = 0, int padTo = kBlockLen);
// Data length stated in P2, clamped to what a block can hold.
int blockDataLen(QByteArrayView header);
QByteArray blockData(QByteArrayView block);
bool blockDataSumOk(QByteArrayView block);

bool isMgmtHeaderPrefix(QByteArrayView bytes); // the first min(n,16) bytes match
uint8_t mgmtSum(QByteArrayView frame);         // plain sum of bytes 0..30
void fixMgmtSum(QByteArray &frame);

uint8_t configSum(QByteArrayView record); // plain sum of bytes 0..74
void fixConfigSum(QByteArray &record);

QString hexUpper(QByteArrayView bytes);       // "A5 5B 02 ..."
QByteArray fromHexLoose(const QString &text); // accepts blanks, ':' and '-'

} // namespace mxsim
