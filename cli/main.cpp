// matrixctl: the matrix's commands for scripts and installers, on the program's own link code.
#include "clicontext.h"
#include "settingslocation.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {
constexpr quint16 kDefaultTcpPort = 8000;
constexpr int kWidestUsageColumn = 36; // a longer command form puts its summary on the next line
constexpr int kColumnGap = 2;
constexpr qint64 kLongestWaitMs = 3600 * 1000;
const QString kTryHelp = QStringLiteral("try: matrixctl --help");

QList<TCliCommand> allCommands()
{
    return DeviceCommands() + PresetCommands() + FirmwareCommands() + EdidCommands() +
           LanCommands() + JobCommands();
}

void help(QTextStream &s, const QList<TCliCommand> &commands)
{
    const qint64 shortestReplyWait = kReplyCycles; // one millisecond per poll cycle
    s << "usage: matrixctl [--tcp HOST[:PORT] | --serial DEVICE] [OPTIONS] COMMAND [ARGS...]\n\n"
         "Options:\n";
    const QList<std::pair<QString, QString>> options{
        {"--tcp HOST[:PORT]",
         QStringLiteral("the matrix's network module (port %1)").arg(kDefaultTcpPort)},
        {"--serial DEVICE", "the serial port the matrix is cabled to (57600 8N1)"},
        {"--timeout MS",
         QStringLiteral("wait MS for the connection and each reply attempt (%1 ms steps)")
             .arg(shortestReplyWait)},
        {"--settings INI",
         "the settings file with the presets (the window's Settings.ini; installed, "
         "~/.config/matrix-controller/Settings.ini)"},
        {"--json", "print what a command reads as one JSON object"},
        {"-h, --help", "this text"},
        {"--version", "the program's version"},
    };
    QList<std::pair<QString, QString>> rows;
    for (const TCliCommand &c : commands)
        rows.append({(c.name + ' ' + c.usage).trimmed(), c.summary});
    int column = 0;
    for (const auto &row : options + rows)
        if (row.first.size() <= kWidestUsageColumn)
            column = std::max(column, int(row.first.size()));
    column += kColumnGap;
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
    for (const auto &row : rows)
        print(row);
    s << "\nOutput is one fact per line (\"key: value\"), or JSON with --json.\n"
         "Exit status: 0 success, 1 the device or a file failed (reason on stderr), 2 bad usage.\n";
    s.flush();
}

// A mistake before any command was chosen.
int usageError(TCliContext &ctx, const QString &what)
{
    ctx.err << "matrixctl: " << what << Qt::endl << kTryHelp << Qt::endl;
    return ceUsage;
}

bool setTcp(TCliContext &ctx, const QString &value, QString &mistake)
{
    QString host = value.trimmed();
    quint16 port = kDefaultTcpPort;
    const int colon = int(host.lastIndexOf(QLatin1Char(':')));
    if (colon >= 0 && host.count(QLatin1Char(':')) == 1) {
        const QString portText = host.mid(colon + 1);
        bool ok = false;
        const uint number = portText.toUInt(&ok);
        if (!ok || number < 1 || number > 65535) {
            mistake = QStringLiteral("--tcp: port '%1' is not a number 1 to 65535").arg(portText);
            return false;
        }
        port = quint16(number);
        host = host.left(colon);
    }
    if (host.isEmpty()) {
        mistake = QStringLiteral("--tcp: no host given");
        return false;
    }
    ctx.link.setControlMode(TControlMode::cmLAN);
    ctx.link.setDeviceIP(host);
    ctx.link.setDevicePort(port);
    ctx.linkOption = QStringLiteral("--tcp %1:%2").arg(host).arg(port);
    return true;
}

bool setTimeout(TCliContext &ctx, const QString &value, QString &mistake)
{
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    if (!ok || ms < kReplyCycles || ms > kLongestWaitMs) {
        mistake = QStringLiteral("--timeout: '%1' is not a number of milliseconds %2 to %3")
                      .arg(value)
                      .arg(kReplyCycles)
                      .arg(kLongestWaitMs);
        return false;
    }
    ctx.SetWait(std::chrono::milliseconds(ms));
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(MX_VERSION));
    const QList<TCliCommand> commands = allCommands();
    TCliContext ctx;

    QStringList args = app.arguments().mid(1);
    // --json may follow the command too, where scripts tend to add it.
    ctx.json = args.removeAll(QStringLiteral("--json")) > 0;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help(ctx.out, commands);
            return ceOk;
        }
        if (option == QLatin1String("--version")) {
            ctx.out << "matrixctl " << QCoreApplication::applicationVersion() << Qt::endl;
            return ceOk;
        }
        const QStringList valued{"--tcp", "--serial", "--timeout", "--settings"};
        if (!valued.contains(option))
            return usageError(ctx, QStringLiteral("unknown option '%1'").arg(option));
        if (args.isEmpty())
            return usageError(ctx, QStringLiteral("%1 needs a value").arg(option));
        const QString value = args.takeFirst();
        QString mistake;
        if (option == QLatin1String("--tcp")) {
            if (!setTcp(ctx, value, mistake))
                return usageError(ctx, mistake);
        } else if (option == QLatin1String("--serial")) {
            if (value.isEmpty())
                return usageError(ctx, QStringLiteral("--serial: no device given"));
            ctx.link.setControlMode(TControlMode::cmCOM);
            ctx.link.setComPort(value);
            ctx.linkOption = QStringLiteral("--serial ") + value;
        } else if (option == QLatin1String("--timeout")) {
            if (!setTimeout(ctx, value, mistake))
                return usageError(ctx, mistake);
        } else {
            if (value.isEmpty())
                return usageError(ctx, QStringLiteral("--settings: no file given"));
            ctx.settingsPath = value;
        }
    }
    // Installed, matrixctl works on the same file as the installed window of the user who runs it.
    if (ctx.settingsPath.isEmpty() && SettingsLocation::ProgramInstalled())
        ctx.settingsPath = SettingsLocation::ProgramFile();
    if (args.isEmpty())
        return usageError(ctx, QStringLiteral("no command given"));
    ctx.command = args.takeFirst();
    QList<TCliCommand> forms;
    for (const TCliCommand &c : commands)
        if (c.name == ctx.command)
            forms << c;
    if (forms.isEmpty())
        return usageError(ctx, QStringLiteral("unknown command '%1'").arg(ctx.command));

    int code =
        forms.first().needsLink && !ctx.RequireLink() ? int(ceUsage) : forms.first().run(ctx, args);
    if (code == ceUsage) {
        for (const TCliCommand &c : forms)
            ctx.err << "usage: matrixctl [OPTIONS] " << (c.name + ' ' + c.usage).trimmed()
                    << Qt::endl;
        return code;
    }
    if (ctx.json && (code == ceOk || !ctx.JsonResult().isEmpty()))
        ctx.out << QJsonDocument(ctx.JsonResult()).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return code;
}
