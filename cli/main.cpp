// matrixctl: the matrix's commands for scripts and installers, on the program's own link code.
#include "clicontext.h"
#include "hostport.h"
#include "settingslocation.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <climits>

namespace {
// Used when --tcp gives no port, and shown in --help.
constexpr quint16 kDefaultTcpPort = 8000;
constexpr int kWidestUsageColumn = 36; // a longer command form puts its summary on the next line
// Added after the widest usage column; the summary indent adds it once more.
constexpr int kColumnGap = 2;
// Below this a limit is shorter than the link's own settle time after connecting: nothing
// could ever be done within it.
constexpr qint64 kShortestTimeLimitMs = 50;
// QTimer counts milliseconds in an int.
constexpr qint64 kLongestTimeLimitMs = INT_MAX;
// Printed after every usage error that comes before a command is chosen.
const QString kTryHelp = QStringLiteral("try: matrixctl --help");

// The order here is the order of the --help listing. Run also collects same-named forms in this
// order, such as preset list and preset apply.
QList<TCliCommand> AllCommands()
{
    return DeviceCommands() + PresetCommands() + FirmwareCommands() + EdidCommands() +
           LanCommands() + JobCommands();
}

// The one description of the program: --help prints it, the manual page is made from it
// (help2man; its headings and two-blank columns are what it reads), and the README's command
// list is checked against it.
void Help(QTextStream &s, const QList<TCliCommand> &commands)
{
    s << "Usage: matrixctl [--tcp HOST[:PORT] | --serial DEVICE] [OPTIONS] COMMAND [ARGS...]\n"
         "Controls an 8x8 HDMI matrix switcher from scripts and installers: routing, presets,\n"
         "switches, EDID, firmware and the network module, over a serial cable or the network.\n"
         "\n"
         "Output is one fact per line (\"key: value\"); a reading the matrix refused or left\n"
         "unanswered shows as such, never as a value. With --json, one JSON object on stdout\n"
         "whatever the outcome: \"ok\", \"error\" (null, or \"code\" and \"message\"), and the\n"
         "facts, null where not known. Failures are also told on stderr.\n"
         "\n"
         "Options:\n";
    const QList<std::pair<QString, QString>> options{
        {"--tcp HOST[:PORT]",
         QStringLiteral("the matrix's network module (port %1); HOST is an address, "
                        "[v6] or a name")
             .arg(kDefaultTcpPort)},
        {"--serial DEVICE", "the serial port the matrix is cabled to (57600 8N1)"},
        {"--timeout MS",
         QStringLiteral("end the whole command, connect and every attempt included, after MS "
                        "(%1 or more)")
             .arg(kShortestTimeLimitMs)},
        {"--settings INI",
         "the settings file with the presets (the window's Settings.ini; installed, "
         "~/.config/matrix-controller/Settings.ini)"},
        {"--json", "print the outcome as one JSON object, failures included"},
        {"-h, --help", "this text"},
        {"--version", "the program's version"},
    };
    // Each command's first column is its name and usage, trimmed, so an empty usage leaves just
    // the name, as with module-info.
    QList<std::pair<QString, QString>> rows;
    for (const TCliCommand &c : commands)
        rows.append({(c.name + ' ' + c.usage).trimmed(), c.summary});
    // The column is the widest first-column text of 36 characters or fewer, across options and
    // commands. Longer ones are left out so they do not push every summary right.
    int column = 0;
    for (const auto &row : options + rows)
        if (row.first.size() <= kWidestUsageColumn)
            column = std::max(column, int(row.first.size()));
    column += kColumnGap;
    // print writes two spaces and then the first column, so summaries start at column plus 2,
    // which is where the indent ends. Example: a widest fitting text of 30 makes column 32 and the
    // indent 34. A row of 20 gets 12 spaces; a row of 31 or more goes to the next line.
    const QString indent(column + kColumnGap, QLatin1Char(' '));
    const auto print = [&](const std::pair<QString, QString> &row) {
        s << "  " << row.first;
        if (row.first.size() + kColumnGap > column)
            s << '\n' << indent;
        else
            s << QString(column - row.first.size(), QLatin1Char(' '));
        s << row.second << '\n';
    };
    for (const auto &row : options)
        print(row);
    s << "\nCommands:\n";
    // rows was built from commands in the same order, so rows[i] belongs to commands[i].
    for (int i = 0; i < commands.size(); ++i) {
        print(rows[i]);
        s << indent << "e.g. matrixctl " << commands[i].example << '\n';
    }
    s << "\nExit status:\n"
         "  0  success\n"
         "  1  the command failed: the matrix refused, did not answer, is off or busy, or a\n"
         "     file could not be used (the reason on stderr)\n"
         "  2  bad usage (what was wrong on stderr)\n"
         "  3  no link: the connection could not be made, was lost, or --timeout ran out\n"
         "     while connecting\n";
    s.flush();
}

// A mistake before any command was chosen.
int UsageError(TCliContext &ctx, const QString &what)
{
    // Two lines go to stderr: what was wrong, then kTryHelp.
    ctx.err << "matrixctl: " << what << Qt::endl << kTryHelp << Qt::endl;
    return ceUsage;
}

bool SetTcp(TCliContext &ctx, const QString &value, QString &mistake)
{
    QString why;
    // ParseHostPort supplies in why the reason for a refusal.
    const std::optional<THostPort> target = ParseHostPort(value, &why);
    if (!target) {
        mistake = QStringLiteral("--tcp: ") + why;
        return false;
    }
    const quint16 port = target->port.value_or(kDefaultTcpPort);
    ctx.link.setControlMode(TControlMode::cmLAN);
    ctx.link.setDeviceIP(target->host);
    ctx.link.setDevicePort(port);
    // A host containing ':' is treated as IPv6 and bracketed in linkOption. For example, host
    // "fe80::1" with no port gives "--tcp [fe80::1]:8000".
    const bool v6 = target->host.contains(QLatin1Char(':'));
    ctx.linkOption =
        QStringLiteral("--tcp %1:%2")
            .arg(v6 ? QLatin1Char('[') + target->host + QLatin1Char(']') : target->host)
            .arg(port);
    return true;
}

bool SetTimeout(TCliContext &ctx, const QString &value, QString &mistake)
{
    bool ok = false;
    // toLongLong lets the range check catch values above INT_MAX instead of letting them wrap.
    // "49" is refused, "50" is taken, and "3000000000" is refused.
    const qint64 ms = value.toLongLong(&ok);
    if (!ok || ms < kShortestTimeLimitMs || ms > kLongestTimeLimitMs) {
        mistake = QStringLiteral("--timeout: '%1' is not a number of milliseconds from %2")
                      .arg(value)
                      .arg(kShortestTimeLimitMs);
        return false;
    }
    ctx.SetTimeLimit(std::chrono::milliseconds(ms));
    return true;
}

// Global options up to the command's name; ceOk to go on, or the exit status.
// `informed`: --help or --version was answered, which no JSON object follows.
std::optional<int> ReadOptions(TCliContext &ctx, QStringList &args,
                               const QList<TCliCommand> &commands, bool &informed)
{
    // Options stop at the first word that does not begin with '-', which is taken as the command;
    // later words belong to that command. --json has already been removed by main.
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst();
        // --help and --version answer at once, leaving the remaining options unread. The returned
        // value ends Run with it.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            Help(ctx.out, commands);
            informed = true;
            return ceOk;
        }
        if (option == QLatin1String("--version")) {
            ctx.out << "matrixctl " << QCoreApplication::applicationVersion() << Qt::endl;
            informed = true;
            return ceOk;
        }
        // Each of these options takes the next word as its value whatever it looks like, so "--tcp
        // --serial" treats "--serial" as the host. If --tcp and --serial are both given, the later
        // one sets the control mode last.
        const QStringList valued{"--tcp", "--serial", "--timeout", "--settings"};
        if (!valued.contains(option))
            return UsageError(ctx, QStringLiteral("unknown option '%1'").arg(option));
        if (args.isEmpty())
            return UsageError(ctx, QStringLiteral("%1 needs a value").arg(option));
        const QString value = args.takeFirst();
        QString mistake;
        if (option == QLatin1String("--tcp")) {
            if (!SetTcp(ctx, value, mistake))
                return UsageError(ctx, mistake);
        } else if (option == QLatin1String("--serial")) {
            if (value.isEmpty())
                return UsageError(ctx, QStringLiteral("--serial: no device given"));
            ctx.link.setControlMode(TControlMode::cmCOM);
            ctx.link.setComPort(value);
            ctx.linkOption = QStringLiteral("--serial ") + value;
        } else if (option == QLatin1String("--timeout")) {
            if (!SetTimeout(ctx, value, mistake))
                return UsageError(ctx, mistake);
        } else {
            if (value.isEmpty())
                return UsageError(ctx, QStringLiteral("--settings: no file given"));
            ctx.settingsPath = value;
        }
    }
    // Installed, matrixctl works on the same file as the installed window of the user who runs it.
    if (ctx.settingsPath.isEmpty() && SettingsLocation::ProgramInstalled())
        ctx.settingsPath = SettingsLocation::ProgramFile();
    if (args.isEmpty())
        return UsageError(ctx, QStringLiteral("no command given"));
    // An empty result tells Run to carry on with the command.
    return std::nullopt;
}

int Run(TCliContext &ctx, QStringList args, const QList<TCliCommand> &commands, bool &informed)
{
    if (const std::optional<int> early = ReadOptions(ctx, args, commands, informed))
        return *early;
    ctx.command = args.takeFirst();
    // Every command of that name is collected, in AllCommands order; preset has two.
    QList<TCliCommand> forms;
    for (const TCliCommand &c : commands)
        if (c.name == ctx.command)
            forms << c;
    if (forms.isEmpty())
        return UsageError(ctx, QStringLiteral("unknown command '%1'").arg(ctx.command));

    // The clock starts only once a known command has been found.
    ctx.StartClock();
    // needsLink comes from the first form only. A missing link counts as bad usage, so the usage
    // lines below are printed.
    const int code =
        forms.first().needsLink && !ctx.RequireLink() ? int(ceUsage) : forms.first().run(ctx, args);
    if (code == ceUsage) {
        // Every form of the command is listed. preset, for example, prints both its list and its
        // apply usage.
        for (const TCliCommand &c : forms)
            ctx.err << "usage: matrixctl [OPTIONS] " << (c.name + ' ' + c.usage).trimmed()
                    << Qt::endl;
        return code;
    }
    // A command that could not reach the matrix says so by its own status.
    return code == ceFailed && ctx.LinkMissing() ? int(ceNoLink) : code;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(MX_VERSION));
    const QList<TCliCommand> commands = AllCommands();
    TCliContext ctx;

    // mid(1) drops the program's own path.
    QStringList args = app.arguments().mid(1);
    // --json may follow the command too, where scripts tend to add it.
    ctx.json = args.removeAll(QStringLiteral("--json")) > 0;
    bool informed = false;
    const int code = Run(ctx, args, commands, informed);
    // The JSON object follows every outcome, usage errors included, except --help and --version.
    if (ctx.json && !informed)
        ctx.out << QJsonDocument(ctx.JsonResult(code)).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return code;
}
