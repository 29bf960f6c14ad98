// matrixctl commands for power, status, routing and the switches, run through the command
// session by the same procedures as the window.
#include "clicontext.h"

#include "routingread.h"
#include "salvo.h"

#include "linktexts.h"

namespace {
constexpr int kRawParamBytes = 10; // bytes 2..11 of a frame
const QString kAllOutputs = QStringLiteral("all");

struct TSwitchName {
    TSwitch which;
    const char *name;
};
constexpr std::array<TSwitchName, kSwitchCount> kSwitchNames{{{TSwitch::IR, "ir"},
                                                              {TSwitch::Keys, "keys"},
                                                              {TSwitch::Beeper, "beeper"},
                                                              {TSwitch::APM, "apm"}}};

QString onOffText(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString connectionText(TPortState state)
{
    switch (state) {
    case TPortState::Connected:
        return QStringLiteral("connected");
    case TPortState::NotConnected:
        return QStringLiteral("not connected");
    case TPortState::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// "extra arguments" is the mistake of every command that takes none.
int noArguments(TCliContext &c, const QStringList &args)
{
    return args.isEmpty() ? ceOk : c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[0]));
}

// An IN or OUT argument; prints what is wrong with it.
std::optional<int> portArgument(TCliContext &c, const QString &role, const QString &text)
{
    const std::optional<int> port = ParsePort(text);
    if (!port)
        c.Usage(QStringLiteral("%1 must be a port number 1 to %2, not '%3'")
                    .arg(role)
                    .arg(kPortCount)
                    .arg(text));
    return port;
}

void printSwitch(TCliContext &c, const TSwitchName &s)
{
    const std::optional<bool> on = c.session.State().switches[size_t(s.which)];
    c.Fact(QLatin1String(s.name), on ? onOffText(*on) : QStringLiteral("unknown"));
}

int status(TCliContext &c, const QStringList &args)
{
    if (noArguments(c, args) != ceOk)
        return ceUsage;
    if (!c.Connect())
        return ceFailed;
    const TCommandSession::TRefresh refresh = c.session.RefreshDeviceStatus();
    if (refresh == TCommandSession::TRefresh::Failed)
        return c.Fail();
    const TDeviceState &state = c.session.State();
    c.Fact(QStringLiteral("power"), onOffText(state.power == TPower::On));
    if (refresh == TCommandSession::TRefresh::PoweredOff || !state.info)
        return ceOk;
    const TDeviceInfo &info = *state.info;
    c.Fact(QStringLiteral("type"), DeviceTypeName(info.typeCode));
    c.Fact(QStringLiteral("size"), QStringLiteral("%1x%2").arg(info.inputs).arg(info.outputs));
    c.Fact(QStringLiteral("version"),
           QStringLiteral("%1.%2").arg(info.versionMajor).arg(info.versionMinor));
    for (int n = 1; n <= kPortCount; ++n)
        c.Fact(QStringLiteral("input%1").arg(n), connectionText(state.inputs[size_t(n - 1)]));
    for (int n = 1; n <= kPortCount; ++n)
        c.Fact(QStringLiteral("output%1").arg(n), connectionText(state.outputs[size_t(n - 1)]));
    for (const TSwitchName &s : kSwitchNames)
        printSwitch(c, s);
    // A port whose query failed shows as unknown; the failure still decides the exit status.
    return c.HasFailures() ? c.Fail() : ceOk;
}

int power(TCliContext &c, const QStringList &args)
{
    std::optional<bool> on;
    if (args.size() > 1)
        return c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[1]));
    if (!args.isEmpty() && !(on = ParseOnOff(args[0])))
        return c.Usage(QStringLiteral("say on or off, not '%1'").arg(args[0]));
    if (!c.Connect())
        return ceFailed;
    if (on ? c.session.SetPower(*on) != TCommandSession::TOutcome::Ok : !c.session.QueryPower())
        return c.Fail();
    if (c.session.State().power == TPower::Unknown)
        return c.Fail();
    c.Fact(QStringLiteral("power"), onOffText(c.session.PowerOn()));
    return ceOk;
}

// OUT[,OUT...] or "all"; prints what is wrong.
std::optional<QList<int>> outputList(TCliContext &c, const QString &text)
{
    QList<int> outputs;
    if (text == kAllOutputs) {
        for (int n = 1; n <= kPortCount; ++n)
            outputs << n;
        return outputs;
    }
    for (const QString &part : text.split(QLatin1Char(','))) {
        const std::optional<int> output = portArgument(c, QStringLiteral("OUT"), part);
        if (!output)
            return std::nullopt;
        if (outputs.contains(*output)) {
            c.Usage(QStringLiteral("output %1 is named twice").arg(*output));
            return std::nullopt;
        }
        outputs << *output;
    }
    return outputs;
}

int route(TCliContext &c, const QStringList &args)
{
    if (args.size() != 2)
        return c.Usage(args.size() < 2 ? QStringLiteral("needs IN and OUT")
                                       : QStringLiteral("unexpected argument '%1'").arg(args[2]));
    const std::optional<int> input = portArgument(c, QStringLiteral("IN"), args[0]);
    if (!input)
        return ceUsage;
    const std::optional<QList<int>> outputs = outputList(c, args[1]);
    if (!outputs)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    // One output after another, stopping at the first that fails, as a preset is applied.
    QList<TRoute> routes;
    for (int output : *outputs)
        routes.append({output, *input});
    TSalvo salvo(c.session);
    c.ReportRoutes(salvo);
    return salvo.Run(routes).Ok() ? ceOk : c.Fail();
}

int routes(TCliContext &c, const QStringList &args)
{
    if (noArguments(c, args) != ceOk)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    const TRoutingRead read = ReadRouting(c.session);
    QStringList outOfRange;
    for (int output = 1; output <= kPortCount; ++output) {
        const std::optional<int> input = read.named[size_t(output - 1)];
        if (!input)
            return c.Fail();
        if (*input < 1 || *input > kPortCount) {
            outOfRange << QStringLiteral("Output%1 reports input %2").arg(output).arg(*input);
            continue;
        }
        c.Fact(QStringLiteral("output%1").arg(output), *input);
    }
    for (const QString &line : outOfRange)
        c.err << line << Qt::endl;
    return outOfRange.isEmpty() ? ceOk : ceFailed;
}

const TSwitchName *switchNamed(const QString &name)
{
    for (const TSwitchName &s : kSwitchNames)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

int switchCommand(TCliContext &c, const QStringList &args)
{
    if (args == QStringList{QStringLiteral("state")}) {
        if (!c.QueryPower())
            return ceFailed;
        if (!c.session.ReadSwitches())
            return c.Fail();
        for (const TSwitchName &s : kSwitchNames)
            printSwitch(c, s);
        return ceOk;
    }
    if (args.isEmpty())
        return c.Usage(QStringLiteral("needs ir, keys, beeper, apm or state"));
    const TSwitchName *which = switchNamed(args[0]);
    if (!which)
        return c.Usage(QStringLiteral("no switch named '%1' (ir, keys, beeper, apm)").arg(args[0]));
    if (args.size() != 2)
        return c.Usage(args.size() < 2 ? QStringLiteral("%1 needs on or off").arg(args[0])
                                       : QStringLiteral("unexpected argument '%1'").arg(args[2]));
    const std::optional<bool> on = ParseOnOff(args[1]);
    if (!on)
        return c.Usage(QStringLiteral("say on or off, not '%1'").arg(args[1]));
    if (!c.QueryPower())
        return ceFailed;
    // The state is read back after setting it: the matrix says what it took.
    TCommandReply reply;
    if (c.session.SetSwitch(which->which, *on) != TCommandSession::TOutcome::Ok ||
        c.session.SendPoweredCommand(TCommandSession::SwitchQueryText(which->which),
                                     Cmd::SwitchState(which->which),
                                     reply) != TCommandSession::TOutcome::Ok)
        return c.Fail();
    printSwitch(c, *which);
    return ceOk;
}

int raw(TCliContext &c, const QStringList &args)
{
    const QByteArray hex = args.join(QString()).remove(QLatin1Char(' ')).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (args.isEmpty())
        return c.Usage(QStringLiteral("needs HEX"));
    if (bytes.toHex().size() != hex.size())
        return c.Usage(QStringLiteral("'%1' is not hexadecimal byte pairs").arg(args.join(' ')));
    if (bytes.size() > kRawParamBytes)
        return c.Usage(
            QStringLiteral("%1 bytes given, at most %2").arg(bytes.size()).arg(kRawParamBytes));
    TCommandFrame request;
    InitFrame(request);
    for (int i = 0; i < bytes.size(); ++i)
        request[2 + i] = uint8_t(bytes[i]);
    if (!c.Connect())
        return ceFailed;
    TCommandReply r;
    c.session.SendCommand(QStringLiteral("Sending %1 ...").arg(HexText(request.toByteArray())),
                          request, r);
    c.out << HexText(r.frame.toByteArray()) << Qt::endl;
    return r.Ok ? ceOk : c.Fail();
}
} // namespace

QList<TCliCommand> DeviceCommands()
{
    return {
        {"status", "", "power, type, size, version, the 16 port connections and the switches",
         status},
        {"power", "[on|off]", "read the power state, or switch the matrix on or off", power},
        {"route", "IN OUT[,OUT...]|all", "route input IN to the outputs named, in turn", route},
        {"routes", "", "read the input routed to each output", routes},
        {"switch", "ir|keys|beeper|apm on|off", "set IR, panel keys, beeper or APM", switchCommand},
        {"switch", "state", "read IR, panel keys, beeper and APM", switchCommand},
        {"raw", "HEX", "send bytes 2 to 11 of a frame, print the reply", raw},
    };
}
