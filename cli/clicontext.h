// What every matrixctl command runs with: the link controller, the command session over it, and
// the texts of the failures they reported.
#pragma once

#include "comcontrol.h"
#include "commandsession.h"

#include <QList>
#include <QStringList>
#include <QTextStream>
#include <functional>

// Exit codes: scripts tell a device failure from a usage mistake.
enum CliExit { ceOk = 0, ceFailed = 1, ceUsage = 2 };

class TCliContext {
public:
    TCliContext();

    TSharedFlags flags;
    TCOMControl link{flags};
    TCommandSession session{link, flags};
    QTextStream out{stdout};
    QTextStream err{stderr};

    // Connects (once) and sends one command; prints the failure text and returns false on failure.
    bool Connect();
    bool Send(const TCommandFrame &request, TCommandReply &reply);
    // Reads the power state for the powered commands that follow; false (printed) on failure.
    bool QueryPower();
    // The failure texts the link reported since the last call, then forgets them.
    QStringList TakeFailures();
    // Prints the reported failures (or `fallback` when the link reported none) on stderr.
    int Fail(const QString &fallback = QString());

private:
    QStringList FFailures;
};

struct TCliCommand {
    QString name;
    QString usage; // arguments after the name, for --help
    QString summary;
    std::function<int(TCliContext &, const QStringList &args)> run;
    bool needsLink = true; // false for commands that only read or write files
};

// Each group of commands lives in its own file.
QList<TCliCommand> DeviceCommands();
QList<TCliCommand> FirmwareCommands();
QList<TCliCommand> EdidCommands();
QList<TCliCommand> LanCommands();
