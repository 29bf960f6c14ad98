/*
 * Reads the module's 55-byte search answers into table texts and builds and checks the 76-byte
 * configuration records, with every byte offset taken from AnswerAt or ConfigAt. ModuleTexts gives
 * one answer's eight texts in TModuleField order, and ModuleFieldDefault gives what fills each
 * slot for a module that is not there. BuildConfigRecord fills a request's MAC, tag, mode and
 * addresses, while ConfigChecksum and ConfigResultOf handle the last two bytes.
 */
#include "lanrecords.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr int kByteMask = 0xFF;

uint16_t BigEndian16(const uint8_t *bytes)
{
    // The high byte comes first: 0x12 0x34 gives 0x1234, which is 4660.
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

// The name ends at the first zero byte or after 32 bytes. Control characters are blanked:
// the name ends up in the device entry, which is written to the settings file as one line, so
// a line break from the network must not be able to add keys or sections there.
QString ModuleName(const uint8_t *bytes)
{
    const auto *end = std::find(bytes, bytes + kModuleNameSize, uint8_t(0));
    QString name = QString::fromLatin1(reinterpret_cast<const char *>(bytes), int(end - bytes));
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return name;
}

void CopyOctets(const std::array<uint8_t, kIPv4Size> &from, TModuleConfig &to, int at)
{
    std::copy(from.begin(), from.end(), to.begin() + at);
}
} // namespace

uint8_t ConfigChecksum(const TModuleConfig &record)
{
    // The sum stops short of the checksum byte at 75 and is kept in an unsigned int, which 75
    // bytes of at most 255 cannot overflow; only the low 8 bits are kept, so a sum of 0x1234 gives
    // 0x34.
    return uint8_t(std::accumulate(record.begin(), record.begin() + ConfigAt::Checksum, 0u) &
                   kByteMask);
}

TConfigResult ConfigResultOf(uint8_t status)
{
    if (status == 0)
        return TConfigResult::Configured;
    if (status & kConfigConflictBit)
        return TConfigResult::Conflict;
    // Any non-zero status without the conflict bit is Failed, whether or not the failure bit is
    // set.
    return TConfigResult::Failed;
}

QString IPv4Text(const uint8_t *bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString MACText(const uint8_t *bytes)
{
    QStringList parts;
    for (int i = 0; i < kMacSize; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

QStringList ModuleTexts(const uint8_t *record)
{
    return {MACText(record + AnswerAt::MAC),
            IPv4Text(record + AnswerAt::IP),
            IPv4Text(record + AnswerAt::Gateway),
            IPv4Text(record + AnswerAt::Mask),
            QString::number(BigEndian16(record + AnswerAt::ValueA)),
            QString::number(BigEndian16(record + AnswerAt::ValueB)),
            ModuleName(record + AnswerAt::Name),
            QString::number(record[AnswerAt::DHCP])};
}

QString ModuleFieldDefault(int k)
{
    // The int is cast straight to the enum, so a k outside 0..7 matches no case and falls through
    // to the empty text, as ValueA and ValueB do.
    switch (TModuleField(k)) {
    case TModuleField::MAC:
        return kNoMACText;
    case TModuleField::IP:
    case TModuleField::Gateway:
    case TModuleField::Mask:
        return kNoIPText;
    case TModuleField::Name:
        return kDefaultModuleName;
    case TModuleField::DHCP:
        return QStringLiteral("0");
    case TModuleField::ValueA:
    case TModuleField::ValueB:
        break;
    }
    return {};
}

QString ConfigIPText(const TModuleConfig &record)
{
    return IPv4Text(record.data() + ConfigAt::IP);
}
QString ConfigGatewayText(const TModuleConfig &record)
{
    return IPv4Text(record.data() + ConfigAt::Gateway);
}
QString ConfigMaskText(const TModuleConfig &record)
{
    return IPv4Text(record.data() + ConfigAt::Mask);
}
QString ConfigMACText(const TModuleConfig &record)
{
    return MACText(record.data() + ConfigAt::AnswerMAC);
}

TModuleConfig BuildConfigRecord(const TConfigRequest &request)
{
    TModuleConfig record{};
    std::copy(request.mac.begin(), request.mac.end(), record.begin() + ConfigAt::MAC);
    // A tag longer than 32 Latin-1 bytes is cut to 32, and a shorter one leaves the rest of the
    // field zero.
    const QByteArray tag = request.tag.toLatin1().left(kModuleNameSize);
    std::copy(tag.begin(), tag.end(), record.begin() + ConfigAt::Tag);
    // With autoIP the address bytes stay zero and DHCP is set to 1; the static branch leaves DHCP
    // at zero.
    if (request.autoIP) {
        record[ConfigAt::DHCP] = 1;
        record[ConfigAt::Mode] = kModeAutoIP;
    } else {
        record[ConfigAt::Mode] = kModeStaticIP;
        CopyOctets(request.ip, record, ConfigAt::IP);
        CopyOctets(request.gateway, record, ConfigAt::Gateway);
        CopyOctets(request.mask, record, ConfigAt::Mask);
    }
    return record;
}
