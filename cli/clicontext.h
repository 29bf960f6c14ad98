// What every matrixctl command runs with: the link controller, the command session over it, the
// global options, and the one way to print facts, failures and usage mistakes.
#pragma once

#include "apierror.h"
#include "comcontrol.h"
#include "commandsession.h"
#include "salvo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <functional>

// Exit codes, distinct so that a script tells a failed command from its own mistake and from a
// matrix it cannot reach.
enum TCliExit { ceOk = 0, ceFailed = 1, ceUsage = 2, ceNoLink = 3 };

class TCliContext {
public:
    TCliContext();
    ~TCliContext();
    TCliContext(const TCliContext &) = delete;
    TCliContext &operator=(const TCliContext &) = delete;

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

    // --timeout: the whole command, connect and every attempt included, ends by `limit` (within
    // one poll cycle). Started when the command starts.
    void SetTimeLimit(std::chrono::milliseconds limit) { FTimeLimit = limit; }
    void StartClock();

    // What the exchanges that follow are about ("route input 3 to output 5"), for naming them in
    // a failure; empty: the session's own activity text names them.
    void Doing(const QString &what) { FDoing = what; }

    // Connects on demand; prints why not and returns false.
    bool Connect();
    // Reads the power state, which the powered commands need known; false (printed) on failure.
    bool QueryPower();
    // Says that the matrix is in standby and how to switch it on (once); ceFailed.
    int ReportPoweredOff(const QString &text);
    // True when a powered command was refused because the matrix is off (already printed).
    bool Refused() const { return FRefused; }
    // Prints the reported failures (or `fallback`, of `code`, when none was reported) on stderr;
    // ceFailed.
    int Fail(const QString &fallback = QString(), TApiError code = TApiError::Failed);
    bool HasFailures() const { return !FFailures.isEmpty(); }
    // Why the exchanges named `what` (the session's activity text, or a Doing text) failed, in
    // one or two words ("refused", "no answer"); empty when they did not.
    QString FailureOf(const QString &what) const;
    // Prints "matrixctl: COMMAND: what" on stderr; ceUsage (main adds the command's usage line).
    int Usage(const QString &what);
    // ceUsage unless the command was given a link.
    bool RequireLink();
    // The link could not be made, was lost, or the time limit ran out while connecting.
    bool LinkMissing() const { return FNoLink; }

    // One fact: "key: value" on stdout, or a member of the JSON object.
    void Fact(const QString &key, const QJsonValue &value);
    // A fact whose text form differs from its JSON form ("on" / true, "unknown" / null).
    void Fact(const QString &key, const QString &text, const QJsonValue &value);
    // A passage of text (several lines): as it is on stdout, or the member `key` in JSON.
    void Passage(const QString &key, const QString &text);
    // One element of a list: `line` on stdout, or `item` appended to the JSON array `list`.
    void Item(const QString &list, const QString &line, const QJsonObject &item);
    // The JSON object printed under --json: the facts, "ok", and "error" (null on success; else
    // the first failure's code and every failure's text).
    QJsonObject JsonResult(int exitCode) const;

private:
    struct TFailure {
        TApiError code;
        QString what;     // the exchange it belongs to; empty for a failure of the whole command
        QString headline; // the program's own failure text ("Time out!"), or empty
        QString text;     // the cause, naming the exchange
    };
    void LinkMessage(int number, int wParam);
    void Exchanged(const TLinkExchange &exchange);
    void TimeLimitReached();
    void Note(TApiError code, const QString &what, const QString &text);
    QString What() const;

    QList<TFailure> FFailures; // not yet printed
    QList<TFailure> FReported; // printed, kept for the JSON error and FailureOf
    QString FErrText;          // every line of stderr, the message of an error without a code
    QString FStep;             // the session's activity text of the exchange that runs
    QString FDoing;            // see Doing()
    QByteArray FLastReply;     // the last frame received, telling a refusal from garbage
    int FAttempt = 0;          // of the frame in flight
    bool FRefused = false;
    bool FNoLink = false;
    bool FTimeUp = false;
    std::chrono::milliseconds FTimeLimit{0}; // 0: none
    QTimer FClock;
    QJsonObject FJson;
    std::unique_ptr<QIODevice> FErrCopy; // err's device: stderr, and FErrText
};

struct TCliCommand {
    QString name;
    QString usage; // arguments after the name, for --help
    QString summary;
    QString example; // the arguments of one typical use, after "matrixctl"
    std::function<int(TCliContext &, const QStringList &args)> run;
    bool needsLink = true; // false for commands that only read or write files
};

// Each group of commands lives in its own file.
QList<TCliCommand> DeviceCommands();
QList<TCliCommand> PresetCommands();
QList<TCliCommand> FirmwareCommands();
QList<TCliCommand> EdidCommands();
QList<TCliCommand> LanCommands();
QList<TCliCommand> JobCommands();

// What became of each route of a salvo or a preset: "outputN: IN" for each route made, or the
// JSON list "results" of every route with "ok", "failed" or "skipped", as matrix-web answers one.
void ReportRoutes(TCliContext &c, const QList<TRoute> &routes, const QList<TSalvo::TStep> &steps);

// Parsers shared by the command files: each gives nothing for a text it does not take.
std::optional<int> ParsePort(const QString &text);
std::optional<bool> ParseOnOff(const QString &text);
