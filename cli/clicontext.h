// What every matrixctl command runs with: the link controller, the command session over it, the
// global options, and the one way to print facts, failures and usage mistakes.
#pragma once

#include "comcontrol.h"
#include "commandsession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <functional>

class TSalvo;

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

    // Global options, set before the command runs.
    QString command;      // the command's name, for usage mistakes
    QString linkOption;   // "--tcp HOST:PORT" or "--serial DEVICE" as given; empty without a link
    QString settingsPath; // --settings INI; empty when not given
    bool json = false;    // --json: facts go into one JSON object printed at the end

    // Each attempt's reply wait and the connect wait; --timeout sets them.
    void SetWait(std::chrono::milliseconds wait);

    // Connects on demand; prints why not and returns false.
    bool Connect();
    // Reads the power state, which the powered commands need known; false (printed) on failure.
    bool QueryPower();
    // Says that the matrix is in standby and how to switch it on (once); ceFailed.
    int ReportPoweredOff(const QString &text);
    // True when a powered command was refused because the matrix is off (already printed).
    bool Refused() const { return FRefused; }
    // Prints the reported failures (or `fallback` when none was reported) on stderr; ceFailed.
    int Fail(const QString &fallback = QString());
    bool HasFailures() const { return !FFailures.isEmpty(); }
    // Prints "matrixctl: COMMAND: what" on stderr; ceUsage (main adds the command's usage line).
    int Usage(const QString &what);
    // ceUsage unless the command was given a link.
    bool RequireLink();

    // One fact: "key: value" on stdout, or a member of the JSON object.
    void Fact(const QString &key, const QJsonValue &value);
    // Each route a salvo (a multi-output route, a preset) makes, as a fact "outputN: input".
    void ReportRoutes(TSalvo &salvo);
    // One element of a list: `line` on stdout, or `item` appended to the JSON array `list`.
    void Item(const QString &list, const QString &line, const QJsonObject &item);
    // The JSON object collected under --json; printed by main.
    const QJsonObject &JsonResult() const { return FJson; }

private:
    void LinkMessage(int number, int wParam);

    QStringList FFailures;
    QString FStep; // the activity text of the command that runs, for naming a time-out
    bool FRefused = false;
    QJsonObject FJson;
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
QList<TCliCommand> PresetCommands();
QList<TCliCommand> FirmwareCommands();
QList<TCliCommand> EdidCommands();
QList<TCliCommand> LanCommands();

// Parsers shared by the command files: each gives nothing for a text it does not take.
std::optional<int> ParsePort(const QString &text);
std::optional<bool> ParseOnOff(const QString &text);
QList<TCliCommand> JobCommands();
