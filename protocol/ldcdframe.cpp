/*
 * Builds, checks and prints the 32-byte management frames. A caller makes the body with
 * MakeLDCDQuery or MakeLDCDReset. CompleteLDCDRequest then stamps the header, the not-received
 * status and the checksum. IsValidLDCDReply accepts a reply only if its status is set, its
 * checksum adds up and its first 16 bytes match the request.
 */
#include "ldcdframe.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

namespace {
constexpr int kByteMask = 0xFF;
const QString kCRLF = QStringLiteral("\r\n");

QString Hex(uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

uint8_t LDCDChecksum(const TLDCDFrame &frame)
{
    return uint8_t(std::accumulate(frame.begin(), frame.begin() + LDCDAt::Checksum, 0u) &
                   kByteMask);
}

TLDCDFrame CompleteLDCDRequest(const TLDCDFrame &request)
{
    TLDCDFrame frame = request;
    frame[LDCDAt::Status] = kLDCDNotReceived;
    // The checksum is computed last, after the header and status are in place, because it covers
    // both.
    std::copy(kLDCDHeader.begin(), kLDCDHeader.end(), frame.begin());
    frame[LDCDAt::Checksum] = LDCDChecksum(frame);
    return frame;
}

bool IsValidLDCDReply(const TLDCDFrame &reply, const TLDCDFrame &request)
{
    // The header is compared with the request rather than with kLDCDHeader, so the request passed
    // here must be the completed frame, not the bare body.
    return reply[LDCDAt::Status] != kLDCDNotReceived &&
           reply[LDCDAt::Checksum] == LDCDChecksum(reply) &&
           std::equal(reply.begin(), reply.begin() + kLDCDHeaderSize, request.begin());
}

TLDCDFrame MakeLDCDQuery()
{
    TLDCDFrame frame{};
    frame[LDCDAt::Command] = uint8_t(TLDCDCommand::Query);
    return frame;
}

TLDCDFrame MakeLDCDReset()
{
    TLDCDFrame frame{};
    frame[LDCDAt::Command] = uint8_t(TLDCDCommand::ResetDefaults);
    // DHCP stays 0 and the IP bytes get kLDCDDefaultIP; every other body byte is zero.
    frame[LDCDAt::DHCP] = 0;
    std::copy(kLDCDDefaultIP.begin(), kLDCDDefaultIP.end(), frame.begin() + LDCDAt::IP);
    return frame;
}

QString LDCDTraceText(const QString &title, const TLDCDFrame &frame)
{
    QString header;
    for (int i = 0; i < kLDCDHeaderSize; ++i)
        header += Hex(frame[size_t(i)]) + QLatin1Char(' ');
    QStringList ip;
    for (int i = 0; i < 4; ++i)
        ip << Hex(frame[size_t(LDCDAt::IP + i)]);
    return title + kCRLF + QStringLiteral("header:") + header + kCRLF + QStringLiteral("command:") +
           Hex(frame[LDCDAt::Command]) + kCRLF + QStringLiteral("param1:") +
           Hex(frame[LDCDAt::Param1]) + QStringLiteral("; param2:") + Hex(frame[LDCDAt::Param2]) +
           kCRLF + QStringLiteral("DHCP:") + Hex(frame[LDCDAt::DHCP]) + kCRLF +
           QStringLiteral("IPAddr:") + ip.join(QLatin1Char(' ')) + kCRLF +
           QStringLiteral("ReveiveOK:") + Hex(frame[LDCDAt::Status]) + kCRLF +
           QStringLiteral("CheckSum:") + Hex(frame[LDCDAt::Checksum]) + kCRLF +
           QStringLiteral("///////////////////////////////////////");
}
