/*
 * Turns a TLinkExchange into the log's columns: Hex for the bytes, Direction for the direction
 * word, Meaning for the words and IsFailure for the failure flag, plus the link's own up, down and
 * not-opened lines and the form the filter compares in. Meaning chooses by direction; sent and
 * received bytes go to BytesMeaning, which chooses by length between the module frame, a block
 * packet and a 13-byte frame, the last split into RequestMeaning or ReplyMeaning by command code.
 * Time-outs and faults describe the request they belong to through Unanswered.
 */
#include "exchangetext.h"

#include "commands.h"
#include "ldcdframe.h"
#include "replies.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
using TDirection = TLinkExchange::TDirection;

constexpr int kPortByte = 4; // a reply names its port here

bool IsWellFormed(const TCommandFrame &f)
{
    // Both header bytes must match and the checksum FrameChecksum computes must equal byte 12; a
    // frame failing this is logged with "(invalid frame)" and as a failure.
    return f[0] == kHeader1 && f[1] == kHeader2 && FrameChecksum(f) == f[12];
}

// Queries answer with a port or value in byte 4; every other reply puts its status there.
bool IsQuery(const TCommandFrame &f)
{
    // This list must hold every code whose byte 4 is a value, not a status; a query left out would
    // be logged as refused and failed whenever its value equalled kStatusRefused.
    switch (f.code()) {
    case TCode::DeviceType:
    case TCode::DeviceSize:
    case TCode::FirmwareVersion:
    case TCode::InputConnection:
    case TCode::OutputConnection:
    case TCode::ApmState:
    case TCode::BeeperState:
    case TCode::KeysState:
    case TCode::ReadRoute:
    case TCode::IrState:
    case TCode::PowerState:
        return true;
    default:
        return false;
    }
}

QString OnOff(uint16_t word)
{
    return word == kOn ? QStringLiteral("on") : QStringLiteral("off");
}

// The log's one spelling of a port, whatever the specified texts elsewhere say.
QString Port(bool output, int n)
{
    return (output ? QStringLiteral("output ") : QStringLiteral("input ")) + QString::number(n);
}

// What a 13-byte frame asks of the matrix.
QString RequestMeaning(const TCommandFrame &f, int block)
{
    // Taken as int so that ReadEdid's p1 - kEdidPortBase cannot wrap; for example p1 0xF002 gives
    // output 2.
    const int p1 = f.param(1);
    const int p2 = f.param(2);
    switch (f.code()) {
    case TCode::Route:
        return QStringLiteral("Route %1 \u2192 %2").arg(Port(false, p1), Port(true, p2));
    case TCode::ReadRoute:
        return QStringLiteral("Read route of ") + Port(true, p1);
    case TCode::DeviceType:
        return QStringLiteral("Query device type");
    case TCode::DeviceSize:
        return QStringLiteral("Query device size");
    case TCode::FirmwareVersion:
        return QStringLiteral("Query firmware version");
    case TCode::InputConnection:
    case TCode::OutputConnection:
        return QStringLiteral("Query %1 connection")
            .arg(Port(f.code() == TCode::OutputConnection, p1));
    case TCode::ApmState:
        return QStringLiteral("Query APM");
    case TCode::SetApm:
        return QStringLiteral("Set APM ") + OnOff(uint16_t(p1));
    case TCode::BeeperState:
        return QStringLiteral("Query beeper");
    case TCode::SetBeeper:
        return QStringLiteral("Set beeper ") + OnOff(uint16_t(p1));
    case TCode::KeysState:
        return QStringLiteral("Query panel keys");
    case TCode::SetKeys:
        // Only kOn reads as unlock; any other P1 value reads as lock.
        return p1 == kOn ? QStringLiteral("Unlock panel keys") : QStringLiteral("Lock panel keys");
    case TCode::IrState:
        return QStringLiteral("Query IR");
    case TCode::SetIr:
        return QStringLiteral("Set IR ") + OnOff(uint16_t(p1));
    case TCode::PowerState:
        return QStringLiteral("Query power");
    case TCode::SetPower:
        return QStringLiteral("Power ") + OnOff(uint16_t(p1));
    case TCode::ReadEdid:
        // A nonzero block number marks a follow-up request inside an EDID read, named by its block
        // rather than its port.
        if (block > 0)
            return QStringLiteral("Ask for EDID block %1").arg(block);
        return QStringLiteral("Read EDID of ") + Port(true, p1 - kEdidPortBase);
    default:
        break;
    }
    // EDID sub-commands not listed above show the sub-command in two hex digits; any other code
    // shows both bytes, and toUpper applies to the whole text, so command 0x20 with sub-command
    // 0x01 reads "COMMAND 20:01".
    if (f.command() == kEdidCommand)
        return QStringLiteral("EDID command %1").arg(f.subCommand(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("Command %1:%2")
        .arg(f.command(), 2, 16, QLatin1Char('0'))
        .arg(f.subCommand(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// What a 13-byte reply tells.
QString ReplyMeaning(const TCommandFrame &f)
{
    // Wrapped in a TCommandReply so that the Reply helpers can read it.
    TCommandReply reply;
    reply.frame = f;
    // Byte 4 names the port only for the route and connection replies; for the default case below
    // it is the status.
    const int port = f[kPortByte];
    QString words;
    switch (f.code()) {
    case TCode::ReadRoute:
        words =
            Port(true, port) + QStringLiteral(" from ") + Port(false, Reply::RawRoutedInput(reply));
        break;
    case TCode::InputConnection:
    case TCode::OutputConnection: {
        const QString name = Port(f.code() == TCode::OutputConnection, port);
        switch (Reply::Connection(reply)) {
        case TPortState::Connected:
            words = name + QStringLiteral(" connected");
            break;
        case TPortState::NotConnected:
            words = name + QStringLiteral(" not connected");
            break;
        case TPortState::Unknown:
            words = name + QStringLiteral(" connection unknown");
            break;
        }
        break;
    }
    case TCode::PowerState:
        words = Reply::IsOn(reply) ? QStringLiteral("power on") : QStringLiteral("power off");
        break;
    case TCode::DeviceType:
        words = QStringLiteral("device type %1").arg(Reply::TypeCode(reply));
        break;
    case TCode::DeviceSize:
        words = QStringLiteral("%1 inputs, %2 outputs")
                    .arg(Reply::Pair(reply).first)
                    .arg(Reply::Pair(reply).second);
        break;
    case TCode::FirmwareVersion:
        words = QStringLiteral("version %1.%2")
                    .arg(Reply::Pair(reply).first)
                    .arg(Reply::Pair(reply).second);
        break;
    case TCode::ApmState:
    case TCode::BeeperState:
    case TCode::KeysState:
    case TCode::IrState:
        words = Reply::IsOn(reply) ? QStringLiteral("on") : QStringLiteral("off");
        break;
    default:
        // Every reply not matched above is read by its status byte: only kStatusRefused reads
        // "refused", any other value reads "done".
        words = f[kPortByte] == kStatusRefused ? QStringLiteral("refused") : QStringLiteral("done");
        break;
    }
    // The meaning is still given for a bad frame, with the suffix added, so its words and hex
    // appear together.
    if (!IsWellFormed(f))
        words += QStringLiteral(" (invalid frame)");
    return QStringLiteral("Reply: ") + words;
}

QString BlockMeaning(const QByteArray &bytes, int block)
{
    // Only the first 13 bytes are read as the header; its P2 is the byte count shown in the text.
    const TCommandFrame header =
        TCommandFrame::fromBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), kFrameSize);
    const QString kind =
        header.command() == kEdidCommand ? QStringLiteral("EDID") : QStringLiteral("Firmware");
    return QStringLiteral("%1 block %2 of %3 bytes").arg(kind).arg(block).arg(header.param(2));
}

// Words for what was sent or received, without the attempt.
QString BytesMeaning(const QByteArray &bytes, bool sent, int block)
{
    // The module frame size is checked first so that length is never read as a block or a frame;
    // anything longer than a frame is a block, and any other length is shown only by its count.
    if (bytes.size() == kLDCDFrameSize)
        return QStringLiteral("Module management frame");
    if (bytes.size() > kFrameSize)
        return BlockMeaning(bytes, block);
    if (bytes.size() == kFrameSize) {
        const TCommandFrame f = TCommandFrame::fromBytes(
            reinterpret_cast<const uint8_t *>(bytes.constData()), kFrameSize);
        return sent ? RequestMeaning(f, block) : ReplyMeaning(f);
    }
    return QStringLiteral("%1 bytes").arg(bytes.size());
}

QString Attempt(const TLinkExchange &e)
{
    return QStringLiteral("attempt %1 of %2").arg(e.attempt).arg(e.attempts);
}

// "Route input 3 → output 5: no answer, attempt 2 of 5"; the bare outcome when nothing was sent.
QString Unanswered(const TLinkExchange &e, const QString &outcome)
{
    const QString what = outcome + QStringLiteral(", ") + Attempt(e);
    // With no request bytes the outcome stands alone, first letter capitalised, as in "No answer,
    // attempt 1 of 3".
    if (e.request.isEmpty())
        return what.left(1).toUpper() + what.mid(1);
    return BytesMeaning(e.request, true, e.block) + QStringLiteral(": ") + what;
}

QString Address(TControlMode mode, const QString &address)
{
    return (mode == TControlMode::cmCOM ? QStringLiteral("serial line ")
                                        : QStringLiteral("TCP connection to ")) +
           address;
}
} // namespace

namespace ExchangeText {
QString Hex(const QByteArray &bytes)
{
    // toHex(' ') puts one blank between bytes, giving "A5 5B 02".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString Direction(TDirection direction)
{
    // Fault, and any value outside the enum, reaches the final return.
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
        return Unanswered(e, QStringLiteral("no answer"));
    case TDirection::Fault:
        return Unanswered(e, QStringLiteral("link failed"));
    case TDirection::Sent:
        // A first attempt carries no attempt note; a resend adds "attempt n of m".
        return BytesMeaning(e.bytes, true, e.block) +
               (e.attempt > 1 ? QStringLiteral(", ") + Attempt(e) : QString());
    case TDirection::Received:
        break;
    }
    return BytesMeaning(e.bytes, false, e.block);
}

QString LinkUp(TControlMode mode, const QString &address)
{
    return QStringLiteral("Link up: ") + Address(mode, address);
}

QString LinkDown(TControlMode mode, const QString &address, const QString &reason)
{
    return QStringLiteral("Link down: ") + Address(mode, address) + QStringLiteral(" (") + reason +
           QLatin1Char(')');
}

QString LinkNotOpened(const QString &error)
{
    return QStringLiteral("Link not opened: ") + error;
}

QString SearchForm(const QString &text)
{
    // "Output2", "output 2" and "OUTPUT  2" are one port to a reader.
    static const QRegularExpression port(QStringLiteral("\\b(input|output|in|out)\\s*(\\d)"));
    return text.toLower().replace(port, QStringLiteral("\\1 \\2"));
}

bool IsFailure(const TLinkExchange &e)
{
    // Time-outs and faults always fail; among the rest only received 13-byte frames are examined,
    // so sent lines and block packets never fail.
    if (e.direction == TDirection::TimedOut || e.direction == TDirection::Fault)
        return true;
    if (e.direction != TDirection::Received || e.bytes.size() != kFrameSize)
        return false;
    const TCommandFrame f = TCommandFrame::fromBytes(
        reinterpret_cast<const uint8_t *>(e.bytes.constData()), kFrameSize);
    // A received frame fails when it is malformed, or when it is not a query and byte 4 holds
    // kStatusRefused.
    return !IsWellFormed(f) || (!IsQuery(f) && f[kPortByte] == kStatusRefused);
}
} // namespace ExchangeText
