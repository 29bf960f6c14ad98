// matrixctl commands for the network module: find modules, give one new addresses, and query or
// reset it over the command link.
#include "clicontext.h"

#include "deviceentry.h"
#include "devicelist.h"
#include "lanrecords.h"
#include "lantext.h"
#include "moduleinfo.h"
#include "notifications.h"
#include "pinger.h"

namespace {
// Reported by search when SearchDevices fails and the link has no UDP error text of its own to
// show.
const QString kNoModules = QStringLiteral("No Matrix found.");

// Takes "--name" (and its value when valued) out of args; false when a value is missing.
bool TakeOption(QStringList &args, const QString &name, bool valued, bool &present, QString &value)
{
    const int at = int(args.indexOf(name));
    present = at >= 0;
    if (!present)
        return true;
    // A valued option given as the last word has nothing after it, so the call fails and args are
    // left as they were.
    if (valued && at + 1 >= args.size())
        return false;
    value = valued ? args[at + 1] : QString();
    args.remove(at, valued ? 2 : 1);
    return true;
}

// "--tick MS": scripts may shorten the 100 ms step of which an attempt takes 30.
bool TakeTick(TCliContext &c, QStringList &args)
{
    // Without --tick the link's timings are not touched.
    bool present = false;
    QString value;
    if (!TakeOption(args, QStringLiteral("--tick"), true, present, value))
        return false;
    if (!present)
        return true;
    bool ok = false;
    const int ms = value.toInt(&ok);
    // Non-numbers and values below 1 are refused, so "--tick 0" and "--tick abc" both make the
    // caller print its usage text.
    if (!ok || ms < 1)
        return false;
    // The timings are read, changed and written back, so every field other than tick keeps its
    // value for the rest of the command.
    TLinkTimings timings = c.link.Timings();
    timings.tick = std::chrono::milliseconds(ms);
    c.link.setTimings(timings);
    return true;
}

// Text is accepted only if SplitIP accepts it and JoinIP writes it back identically, so any
// spelling JoinIP would write differently is refused. bytes is written only after that check, one
// OctetValue per part.
bool ParseAddress(const QString &text, std::array<uint8_t, 4> &bytes)
{
    TIPParts parts;
    if (!SplitIP(text, parts) || JoinIP(parts) != text)
        return false;
    for (size_t i = 0; i < parts.size(); ++i)
        bytes[i] = OctetValue(parts[i]);
    return true;
}

// One entry per module found, as the search dialog lists them.
int Search(TCliContext &c, const QStringList &arguments)
{
    // A copy is taken because TakeOption removes what it finds.
    QStringList args = arguments;
    bool directed = false, noPing = false;
    QString address, unused;
    // The options are taken in this order: --ip, then --no-ping, then --tick. A failure in any of
    // them gives the one combined usage text.
    if (!TakeOption(args, QStringLiteral("--ip"), true, directed, address) ||
        !TakeOption(args, QStringLiteral("--no-ping"), false, noPing, unused) || !TakeTick(c, args))
        return c.Usage(QStringLiteral("--ip needs ADDR and --tick a number of milliseconds"));
    // Anything left after the options are removed is refused, including a second copy of an
    // option.
    if (!args.isEmpty())
        return c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[0]));
    TIPParts parts;
    // Only a directed search checks its address, and only with SplitIP. It does not apply the
    // round-trip check that ParseAddress makes.
    if (directed && !SplitIP(address, parts))
        return c.Usage(QStringLiteral("--ip: '%1' is not an IPv4 address").arg(address));
    // With --ip the link sends plain UDP to that one address; otherwise it broadcasts.
    c.link.setUDPMode(directed ? TUDPMode::umNORMAL : TUDPMode::umBROADCAST);
    if (directed)
        c.link.setDeviceIP(address);
    // ClearModules runs before every SearchDevices here and in CurrentName.
    c.link.ClearModules();
    if (!c.link.SearchDevices())
        return c.Fail(c.link.UdpError().isEmpty() ? kNoModules : c.link.UdpError());

    QList<TDeviceEntry> found;
    QStringList targets;
    // Modules are numbered from 1 to ModuleCount.
    for (int n = 1; n <= c.link.ModuleCount(); ++n) {
        const auto field = [&](TModuleField k) { return c.link.ModuleField(n, int(k)); };
        // In a directed search each entry's ip is the --ip address, not the IP field the module
        // reports, so the ping goes to the address that was searched.
        found << TDeviceEntry{field(TModuleField::Name),
                              DHCPText(field(TModuleField::DHCP)),
                              directed ? address : field(TModuleField::IP),
                              field(TModuleField::Gateway),
                              field(TModuleField::Mask),
                              field(TModuleField::MAC)};
        // targets is filled in the same order as found, so answers[i] belongs to found[i].
        targets << found.last().ip;
    }
    // All at once: pinging ends within TPinger::MaxPingTime however many modules answered.
    QList<bool> answers;
    // With --no-ping, answers stays empty and subnetText keeps whatever the entry already held.
    if (!noPing) {
        TPinger pinger(c.flags);
        answers = pinger.PingAll(targets);
    }
    QStringList entries;
    for (qsizetype i = 0; i < found.size(); ++i) {
        TDeviceEntry &entry = found[i];
        if (!noPing)
            entry.subnetText = SubnetText(answers.value(i, false));
        // An entry whose text AddEntry declines is neither printed nor given an item.
        if (!AddEntry(entries, entry.Text()))
            continue;
        c.Item(QStringLiteral("modules"), entry.Text(),
               {{"name", entry.tag},
                {"dhcp", entry.dhcpText},
                {"ip", entry.ip},
                {"gateway", entry.gateway},
                {"mask", entry.mask},
                {"mac", entry.mac},
                {"subnet", entry.subnetText}});
    }
    // Success needs only a successful search; modules that did not answer the ping are still
    // listed.
    return ceOk;
}

// The module's current name, so that a configuration without --tag keeps it: asked of its
// present address when known, else by broadcast.
bool CurrentName(TCliContext &c, const QString &mac, const QString &presentIP, QString &name)
{
    // An empty presentIP means broadcast; otherwise the search goes straight to that address.
    c.link.setUDPMode(presentIP.isEmpty() ? TUDPMode::umBROADCAST : TUDPMode::umNORMAL);
    c.link.setDeviceIP(presentIP);
    c.link.ClearModules();
    if (!c.link.SearchDevices())
        return false;
    // The first module whose MAC field equals mac exactly, as text, is taken. mac is the
    // dash-joined form built in ModuleConfig.
    for (int n = 1; n <= c.link.ModuleCount(); ++n) {
        if (c.link.ModuleField(n, int(TModuleField::MAC)) == mac) {
            name = c.link.ModuleField(n, int(TModuleField::Name));
            return true;
        }
    }
    // A failed search and an unknown MAC both give false, and ModuleConfig reports either one as
    // "not found". The link's UDP mode stays as it was set here.
    return false;
}

int ModuleConfig(TCliContext &c, const QStringList &arguments)
{
    QStringList args = arguments;
    TConfigRequest request;
    TMACParts macParts;
    if (args.isEmpty())
        return c.Usage(QStringLiteral("needs MAC"));
    // The first word must pass both ParseMAC, which fills request.mac, and SplitMAC, which
    // supplies the parts for the text form below.
    if (!ParseMAC(args.first(), request.mac) || !SplitMAC(args.first(), macParts))
        return c.Usage(
            QStringLiteral("'%1' is not a MAC address (six hexadecimal pairs joined by -)")
                .arg(args.first()));
    // The MAC's text is rebuilt from SplitMAC's parts joined by '-'. This text is what CurrentName
    // compares and what the not-found message shows.
    const QString mac = QStringList(macParts.begin(), macParts.end()).join(QLatin1Char('-'));
    args.removeFirst();
    bool dhcp = false, hasTag = false, hasTo = false;
    QString tag, to, unused;
    if (!TakeOption(args, QStringLiteral("--dhcp"), false, dhcp, unused) ||
        !TakeOption(args, QStringLiteral("--tag"), true, hasTag, tag) ||
        !TakeOption(args, QStringLiteral("--to"), true, hasTo, to) || !TakeTick(c, args))
        return c.Usage(QStringLiteral("--tag needs NAME, --to an address and --tick a number of "
                                      "milliseconds"));
    request.autoIP = dhcp;
    const auto notAddress = [&c](const QString &what, const QString &text) {
        return c.Usage(QStringLiteral("%1: '%2' is not an IPv4 address").arg(what, text));
    };
    if (!dhcp) {
        if (args.value(0) != QLatin1String("--static"))
            return c.Usage(QStringLiteral("needs --static IP GW MASK or --dhcp"));
        if (args.size() != 4)
            return c.Usage(QStringLiteral("--static needs IP, GW and MASK"));
        // Index 0 of roles and fields is never used; it keeps i in step with args[i], where
        // args[0] is "--static".
        const QStringList roles{QString(), "IP", "GW", "MASK"};
        std::array<std::array<uint8_t, 4> *, 4> fields{nullptr, &request.ip, &request.gateway,
                                                       &request.mask};
        // The first bad address ends the command with its role in the message. For example, a bad
        // args[2] gives "GW: '...' is not an IPv4 address".
        for (int i = 1; i < 4; ++i)
            if (!ParseAddress(args[i], *fields[size_t(i)]))
                return notAddress(roles[i], args[i]);
    } else if (!args.isEmpty()) {
        return c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[0]));
    }
    // --to is parsed only to validate it; the bytes are thrown away and the text is used further
    // down.
    std::array<uint8_t, 4> unusedAddress{};
    if (hasTo && !ParseAddress(to, unusedAddress))
        return notAddress(QStringLiteral("--to"), to);
    // Only a name given with --tag is measured, in QString characters. A name read back from the
    // module is not checked.
    if (tag.size() > kModuleNameSize)
        return c.Usage(
            QStringLiteral("--tag: a name has at most %1 characters").arg(kModuleNameSize));
    // Without --tag, the current name is asked of the --to address, or by broadcast. If it cannot
    // be found, nothing is sent.
    if (!hasTag && !CurrentName(c, mac, hasTo ? to : QString(), tag))
        return c.Fail(QStringLiteral("module %1 not found; give --tag").arg(mac));
    request.tag = tag;

    // The record goes out as a broadcast and to the module's present address, when known.
    c.link.setDeviceIP(hasTo ? to : kBroadcastAddress);
    // The switch covers three outcomes; only Configured goes on to print the facts.
    switch (c.link.SetModuleConfig(BuildConfigRecord(request))) {
    case TConfigResult::Configured:
        break;
    case TConfigResult::Conflict:
        // A conflict message names the IP that was requested.
        return c.Fail(QStringLiteral("Setting IP conflict:") + IPv4Text(request.ip.data()));
    case TConfigResult::Failed:
        return c.Fail(c.link.UdpError().isEmpty()
                          ? QStringLiteral("Modify TCP configuration failed")
                          : c.link.UdpError());
    }
    // The facts printed come from the link's ConfigRecord after the exchange, not from request.
    const TModuleConfig &answer = c.link.ConfigRecord();
    c.Fact(QStringLiteral("ip"), ConfigIPText(answer));
    c.Fact(QStringLiteral("gateway"), ConfigGatewayText(answer));
    c.Fact(QStringLiteral("mask"), ConfigMaskText(answer));
    c.Fact(QStringLiteral("mac"), ConfigMACText(answer));
    return ceOk;
}

// A failed Connect returns false before any frame is sent. Callers then return ceFailed, which Run
// turns into ceNoLink when ctx.LinkMissing() holds.
bool Manage(TCliContext &c, const TLDCDFrame &request, TLDCDResult &result, const QString &failure)
{
    if (!c.Connect())
        return false;
    c.link.ManageModule(request, result);
    if (!result.ok) {
        c.Fail(); // what the link reported, then the window's failure text
        c.err << failure << Qt::endl;
    }
    return result.ok;
}

int PrintInfo(TCliContext &c, const TLDCDFrame &reply)
{
    // Param1 and Param2 are joined by a dot, so 2 and 5 print as "2.5".
    c.Fact(QStringLiteral("version"),
           QStringLiteral("%1.%2").arg(reply[LDCDAt::Param1]).arg(reply[LDCDAt::Param2]));
    // Any nonzero DHCP byte reads as "auto".
    c.Fact(QStringLiteral("dhcp"),
           reply[LDCDAt::DHCP] != 0 ? QStringLiteral("auto") : QStringLiteral("static"));
    // IPv4Text reads the address from the frame's data, starting at offset LDCDAt::IP.
    c.Fact(QStringLiteral("ip"), IPv4Text(reply.data() + LDCDAt::IP));
    return ceOk;
}

int ModuleInfo(TCliContext &c, const QStringList &args)
{
    if (!args.isEmpty())
        return c.Usage(QStringLiteral("unexpected argument '%1'").arg(args[0]));
    TLDCDResult result;
    if (!Manage(c, MakeLDCDQuery(), result, QStringLiteral("Query TCP Module failed")))
        return ceFailed;
    return PrintInfo(c, result.frame);
}

int ModuleReset(TCliContext &c, const QStringList &args)
{
    // The window asks for "Yes" to be typed; a script says so on its command line.
    if (args != QStringList{QStringLiteral("--yes")})
        return c.Usage(QStringLiteral("resets the module's addresses: say --yes"));
    TLDCDResult result;
    // The query is sent only after a successful reset. It reuses result, so the facts printed are
    // the module's settings after the reset.
    if (!Manage(c, MakeLDCDReset(), result, QStringLiteral("Reset Default failed")))
        return ceFailed;
    if (!Manage(c, MakeLDCDQuery(), result, QStringLiteral("Query TCP Module failed")))
        return ceFailed;
    return PrintInfo(c, result.frame);
}
} // namespace

// Each entry gives the name, usage, summary, example, handler and a flag that Run reads as
// needsLink. search and module-config pass false because they work by UDP. module-info and
// module-reset leave the flag at its default and connect through Manage.
QList<TCliCommand> LanCommands()
{
    return {
        {QStringLiteral("search"), QStringLiteral("[--ip ADDR] [--no-ping] [--tick MS]"),
         QStringLiteral(
             "find network modules by UDP (broadcast, or ADDR only); one entry per line"),
         QStringLiteral("search --ip 192.168.0.100"), Search, false},
        {QStringLiteral("module-config"), QStringLiteral("MAC (--static IP GW MASK|--dhcp) ..."),
         QStringLiteral(
             "new addresses by UDP; [--tag NAME] (default: kept), [--to PRESENT-IP] [--tick MS]"),
         QStringLiteral("module-config 02-4D-58-00-00-01 --static 192.168.0.120 192.168.0.1 "
                        "255.255.255.0"),
         ModuleConfig, false},
        {QStringLiteral("module-info"), QString(),
         QStringLiteral("network module version, DHCP and address over the link"),
         QStringLiteral("--tcp 192.168.0.100 module-info"), ModuleInfo},
        {QStringLiteral("module-reset"), QStringLiteral("--yes"),
         QStringLiteral("reset the network module to 192.168.0.100 over the link"),
         QStringLiteral("--serial /dev/ttyUSB0 module-reset --yes"), ModuleReset},
    };
}
