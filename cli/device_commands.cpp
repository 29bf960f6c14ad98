// matrixctl commands for power, status, routing and the switches, run through the command
// session by the same procedures as the window.
#include "clicontext.h"

#include "linktexts.h"
#include "replies.h"
#include "routingread.h"
#include "salvo.h"
#include "sessiontexts.h"
#include "statejson.h"

namespace {
constexpr int kRawParamBytes = 10; // bytes 2..11 of a frame
// As OUT, names every output from 1 to kPortCount.
const QString kAllOutputs = QStringLiteral("all");

QString OnOffText(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString ConnectionText(TPortState state)
{
    // Unknown leaves the switch for the shared return below, as does any value not listed.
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
int NoArguments(TCliContext &c, const QStringList &args)
{
    // Only the first extra argument is named.
    return args.isEmpty() ? ceOk : c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[0]));
}

// An IN or OUT argument; prints what is wrong with it.
std::optional<int> PortArgument(TCliContext &c, const QString &role, const QString &text)
{
    const std::optional<int> port = ParsePort(text);
    // The usage mistake is printed here, so callers only return ceUsage.
    if (!port)
        c.Usage(QStringLiteral("%1 must be a port number 1 to %2, not '%3'")
                    .arg(role)
                    .arg(kPortCount)
                    .arg(text));
    return port;
}

// A reading in words: its value, why its query failed, or "unknown" when it was never read.
QString ReadingText(TCliContext &c, const QString &query, const QString &value)
{
    const QString failure = c.FailureOf(query);
    // A failed query shows why it failed, even if an older value is stored; an empty value that
    // has no failure reads "unknown".
    return !failure.isEmpty() ? failure : value.isEmpty() ? QStringLiteral("unknown") : value;
}

void PrintSwitch(TCliContext &c, TSwitch which)
{
    // Unknown (nullopt) gives an empty value, which ReadingText turns into the failure or
    // "unknown".
    const std::optional<bool> on = c.session.State().switches[size_t(which)];
    c.Fact(StateJson::SwitchName(which),
           ReadingText(c, TCommandSession::SwitchQueryText(which), on ? OnOffText(*on) : ""),
           StateJson::Switch(on));
}

QJsonValue PowerJson(TPower power)
{
    return power == TPower::Unknown ? QJsonValue() : QJsonValue(power == TPower::On);
}

QString PowerText(TPower power)
{
    // Empty for Unknown, so ReadingText says why.
    return power == TPower::Unknown ? QString() : OnOffText(power == TPower::On);
}

// Every reading of a status, the same members whatever was read: what failed or was never read
// is null in JSON and says why in text.
void PrintStatus(TCliContext &c)
{
    const TDeviceState &state = c.session.State();
    if (c.json) {
        // JSON takes every member from StateJson::Status, drops the routes, replaces power, and
        // adds each member as a fact.
        QJsonObject status = StateJson::Status(state, c.link.Connected());
        status.remove(QStringLiteral("routes")); // not read by a status
        status.insert(QStringLiteral("power"), PowerJson(state.power));
        for (auto it = status.begin(); it != status.end(); ++it)
            c.Fact(it.key(), *it);
        return;
    }
    c.Fact(QStringLiteral("power"),
           ReadingText(c, SessionText::PowerStatus, PowerText(state.power)), QJsonValue());
    // A matrix in standby tells nothing more; its power is the whole status.
    if (state.power != TPower::On)
        return;
    const std::optional<TDeviceInfo> &info = state.info;
    // With no device info, each value is passed on empty, so type, size and version all show the
    // info query's failure or "unknown".
    const auto infoText = [&c, &info](const QString &value) {
        return ReadingText(c, SessionText::DeviceInfo, info ? value : QString());
    };
    c.Fact(QStringLiteral("type"), infoText(info ? DeviceTypeName(info->typeCode) : QString()),
           QJsonValue());
    c.Fact(QStringLiteral("size"),
           infoText(info ? QStringLiteral("%1x%2").arg(info->inputs).arg(info->outputs) : ""),
           QJsonValue());
    c.Fact(QStringLiteral("version"),
           infoText(info ? QStringLiteral("%1.%2").arg(info->versionMajor).arg(info->versionMinor)
                         : ""),
           QJsonValue());
    for (bool output : {false, true})
        for (int n = 1; n <= kPortCount; ++n) {
            const TPortState port = (output ? state.outputs : state.inputs)[size_t(n - 1)];
            c.Fact((output ? QStringLiteral("output%1") : QStringLiteral("input%1")).arg(n),
                   ReadingText(c, TCommandSession::ConnectionQueryText(n, output),
                               port == TPortState::Unknown ? QString() : ConnectionText(port)),
                   QJsonValue());
        }
    for (TSwitch which : StateJson::kSwitches)
        PrintSwitch(c, which);
}

int Status(TCliContext &c, const QStringList &args)
{
    if (NoArguments(c, args) != ceOk)
        return ceUsage;
    // The status is printed even when the connect fails; every reading then shows "no link" or
    // "unknown".
    if (c.Connect())
        c.session.RefreshDeviceStatus();
    PrintStatus(c);
    // A reading that failed is shown as such above; the failure decides the exit status.
    return c.HasFailures() || c.LinkMissing() ? c.Fail() : ceOk;
}

int Power(TCliContext &c, const QStringList &args)
{
    std::optional<bool> on;
    // At most one argument; the second one is named first.
    if (args.size() > 1)
        return c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[1]));
    // The assignment keeps the parsed value: no argument queries the power, "on" or "off" sets it.
    if (!args.isEmpty() && !(on = ParseOnOff(args[0])))
        return c.Usage(QStringLiteral("say on or off, not '%1'").arg(args[0]));
    const bool done = c.Connect() && (on ? c.session.SetPower(*on) == TCommandSession::TOutcome::Ok
                                         : c.session.QueryPower());
    const TPower power = c.session.State().power;
    // Success needs both the exchange and a power state that is now known.
    if (done && power != TPower::Unknown) {
        c.Fact(QStringLiteral("power"), PowerText(power), PowerJson(power));
        return ceOk;
    }
    c.Fact(QStringLiteral("power"), ReadingText(c, SessionText::PowerStatus, QString()),
           QJsonValue());
    // The fallback text shows only when nothing more specific was queued or refused.
    return c.Fail(QStringLiteral("the power state is not known"));
}

// OUT[,OUT...] or "all"; prints what is wrong.
std::optional<QList<int>> OutputList(TCliContext &c, const QString &text)
{
    // For example "5,6" gives [5, 6], "5,5" is a usage mistake, and "5," fails on its empty part.
    QList<int> outputs;
    if (text == kAllOutputs) {
        for (int n = 1; n <= kPortCount; ++n)
            outputs << n;
        return outputs;
    }
    for (const QString &part : text.split(QLatin1Char(','))) {
        const std::optional<int> output = PortArgument(c, QStringLiteral("OUT"), part);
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

int Route(TCliContext &c, const QStringList &args)
{
    if (args.size() != 2)
        return c.Usage(args.size() < 2 ? QStringLiteral("needs IN and OUT")
                                       : QStringLiteral("unexpected argument '%1'").arg(args[2]));
    const std::optional<int> input = PortArgument(c, QStringLiteral("IN"), args[0]);
    if (!input)
        return ceUsage;
    const std::optional<QList<int>> outputs = OutputList(c, args[1]);
    if (!outputs)
        return ceUsage;
    QList<TRoute> routes;
    for (int output : *outputs)
        routes.append({output, *input});
    // One output after another, stopping at the first that fails, as a preset is applied.
    TSalvo salvo(c.session);
    // If the power query fails, every route is marked Skipped, so ReportRoutes still lists them
    // all and the run is not Ok.
    const TSalvo::TResult run =
        c.QueryPower()
            ? salvo.Run(routes)
            : TSalvo::TResult{TCommandSession::TOutcome::Failed, false,
                              QList<TSalvo::TStep>(routes.size(), TSalvo::TStep::Skipped)};
    ReportRoutes(c, routes, run.steps);
    return run.Ok() ? ceOk : c.Fail();
}

int Routes(TCliContext &c, const QStringList &args)
{
    if (NoArguments(c, args) != ceOk)
        return ceUsage;
    // If the power query fails, nothing is read, and the read is not complete.
    const TRoutingRead read = c.QueryPower() ? ReadRouting(c.session) : TRoutingRead{};
    QStringList outOfRange;
    QJsonArray routes;
    for (int output = 1; output <= kPortCount; ++output) {
        const std::optional<int> named = read.named[size_t(output - 1)];
        // An output with no named input uses 0.
        const int input = named.value_or(0);
        if (named && (input < 1 || input > kPortCount))
            outOfRange << QStringLiteral("Output%1 reports input %2").arg(output).arg(input);
        const QJsonValue value = StateJson::Route(input);
        routes.append(value);
        // Text prints only outputs whose value is not null; JSON gives the whole list as the one
        // fact "routes".
        if (!value.isNull() && !c.json)
            c.Fact(QStringLiteral("output%1").arg(output), input);
    }
    if (c.json)
        c.Fact(QStringLiteral("routes"), routes);
    // An incomplete read fails before the out-of-range lines are printed. Those lines alone end in
    // ceFailed without Fail.
    if (!read.complete)
        return c.Fail();
    for (const QString &line : outOfRange)
        c.err << line << Qt::endl;
    return outOfRange.isEmpty() ? ceOk : ceFailed;
}

int SwitchCommand(TCliContext &c, const QStringList &args)
{
    // Exactly the one argument "state" reads all the switches; every other form sets a single
    // switch.
    if (args == QStringList{QStringLiteral("state")}) {
        const bool read = c.QueryPower() && c.session.ReadSwitches();
        for (TSwitch which : StateJson::kSwitches)
            PrintSwitch(c, which);
        return read ? ceOk : c.Fail();
    }
    if (args.isEmpty())
        return c.Usage(QStringLiteral("needs ir, keys, beeper, apm or state"));
    const std::optional<TSwitch> which = StateJson::SwitchNamed(args[0]);
    if (!which)
        return c.Usage(QStringLiteral("no switch named '%1' (ir, keys, beeper, apm)").arg(args[0]));
    if (args.size() != 2)
        return c.Usage(args.size() < 2 ? QStringLiteral("%1 needs on or off").arg(args[0])
                                       : QStringLiteral("unexpected argument '%1'").arg(args[2]));
    const std::optional<bool> on = ParseOnOff(args[1]);
    if (!on)
        return c.Usage(QStringLiteral("say on or off, not '%1'").arg(args[1]));
    // The state is read back after setting it: the matrix says what it took.
    TCommandReply reply;
    // The chain stops at the first step that fails, so a switch that was not set is not read back.
    const bool set = c.QueryPower() &&
                     c.session.SetSwitch(*which, *on) == TCommandSession::TOutcome::Ok &&
                     c.session.SendPoweredCommand(TCommandSession::SwitchQueryText(*which),
                                                  Cmd::SwitchState(*which),
                                                  reply) == TCommandSession::TOutcome::Ok;
    PrintSwitch(c, *which);
    return set ? ceOk : c.Fail();
}

int Raw(TCliContext &c, const QStringList &args)
{
    // The arguments are joined and their spaces removed, so "02 03" and "0203" give the same
    // bytes.
    const QByteArray hex = args.join(QString()).remove(QLatin1Char(' ')).toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (args.isEmpty())
        return c.Usage(QStringLiteral("needs HEX"));
    // fromHex skips characters it cannot read, so a mismatch in length means a character is not
    // hex or the count of digits is odd: "023" never matches, because toHex is always even.
    if (bytes.toHex().size() != hex.size())
        return c.Usage(QStringLiteral("'%1' is not hexadecimal byte pairs").arg(args.join(' ')));
    if (bytes.size() > kRawParamBytes)
        return c.Usage(
            QStringLiteral("%1 bytes given, at most %2").arg(bytes.size()).arg(kRawParamBytes));
    TCommandFrame request;
    // The given bytes overwrite the frame from index 2 on; the bytes after them keep what
    // InitFrame put there.
    InitFrame(request);
    for (int i = 0; i < bytes.size(); ++i)
        request[2 + i] = uint8_t(bytes[i]);
    TCommandReply r;
    // Failures are named "raw" with the given bytes.
    c.Doing(QStringLiteral("raw %1").arg(HexText(bytes)));
    if (c.Connect())
        c.session.SendCommand(QStringLiteral("Sending %1 ...").arg(HexText(request.toByteArray())),
                              request, r);
    // The last reply is shown even when it was not accepted: it is what the matrix said.
    const bool answered =
        std::any_of(r.frame.bytes.begin(), r.frame.bytes.end(), [](uint8_t b) { return b != 0; });
    const QString reply = HexText(r.frame.toByteArray());
    if (c.json)
        c.Fact(QStringLiteral("reply"), answered ? QJsonValue(reply) : QJsonValue());
    else if (answered)
        c.out << reply << Qt::endl;
    // The exit follows r.Ok, so a failed connect also ends in Fail.
    return r.Ok ? ceOk : c.Fail();
}
} // namespace

QList<TCliCommand> DeviceCommands()
{
    // "switch" is listed twice so that --help shows both forms; both run SwitchCommand.
    return {
        {"status", "", "power, type, size, version, the 16 port connections and the switches",
         "--tcp 192.168.0.100 status", Status},
        {"power", "[on|off]", "read the power state, or switch the matrix on or off",
         "--tcp 192.168.0.100 power on", Power},
        {"route", "IN OUT[,OUT...]|all", "route input IN to the outputs named, in turn",
         "--serial /dev/ttyUSB0 route 3 5,6", Route},
        {"routes", "", "read the input routed to each output", "--json --tcp 192.168.0.100 routes",
         Routes},
        {"switch", "ir|keys|beeper|apm on|off", "set IR, panel keys, beeper or APM",
         "--tcp 192.168.0.100 switch beeper off", SwitchCommand},
        {"switch", "state", "read IR, panel keys, beeper and APM",
         "--tcp 192.168.0.100 switch state", SwitchCommand},
        {"raw", "HEX", "send bytes 2 to 11 of a frame, print the reply",
         "--tcp 192.168.0.100 raw 02 03 01 00 05 00", Raw},
    };
}
