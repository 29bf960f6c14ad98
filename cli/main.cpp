// matrixctl: the matrix's commands for scripts and installers, on the program's own link code.
#include "clicontext.h"

#include <QCoreApplication>

namespace {
constexpr quint16 kDefaultTcpPort = 8000;

QList<TCliCommand> allCommands()
{
    return DeviceCommands() + FirmwareCommands() + EdidCommands() + LanCommands() + JobCommands();
}

void usage(QTextStream &s, const QList<TCliCommand> &commands)
{
    s << "usage: matrixctl (--tcp HOST[:PORT] | --serial DEVICE) COMMAND [ARGS...]\n\n"
         "Commands:\n";
    for (const TCliCommand &c : commands)
        s << "  " << (c.name + ' ' + c.usage).leftJustified(40) << c.summary << '\n';
    s << "\nExit status: 0 success, 1 the device failed (reason on stderr), 2 bad usage.\n";
    s.flush();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<TCliCommand> commands = allCommands();
    TCliContext ctx;

    QStringList args = app.arguments().mid(1);
    bool haveLink = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            usage(ctx.out, commands);
            return ceOk;
        }
        if (args.isEmpty()) {
            usage(ctx.err, commands);
            return ceUsage;
        }
        const QString value = args.takeFirst();
        if (option == QLatin1String("--tcp")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = true;
            const quint16 port = colon < 0 ? kDefaultTcpPort : value.mid(colon + 1).toUShort(&ok);
            if (!ok || port == 0) {
                usage(ctx.err, commands);
                return ceUsage;
            }
            ctx.link.setControlMode(TControlMode::cmLAN);
            ctx.link.setDeviceIP(colon < 0 ? value : value.left(colon));
            ctx.link.setDevicePort(port);
            haveLink = true;
        } else if (option == QLatin1String("--settings")) {
            ctx.settingsPath = value;
        } else if (option == QLatin1String("--serial")) {
            ctx.link.setControlMode(TControlMode::cmCOM);
            ctx.link.setComPort(value);
            haveLink = true;
        } else {
            usage(ctx.err, commands);
            return ceUsage;
        }
    }
    if (args.isEmpty()) {
        usage(ctx.err, commands);
        return ceUsage;
    }
    const QString name = args.takeFirst();
    for (const TCliCommand &c : commands) {
        if (c.name != name)
            continue;
        if (c.needsLink && !haveLink) {
            usage(ctx.err, commands);
            return ceUsage;
        }
        const int code = c.run(ctx, args);
        if (code == ceUsage)
            ctx.err << "usage: matrixctl ... " << c.name << ' ' << c.usage << Qt::endl;
        return code;
    }
    usage(ctx.err, commands);
    return ceUsage;
}
