#include "exchangetext.h"

#include "commands.h"
#include "ldcdframe.h"
#include "replies.h"

#include <QStringList>

namespace {
using TDirection = TLinkExchange::TDirection;

constexpr uint8_t kEdidCommand = 0x03;
constexpr uint16_t kEdidPortBase = 0xF000;
constexpr int kPortByte = 4; // a reply names its port here

uint16_t Code(const TCommandFrame &f)
{
    return uint16_t(f.command() << 8 | f.subCommand());
}

bool IsWellFormed(const TCommandFrame &f)
{
    return f[0] == kHeader1 && f[1] == kHeader2 && FrameChecksum(f) == f[12];
}

// Queries answer with a port or value in byte 4; every other reply puts its status there.
bool IsQuery(const TCommandFrame &f)
{
    switch (Code(f)) {
    case 0x0101:
    case 0x0102:
    case 0x0103:
    case 0x0104:
    case 0x0105:
    case 0x010A:
    case 0x010C:
    case 0x010E:
    case 0x0201:
    case 0x0404:
    case 0x1001:
        return true;
    default:
        return false;
    }
}

QString OnOff(uint16_t word)
{
    return word == kOn ? QStringLiteral("on") : QStringLiteral("off");
}

QString Port(const QString &name, int n)
{
    return name + QString::number(n);
}

// What a 13-byte frame asks of the matrix.
QString RequestMeaning(const TCommandFrame &f, int block)
{
    const int p1 = f.param(1);
    const int p2 = f.param(2);
    switch (Code(f)) {
    case 0x0203:
        return QStringLiteral("route input %1 to output %2").arg(p1).arg(p2);
    case 0x0201:
        return QStringLiteral("read route of output %1").arg(p1);
    case 0x0101:
        return QStringLiteral("query device type");
    case 0x0102:
        return QStringLiteral("query device size");
    case 0x0103:
        return QStringLiteral("query firmware version");
    case 0x0104:
        return QStringLiteral("query ") + Port(QStringLiteral("Input"), p1) +
               QStringLiteral(" connection");
    case 0x0105:
        return QStringLiteral("query ") + Port(QStringLiteral("Output"), p1) +
               QStringLiteral(" connection");
    case 0x010A:
        return QStringLiteral("query APM");
    case 0x010B:
        return QStringLiteral("set APM ") + OnOff(uint16_t(p1));
    case 0x010C:
        return QStringLiteral("query beeper");
    case 0x010D:
        return QStringLiteral("set beeper ") + OnOff(uint16_t(p1));
    case 0x010E:
        return QStringLiteral("query panel keys");
    case 0x010F:
        return p1 == kOn ? QStringLiteral("unlock panel keys") : QStringLiteral("lock panel keys");
    case 0x0404:
        return QStringLiteral("query IR");
    case 0x0403:
        return QStringLiteral("set IR ") + OnOff(uint16_t(p1));
    case 0x1001:
        return QStringLiteral("query power");
    case 0x1002:
        return QStringLiteral("power ") + OnOff(uint16_t(p1));
    case 0x0305:
        if (block > 0)
            return QStringLiteral("ask for EDID block %1").arg(block);
        return QStringLiteral("read EDID of output %1").arg(p1 - kEdidPortBase);
    default:
        break;
    }
    if (f.command() == kEdidCommand)
        return QStringLiteral("EDID command %1").arg(f.subCommand(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("command %1:%2")
        .arg(f.command(), 2, 16, QLatin1Char('0'))
        .arg(f.subCommand(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// What a 13-byte reply tells.
QString ReplyMeaning(const TCommandFrame &f)
{
    TCommandReply reply;
    reply.frame = f;
    const int port = f[kPortByte];
    QString words;
    switch (Code(f)) {
    case 0x0201:
        words = Port(QStringLiteral("Output"), port) + QStringLiteral(" from input ") +
                QString::number(Reply::RawRoutedInput(reply));
        break;
    case 0x0104:
    case 0x0105: {
        const QString name =
            f.subCommand() == 0x04 ? QStringLiteral("Input") : QStringLiteral("Output");
        switch (Reply::Connection(reply)) {
        case TPortState::Connected:
            words = Port(name, port) + QStringLiteral(" connected");
            break;
        case TPortState::NotConnected:
            words = Port(name, port) + QStringLiteral(" not connected");
            break;
        case TPortState::Unknown:
            words = Port(name, port) + QStringLiteral(" connection unknown");
            break;
        }
        break;
    }
    case 0x1001:
        words = Reply::IsOn(reply) ? QStringLiteral("power on") : QStringLiteral("power off");
        break;
    case 0x0101:
        words = QStringLiteral("device type %1").arg(Reply::TypeCode(reply));
        break;
    case 0x0102:
        words = QStringLiteral("%1 inputs, %2 outputs")
                    .arg(Reply::Pair(reply).first)
                    .arg(Reply::Pair(reply).second);
        break;
    case 0x0103:
        words = QStringLiteral("version %1.%2")
                    .arg(Reply::Pair(reply).first)
                    .arg(Reply::Pair(reply).second);
        break;
    case 0x010A:
    case 0x010C:
    case 0x010E:
    case 0x0404:
        words = Reply::IsOn(reply) ? QStringLiteral("on") : QStringLiteral("off");
        break;
    default:
        words = f[kPortByte] == kStatusRefused ? QStringLiteral("refused") : QStringLiteral("done");
        break;
    }
    if (!IsWellFormed(f))
        words += QStringLiteral(" (invalid frame)");
    return QStringLiteral("reply: ") + words;
}

QString BlockMeaning(const TLinkExchange &e)
{
    const TCommandFrame header = TCommandFrame::fromBytes(
        reinterpret_cast<const uint8_t *>(e.bytes.constData()), kFrameSize);
    const QString kind =
        header.command() == kEdidCommand ? QStringLiteral("EDID") : QStringLiteral("firmware");
    return QStringLiteral("%1 block %2 of %3 bytes").arg(kind).arg(e.block).arg(header.param(2));
}
} // namespace

namespace ExchangeText {
QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString Direction(TDirection direction)
{
    switch (direction) {
    case TDirection::Sent:
        return QStringLiteral("send");
    case TDirection::Received:
        return QStringLiteral("receive");
    case TDirection::TimedOut:
        return QStringLiteral("time-out");
    case TDirection::Fault:
        break;
    }
    return QStringLiteral("fault");
}

QString Meaning(const TLinkExchange &e)
{
    switch (e.direction) {
    case TDirection::TimedOut:
        return QStringLiteral("time-out, attempt %1").arg(e.attempt);
    case TDirection::Fault:
        return QStringLiteral("link failed, attempt %1").arg(e.attempt);
    case TDirection::Sent:
    case TDirection::Received:
        break;
    }
    QString words;
    if (e.bytes.size() == kLDCDFrameSize) {
        words = QStringLiteral("module management frame");
    } else if (e.bytes.size() > kFrameSize) {
        words = BlockMeaning(e);
    } else if (e.bytes.size() == kFrameSize) {
        const TCommandFrame f = TCommandFrame::fromBytes(
            reinterpret_cast<const uint8_t *>(e.bytes.constData()), kFrameSize);
        words = e.direction == TDirection::Sent ? RequestMeaning(f, e.block) : ReplyMeaning(f);
    } else {
        words = QStringLiteral("%1 bytes").arg(e.bytes.size());
    }
    if (e.direction == TDirection::Sent && e.attempt > 1)
        words += QStringLiteral(", attempt %1").arg(e.attempt);
    return words;
}

bool IsFailure(const TLinkExchange &e)
{
    if (e.direction == TDirection::TimedOut || e.direction == TDirection::Fault)
        return true;
    if (e.direction != TDirection::Received || e.bytes.size() != kFrameSize)
        return false;
    const TCommandFrame f = TCommandFrame::fromBytes(
        reinterpret_cast<const uint8_t *>(e.bytes.constData()), kFrameSize);
    return !IsWellFormed(f) || (!IsQuery(f) && f[kPortByte] == kStatusRefused);
}
} // namespace ExchangeText
