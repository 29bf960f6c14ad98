/*
 * Turns the command line into SimOptions: endpoint choices, an initial DeviceState, a SimConfig,
 * fault rules and file paths. One table of options drives both the parser's registration and the
 * --help text. parseCommandLine applies the options in a fixed order and stops at the first bad
 * value, leaving its message in *error. An option that is not given leaves the default already
 * held in SimOptions untouched. Small helpers parse on/off words, versions, IPv4 addresses,
 * N=VALUE assignments, port lists, module descriptions and EDID files.
 */
#include "simoptions.h"

#include "simframes.h"

#include <QCommandLineParser>
#include <QFile>

namespace mxsim {
namespace {

// A non-null value makes the option take an argument, and its text is the placeholder shown in
// --help.
struct Opt {
    const char *name;
    const char *value; // nullptr: a flag
    const char *help;
};

// One table for parsing and for --help, so the two cannot drift apart.
constexpr Opt kOptions[] = {
    {"tcp", "ADDR:PORT", "TCP control port (default 127.0.0.1:8000; PORT 0 picks a free one)."},
    {"no-tcp", nullptr, "No TCP endpoint."},
    {"pty", nullptr, "Serial line on a pseudo-terminal; prints 'pty: /dev/pts/N'."},
    {"pty-link", "PATH", "Also make PATH a symlink to the pty slave (implies --pty)."},
    {"udp-bind", "ADDR", "Network-module UDP on ADDR (default: no UDP). 0.0.0.0 = any."},
    {"udp-ports", "S,C", "UDP search and configuration ports (default 30600,30601)."},
    {"udp-no-broadcast-listen", nullptr,
     "With a unicast --udp-bind, do not also listen on 255.255.255.255 and the subnet's "
     "broadcast address."},
    {"udp-answer-fixed-ports", nullptr,
     "Answer to the search/configuration port of the sender, not to the port it sent from."},
    {"power", "on|off", "Power at start (default on)."},
    {"type", "N", "Device type code (default 1)."},
    {"version", "MAJ.MIN", "Firmware version (default 1.10)."},
    {"size", "IxO", "Size answered by 01 02 (default 8x8; ports stay 1..8)."},
    {"routes", "I1,...,I8", "Input routed to outputs 1..8 (default 1,2,...,8)."},
    {"inputs-connected", "LIST", "Connected inputs: all, none or e.g. 1,2,5 (default all)."},
    {"outputs-connected", "LIST", "Connected outputs (default all)."},
    {"input-state", "N=HH", "Raw connection byte of input N (00 connected, FF not, else weird)."},
    {"output-state", "N=HH", "Raw connection byte of output N."},
    {"ir", "on|off", "IR control (default on)."},
    {"keys", "locked|unlocked", "Front-panel keys (default unlocked)."},
    {"beeper", "on|off", "Beeper (default on)."},
    {"apm", "on|off", "Automatic power management (default off)."},
    {"display-edid", "N=PATH", "Display EDID of output N from a file (default: generated)."},
    {"edid-block-size", "N", "Data bytes per EDID read block, 1..256 (default 256)."},
    {"module", "MODULE",
     "A network module, MODULE = MAC,IP,GW,MASK[,NAME[,DHCP[,A[,B]]]] (repeatable; replaces the\n"
     "                               default 02-4D-58-00-00-01,192.168.0.100,192.168.0.1,\n"
     "                               255.255.255.0,Matrix-Sim,0,8000,1)."},
    {"no-modules", nullptr, "No network module (no UDP answers, no management answers)."},
    {"module-version", "MAJ.MIN", "Firmware version of the modules (default 1.5)."},
    {"udp-pack", nullptr, "Answer a probe with all module records in one datagram."},
    {"udp-repeat", "N", "Send every search answer N times (default 1)."},
    {"udp-junk-first", "N", "Send an N-byte datagram (e.g. 56) before the search answers."},
    {"udp-config-status", "HH", "Status byte of configuration answers (default 00)."},
    {"reboot-silence", "MS|never", "Silence after 80 02 0F (default 10000)."},
    {"reboot-on-main-part", nullptr, "A completed 20 01 part also starts the reboot silence."},
    {"fw-dir", "DIR", "Write each completed firmware part to DIR/Part_a.b.c.d.bin."},
    {"baud", "N", "Pace both directions at N baud, 10 bits per byte (default: no pacing)."},
    {"partial-timeout", "MS",
     "Discard an incomplete item after MS without a byte (default 2000; 0 never)."},
    {"fault", "RULE", "Inject a fault (repeatable); syntax below."},
    {"log", "FILE", "One line per received item, upper-case hex, flushed per line."},
    {"state", "FILE",
     "Keep FILE holding the device state as key=value lines, rewritten on change."},
};

// Returns false so callers can write `return fail(...)`; error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Exact, case-sensitive match; *out is left untouched when the word is neither. The word meaning
// true comes first, so for --keys "unlocked" sets keysUnlocked to true.
bool parseOnOff(const QString &v, const char *on, const char *off, bool *out)
{
    if (v == QLatin1String(on))
        *out = true;
    else if (v == QLatin1String(off))
        *out = false;
    else
        return false;
    return true;
}

// Exactly two dot-separated decimal parts, each 0..255: "1.10" gives major 1, minor 10 (not 1),
// while "1.2.3" or "1.256" is rejected.
bool parseVersion(const QString &v, uint8_t *major, uint8_t *minor)
{
    const auto p = v.split(QLatin1Char('.'));
    bool a = false, b = false;
    if (p.size() != 2)
        return false;
    const int x = p[0].toInt(&a), y = p[1].toInt(&b);
    if (!a || !b || x < 0 || x > 255 || y < 0 || y > 255)
        return false;
    *major = uint8_t(x);
    *minor = uint8_t(y);
    return true;
}

bool parseIp(const QString &text, std::array<uint8_t, 4> *ip)
{
    QHostAddress a;
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 v = a.toIPv4Address();
    *ip = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return true;
}

bool parseAssign(const QString &text, int *n, QString *value)
{
    // Splits at the first '=': "3=FF" gives n 3 and value "FF". Fails without '=', with a
    // non-numeric N or with N outside 1..kPorts, but *n and *value are written even then.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    bool ok = false;
    *n = text.left(eq).toInt(&ok);
    *value = text.mid(eq + 1);
    return ok && *n >= 1 && *n <= kPorts;
}

} // namespace

// Accepts "all", "none", an empty string, or a comma list such as "1, 2,5" (blanks around numbers
// are trimmed). A bad entry returns false with the entries before it already appended.
bool parsePortList(const QString &text, QList<int> *ports)
{
    ports->clear();
    if (text == QLatin1String("all")) {
        for (int k = 1; k <= kPorts; ++k)
            ports->append(k);
        return true;
    }
    if (text == QLatin1String("none") || text.isEmpty())
        return true;
    for (const QString &s : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int k = s.trimmed().toInt(&ok);
        if (!ok || k < 1 || k > kPorts)
            return false;
        ports->append(k);
    }
    return true;
}

// Needs at least MAC,IP,GW,MASK; fields after the eighth are not read. The MAC must decode to
// exactly 6 bytes, and the name is cut to 32 characters.
bool parseModule(const QString &text, ModuleState *m, QString *error)
{
    const QStringList p = text.split(QLatin1Char(','));
    if (p.size() < 4)
        return fail(error, QStringLiteral("--module needs MAC,IP,GW,MASK: '%1'").arg(text));
    m->mac = fromHexLoose(p[0]);
    if (m->mac.size() != 6)
        return fail(error, QStringLiteral("bad MAC '%1'").arg(p[0]));
    if (!parseIp(p[1], &m->ip) || !parseIp(p[2], &m->gateway) || !parseIp(p[3], &m->mask))
        return fail(error, QStringLiteral("bad address in '%1'").arg(text));
    if (p.size() > 4)
        m->name = p[4].left(32);
    // ok stays true for absent fields, and each later number is parsed only while the earlier ones
    // succeeded, so the first bad number ends the chain.
    bool ok = true;
    if (p.size() > 5)
        m->dhcp = uint8_t(p[5].toInt(&ok));
    if (ok && p.size() > 6)
        m->valueA = uint16_t(p[6].toInt(&ok));
    if (ok && p.size() > 7)
        m->valueB = uint16_t(p[7].toInt(&ok));
    if (!ok)
        return fail(error, QStringLiteral("bad number in '%1'").arg(text));
    return true;
}

// An accepted file holds 1 to 32768 bytes; an empty file is rejected like an unreadable one.
bool loadEdidFile(const QString &path, QByteArray *edid, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read EDID file %1").arg(path));
    *edid = f.readAll();
    if (edid->isEmpty() || edid->size() > 32768)
        return fail(error, QStringLiteral("EDID file %1 has %2 bytes").arg(path).arg(edid->size()));
    return true;
}

// Builds the usage text: a fixed header, one line per kOptions entry, then the fault syntax from
// FaultPlan and notes on device answers and log lines.
QString commandLineHelp()
{
    QString t = QStringLiteral(
        "Usage: matrix-sim [options]\n"
        "Simulator of the 8x8 HDMI matrix switcher and its network module: a real peer on TCP,\n"
        "a pty serial line and UDP. At start it prints one line per endpoint on stdout, e.g.\n"
        "  tcp: 127.0.0.1:8000\n  pty: /dev/pts/5\n  udp: 127.0.0.1:30600,30601\n  ready\n"
        "and runs until SIGINT or SIGTERM.\n\nOptions:\n");
    for (const Opt &o : kOptions) {
        QString head = QStringLiteral("  --") + QLatin1String(o.name);
        if (o.value)
            head += QLatin1Char(' ') + QLatin1String(o.value);
        // The "--name VALUE" head is padded to 30 columns and followed by a space, so every help
        // text starts in the same column unless a head is longer than 30.
        t += head.leftJustified(30) + QLatin1Char(' ') + QLatin1String(o.help) + QLatin1Char('\n');
    }
    t += QStringLiteral("  -h, --help                     This text.\n\n");
    t += FaultPlan::syntaxHelp();
    t += QStringLiteral(
        "\nDevice answers: byte 4 = status or first value, byte 6 = second value, bytes 2-3 "
        "echoed,\n"
        "checksum valid. Refused (byte 4 = FF): port numbers outside 1..8, on/off values other\n"
        "than 000F/00F0, power commands without P3=D22D P4=2ED3, unknown commands, and all but\n"
        "10 01 / 10 02 while powered off. Frames with a bad checksum get no answer.\n"
        "Log lines: 13-byte frames, blocks and 32-byte management frames as hex; UDP datagrams\n"
        "as 'UDP30600 <hex> <sender>:<port>'; bytes skipped while resynchronising as 'JUNK "
        "<hex>'.\n");
    return t;
}

// Returns true only on success. It returns false both for --help (helpText filled, error
// untouched) and for errors, so the caller tells them apart by whether helpText is empty.
bool parseCommandLine(const QStringList &arguments, SimOptions *o, QString *error,
                      QString *helpText)
{
    QCommandLineParser p;
    // A single dash followed by a word is read as a long option, so "-tcp" means the same as
    // "--tcp".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("help"));
    p.addOption(help);
    for (const Opt &d : kOptions) {
        if (d.value)
            p.addOption(QCommandLineOption(QLatin1String(d.name), QLatin1String(d.help),
                                           QLatin1String(d.value)));
        else
            p.addOption(QCommandLineOption(QLatin1String(d.name), QLatin1String(d.help)));
    }
    // Unknown options and options missing their value fail here with the parser's own message.
    if (!p.parse(arguments))
        return fail(error, p.errorText());
    if (p.isSet(help)) {
        if (helpText)
            *helpText = commandLineHelp();
        return false;
    }
    if (!p.positionalArguments().isEmpty())
        return fail(
            error, QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));

    // val() gives an empty string for an option that was not given and the last value for one
    // given more than once.
    auto val = [&](const char *n) { return p.value(QLatin1String(n)); };
    auto has = [&](const char *n) { return p.isSet(QLatin1String(n)); };
    DeviceState &s = o->initial;
    SimConfig &c = o->config;

    if (has("tcp")) {
        const QString v = val("tcp");
        const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = v.mid(colon + 1).toInt(&ok);
        if (colon < 0 || !ok || port < 0 || port > 65535 ||
            !o->tcpAddress.setAddress(v.left(colon)))
            return fail(error, QStringLiteral("bad --tcp '%1'").arg(v));
        o->tcpPort = quint16(port);
    }
    // --no-tcp turns TCP off even when --tcp is given, but a given --tcp is still parsed and must
    // be valid.
    o->tcp = !has("no-tcp");
    // --pty-link alone is enough to open the pty.
    o->pty = has("pty") || has("pty-link");
    o->ptyLink = val("pty-link");
    if (has("udp-bind")) {
        o->udp = true;
        // Only --udp-bind turns UDP on; --udp-ports alone changes the ports without enabling them.
        if (!o->udpAddress.setAddress(val("udp-bind")))
            return fail(error, QStringLiteral("bad --udp-bind '%1'").arg(val("udp-bind")));
    }
    if (has("udp-ports")) {
        const auto l = val("udp-ports").split(QLatin1Char(','));
        bool a = false, b = false;
        if (l.size() != 2)
            return fail(error, QStringLiteral("--udp-ports needs S,C"));
        // The search port comes first and the configuration port second, e.g. "30600,30601".
        o->udpSearchPort = quint16(l[0].toUInt(&a));
        o->udpConfigPort = quint16(l[1].toUInt(&b));
        if (!a || !b)
            return fail(error, QStringLiteral("bad --udp-ports"));
    }
    o->udpBroadcastListen = !has("udp-no-broadcast-listen");
    o->udpAnswerFixedPorts = has("udp-answer-fixed-ports");

    if (has("power") && !parseOnOff(val("power"), "on", "off", &s.power))
        return fail(error, QStringLiteral("--power on|off"));
    if (has("type"))
        s.type = uint8_t(val("type").toUInt());
    if (has("version") && !parseVersion(val("version"), &s.fwMajor, &s.fwMinor))
        return fail(error, QStringLiteral("bad --version"));
    if (has("size")) {
        // "8x8" and "8X8" both work because of toLower; only the size answered by 01 02 changes,
        // since the port range stays 1..kPorts.
        const auto l = val("size").toLower().split(QLatin1Char('x'));
        if (l.size() != 2)
            return fail(error, QStringLiteral("bad --size"));
        s.inputs = uint8_t(l[0].toUInt());
        s.outputs = uint8_t(l[1].toUInt());
    }
    if (has("routes")) {
        const auto l = val("routes").split(QLatin1Char(','));
        // Exactly kPorts entries, each an input 1..kPorts; "1,2,3" is rejected.
        if (l.size() != kPorts)
            return fail(error, QStringLiteral("--routes needs 8 inputs"));
        for (int k = 0; k < kPorts; ++k) {
            const int in = l[k].toInt();
            if (in < 1 || in > kPorts)
                return fail(error, QStringLiteral("bad --routes"));
            s.routes[size_t(k)] = uint8_t(in);
        }
    }
    // A connected list replaces the whole array: every port is first set to FF (not connected),
    // then each listed port to 00, so "none" leaves all of them FF.
    for (auto [name, conn] : {std::pair{"inputs-connected", &s.inputConn},
                              std::pair{"outputs-connected", &s.outputConn}}) {
        if (!has(name))
            continue;
        QList<int> ports;
        if (!parsePortList(val(name), &ports))
            return fail(error, QStringLiteral("bad --%1").arg(QLatin1String(name)));
        conn->fill(0xFF);
        for (int k : ports)
            (*conn)[size_t(k - 1)] = 0x00;
    }
    // Raw state bytes are applied after the connected lists, so they override them; e.g.
    // --inputs-connected all --input-state 3=7F leaves input 3 at 0x7F and the others at 00. A
    // repeated option for the same port keeps the last value.
    for (auto [name, conn] :
         {std::pair{"input-state", &s.inputConn}, std::pair{"output-state", &s.outputConn}}) {
        for (const QString &v : p.values(QLatin1String(name))) {
            int n = 0;
            QString hh;
            bool ok = parseAssign(v, &n, &hh);
            // The value is hexadecimal: "FF" is 255.
            const int b = hh.toInt(&ok, 16);
            if (!ok || b < 0 || b > 255)
                return fail(error, QStringLiteral("bad --%1 '%2'").arg(QLatin1String(name), v));
            (*conn)[size_t(n - 1)] = uint8_t(b);
        }
    }
    if (has("ir") && !parseOnOff(val("ir"), "on", "off", &s.ir))
        return fail(error, QStringLiteral("--ir on|off"));
    // "unlocked" is the word that maps to true here, matching the keysUnlocked field.
    if (has("keys") && !parseOnOff(val("keys"), "unlocked", "locked", &s.keysUnlocked))
        return fail(error, QStringLiteral("--keys locked|unlocked"));
    if (has("beeper") && !parseOnOff(val("beeper"), "on", "off", &s.beeper))
        return fail(error, QStringLiteral("--beeper on|off"));
    if (has("apm") && !parseOnOff(val("apm"), "on", "off", &s.apm))
        return fail(error, QStringLiteral("--apm on|off"));
    // Repeatable, one file per output; N selects displayEdid[N - 1], and a file error comes back
    // with loadEdidFile's message.
    for (const QString &v : p.values(QStringLiteral("display-edid"))) {
        int n = 0;
        QString path;
        if (!parseAssign(v, &n, &path))
            return fail(error, QStringLiteral("bad --display-edid '%1'").arg(v));
        if (!loadEdidFile(path, &s.displayEdid[size_t(n - 1)], error))
            return false;
    }
    if (has("edid-block-size")) {
        c.edidReadBlockSize = val("edid-block-size").toInt();
        // A value that is not a number reads as 0 and so fails the 1..256 check.
        if (c.edidReadBlockSize < 1 || c.edidReadBlockSize > kBlockDataMax)
            return fail(error, QStringLiteral("--edid-block-size 1..256"));
    }
    const QStringList modules = p.values(QStringLiteral("module"));
    // Any --module replaces the default module list rather than adding to it; --no-modules with no
    // --module leaves an empty list.
    if (!modules.isEmpty() || has("no-modules"))
        s.modules.clear();
    for (int i = 0; i < modules.size(); ++i) {
        ModuleState m;
        if (!parseModule(modules[i], &m, error))
            return false;
        s.modules.append(m);
    }
    // Applied after the list is final, so it sets the version of every module, including the
    // default one when no --module was given.
    if (has("module-version")) {
        uint8_t a = 0, b = 0;
        if (!parseVersion(val("module-version"), &a, &b))
            return fail(error, QStringLiteral("bad --module-version"));
        for (auto &m : s.modules)
            m.fwMajor = a, m.fwMinor = b;
    }
    // udpPack and rebootOnMainPart are assigned from the flag every time, so without the flag they
    // are false.
    c.udpPack = has("udp-pack");
    if (has("udp-repeat"))
        c.udpRepeat = qMax(1, val("udp-repeat").toInt());
    if (has("udp-junk-first"))
        c.udpJunkFirst = qMax(0, val("udp-junk-first").toInt());
    if (has("udp-config-status")) {
        bool ok = false;
        // Hexadecimal, so "1F" gives 31; anything outside 00..FF is rejected.
        c.udpConfigStatus = val("udp-config-status").toInt(&ok, 16);
        if (!ok || c.udpConfigStatus < 0 || c.udpConfigStatus > 255)
            return fail(error, QStringLiteral("bad --udp-config-status"));
    }
    if (has("reboot-silence"))
        c.rebootSilenceMs =
            val("reboot-silence") == QLatin1String("never") ? -1 : val("reboot-silence").toInt();
    c.rebootOnMainPart = has("reboot-on-main-part");
    // Empty when not given, which SimCore takes as "write no part files".
    c.firmwareDir = val("fw-dir");
    if (has("baud"))
        c.baud = qMax(0, val("baud").toInt());
    if (has("partial-timeout"))
        c.partialTimeoutMs = qMax(0, val("partial-timeout").toInt());
    // The rules are kept as text in o->faults and each one is checked with FaultPlan::parse; the
    // first rule it rejects ends parsing with whatever error it reports.
    o->faults = p.values(QStringLiteral("fault"));
    for (const QString &f : o->faults)
        if (!FaultPlan::parse(f, error))
            return false;
    // Empty paths mean no log file and no state file.
    o->logFile = val("log");
    o->stateFile = val("state");
    return true;
}

} // namespace mxsim
