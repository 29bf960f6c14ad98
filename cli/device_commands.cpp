// matrixctl commands for power, status, routing and the switches.
#include "clicontext.h"

#include "linktexts.h"

namespace {
constexpr uint8_t kConnected = 0x00;
constexpr uint8_t kNotConnected = 0xFF;
constexpr uint8_t kStateOn = 0xFF;
constexpr int kRawParamBytes = 10; // bytes 2..11 of a frame

bool parsePort(const QString &text, int &port)
{
    bool ok = false;
    port = text.toInt(&ok);
    return ok && port >= 1 && port <= kPortCount;
}

bool parseOnOff(const QString &text, bool &on)
{
    if (text == QLatin1String("on"))
        on = true;
    else if (text == QLatin1String("off"))
        on = false;
    else
        return false;
    return true;
}

QString connectionText(uint8_t value)
{
    if (value == kConnected)
        return QStringLiteral("connected");
    if (value == kNotConnected)
        return QStringLiteral("not connected");
    return QStringLiteral("unknown 0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

int status(TCliContext &c, const QStringList &)
{
    TCommandReply r;
    if (!c.Send(Cmd::PowerState(), r))
        return ceFailed;
    const bool on = r[6] == kStateOn;
    c.out << "power: " << (on ? "on" : "off") << Qt::endl;
    if (!on)
        return ceOk;

    if (!c.Send(Cmd::DeviceType(), r))
        return ceFailed;
    c.out << "type: " << DeviceTypeName(r[4]) << Qt::endl;
    if (!c.Send(Cmd::DeviceSize(), r))
        return ceFailed;
    c.out << "size: " << r[4] << 'x' << r[6] << Qt::endl;
    if (!c.Send(Cmd::FirmwareVersion(), r))
        return ceFailed;
    c.out << "version: " << r[4] << '.' << r[6] << Qt::endl;
    for (int n = 1; n <= kPortCount; ++n) {
        if (!c.Send(Cmd::InputConnection(n), r))
            return ceFailed;
        c.out << "input" << n << ": " << connectionText(r[6]) << Qt::endl;
    }
    for (int n = 1; n <= kPortCount; ++n) {
        if (!c.Send(Cmd::OutputConnection(n), r))
            return ceFailed;
        c.out << "output" << n << ": " << connectionText(r[6]) << Qt::endl;
    }
    return ceOk;
}

int power(TCliContext &c, const QStringList &args)
{
    bool on = false;
    if (args.size() != 1 || !parseOnOff(args[0], on))
        return ceUsage;
    TCommandReply r;
    if (!c.Send(Cmd::SetPower(on), r) || !c.Send(Cmd::PowerState(), r))
        return ceFailed;
    c.out << "power: " << (r[6] == kStateOn ? "on" : "off") << Qt::endl;
    return ceOk;
}

int route(TCliContext &c, const QStringList &args)
{
    int in = 0, out = 0;
    if (args.size() != 2 || !parsePort(args[0], in) || !parsePort(args[1], out))
        return ceUsage;
    TCommandReply r;
    if (!c.Send(Cmd::Route(in, out), r))
        return ceFailed;
    c.out << "output" << out << ": " << in << Qt::endl;
    return ceOk;
}

int routes(TCliContext &c, const QStringList &args)
{
    if (!args.isEmpty())
        return ceUsage;
    for (int out = 1; out <= kPortCount; ++out) {
        TCommandReply r;
        if (!c.Send(Cmd::ReadRoute(out), r))
            return ceFailed;
        c.out << "output" << out << ": " << r[6] << Qt::endl;
    }
    return ceOk;
}

int switchCommand(TCliContext &c, const QStringList &args)
{
    bool on = false;
    if (args.size() != 2 || !parseOnOff(args[1], on))
        return ceUsage;
    const QString &which = args[0];
    TCommandFrame set, query;
    if (which == QLatin1String("ir")) {
        set = Cmd::SetIr(on);
        query = Cmd::IrState();
    } else if (which == QLatin1String("keys")) {
        set = Cmd::SetKeys(on);
        query = Cmd::KeysState();
    } else if (which == QLatin1String("beeper")) {
        set = Cmd::SetBeeper(on);
        query = Cmd::BeeperState();
    } else if (which == QLatin1String("apm")) {
        set = Cmd::SetApm(on);
        query = Cmd::ApmState();
    } else {
        return ceUsage;
    }
    TCommandReply r;
    if (!c.Send(set, r) || !c.Send(query, r))
        return ceFailed;
    c.out << which << ": " << (r[6] == kStateOn ? "on" : "off") << Qt::endl;
    return ceOk;
}

int raw(TCliContext &c, const QStringList &args)
{
    const QByteArray hex = args.join(QString()).remove(QLatin1Char(' ')).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (args.isEmpty() || bytes.isEmpty() || bytes.size() > kRawParamBytes ||
        bytes.toHex().size() != hex.size())
        return ceUsage;
    TCommandFrame request;
    InitFrame(request);
    for (int i = 0; i < bytes.size(); ++i)
        request[2 + i] = uint8_t(bytes[i]);
    if (!c.Connect())
        return ceFailed;
    TCommandReply r;
    c.link.Transact(request, r);
    c.out << HexText(r.frame.toByteArray()) << Qt::endl;
    return r.Ok ? ceOk : c.Fail();
}
} // namespace

QList<TCliCommand> DeviceCommands()
{
    return {
        {"status", "", "power, type, size, version and the 16 port connections", status},
        {"power", "on|off", "switch the matrix on or off", power},
        {"route", "IN OUT", "route input IN to output OUT", route},
        {"routes", "", "read the input routed to each output", routes},
        {"switch", "ir|keys|beeper|apm on|off", "set IR, panel keys, beeper or APM", switchCommand},
        {"raw", "HEX", "send bytes 2 to 11 of a frame, print the reply", raw},
    };
}
