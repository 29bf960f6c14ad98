/*
 * Holds the state of one matrixctl command run. Link messages, exchange events and session status
 * texts become failure records that name the exchange they belong to, and printing, the JSON
 * answer and exit codes all go through it. Failures wait in FFailures until Fail prints them on
 * stderr and moves them to FReported; FailureOf and JsonResult read both lists. stderr goes
 * through a device that keeps a copy, so a failure told only in words still has a message in JSON.
 * When the time limit fires, flags.AppClosing is set so the link's waits end, and later link
 * messages are ignored.
 */
#include "clicontext.h"

#include "linktexts.h"
#include "notifications.h"
#include "sessiontexts.h"

#include <QJsonDocument>

#include <cstdio>

namespace {
// LinkMessage reads this byte only when the last reply is longer than this index.
constexpr int kStatusByte = 4; // of a reply frame: 0xFF is the matrix's refusal
// The tail of an activity text that is still running; What and FailureOf chop it so a step and its
// failure compare equal.
const QString kMoreFollows = QStringLiteral(" ...");

// stderr, with a copy of every line kept: the message of a failure that has no code of its own
// (a file that cannot be read) in the JSON answer.
class TErrCopy : public QIODevice {
public:
    // Opened at once so the QTextStream can write to it. FCopy is TCliContext::FErrText, declared
    // before FErrCopy, so the string outlives the device.
    explicit TErrCopy(QString &copy) : FCopy(copy) { open(QIODevice::WriteOnly); }

protected:
    // The device is write-only; any read reports an error.
    qint64 readData(char *, qint64) override { return -1; }
    // Each chunk goes to the copy first, then to stderr, flushed at once so it does not wait in
    // stdio's buffer. Returning size tells the stream that everything was taken.
    qint64 writeData(const char *data, qint64 size) override
    {
        FCopy += QString::fromUtf8(data, size);
        std::fwrite(data, 1, size_t(size), stderr);
        std::fflush(stderr);
        return size;
    }

private:
    QString &FCopy;
};
} // namespace

TCliContext::TCliContext() : FErrCopy(std::make_unique<TErrCopy>(FErrText))
{
    // From here every line written to err also lands in FErrText.
    err.setDevice(FErrCopy.get());
    link.setTracing(false);
    // The connections use link or session as context, so the lambdas stop being called once those
    // objects are destroyed; the message text argument is not used.
    QObject::connect(
        &link, &TCOMControl::message, &link,
        [this](int number, int wParam, int, const QString &) { LinkMessage(number, wParam); });
    // Keeps the attempt number of the frame sent and the bytes last received, for LinkMessage and
    // TimeLimitReached.
    QObject::connect(&link, &TCOMControl::exchanged, &link,
                     [this](const TLinkExchange &e) { Exchanged(e); });
    QObject::connect(&session, &TCommandSession::statusText, &session,
                     [this](int panel, const QString &text, bool blink) {
                         // Only steady activity texts name the step. Done is skipped, so after a
                         // step ends FStep still names the last exchange for any failure reported
                         // afterwards.
                         if (panel == spActivity && !blink && text != SessionText::Done)
                             FStep = text;
                         // An ignored command is queued as a Busy failure of whatever runs now.
                         if (panel == spNotice && text == SessionText::CommandIgnored)
                             Note(TApiError::Busy, What(),
                                  What() + QStringLiteral(": refused, another command runs "
                                                          "(busy)"));
                     });
    // A route is named by its ports, whichever procedure sends it.
    QObject::connect(
        &session, &TCommandSession::routeRequested, &session, [this](int output, int input) {
            // Doing takes precedence over FStep in What, so the failures that follow name this
            // route.
            Doing(QStringLiteral("route input %1 to output %2").arg(input).arg(output));
        });
    QObject::connect(&session, &TCommandSession::refusedPoweredOff, &session,
                     [this](const QString &text) { ReportPoweredOff(text); });
    // One shot for the whole command. Its timeout runs in the session's context.
    FClock.setSingleShot(true);
    FClock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FClock, &QTimer::timeout, &session, [this] { TimeLimitReached(); });
}

TCliContext::~TCliContext()
{
    // The device must be detached here. FErrCopy, declared after err, is destroyed before err, and
    // err's own destructor would otherwise flush into a destroyed device.
    err.flush();
    err.setDevice(nullptr);
}

void TCliContext::StartClock()
{
    // A limit of zero or less means no clock at all.
    if (FTimeLimit.count() > 0)
        FClock.start(FTimeLimit);
}

// Picks the name of the running exchange. A Doing text comes first. Otherwise the activity text is
// used without its trailing " ...". If both are empty, the command's name is used.
QString TCliContext::What() const
{
    if (!FDoing.isEmpty())
        return FDoing;
    QString step = FStep;
    if (step.endsWith(kMoreFollows))
        step.chop(kMoreFollows.size());
    return step.isEmpty() ? command : step;
}

void TCliContext::Note(TApiError code, const QString &what, const QString &text)
{
    // Queued without a headline; only LinkMessage supplies one.
    FFailures.append({code, what, QString(), text});
}

int TCliContext::ReportPoweredOff(const QString &text)
{
    // Only the first refusal is printed and recorded. FRefused is set on every call, which also
    // stops Fail from adding its fallback.
    if (!FRefused) {
        err << text << Qt::endl
            << "the matrix is in standby; switch it on with: matrixctl " << linkOption
            << " power on" << Qt::endl;
        FReported.append({TApiError::PoweredOff, What(), text, text});
    }
    FRefused = true;
    return ceFailed;
}

void TCliContext::Exchanged(const TLinkExchange &exchange)
{
    // Other directions are ignored.
    if (exchange.direction == TLinkExchange::TDirection::Sent)
        FAttempt = exchange.attempt;
    else if (exchange.direction == TLinkExchange::TDirection::Received)
        FLastReply = exchange.bytes;
}

void TCliContext::LinkMessage(int number, int wParam)
{
    // After the time limit the link only reports what the limit cut short, said already.
    if (FTimeUp)
        return;
    // An empty headline means the message is no failure, and nothing is queued.
    const QString headline =
        FailureText(number, wParam, link.ControlMode(), link.ComPort(), link.DeviceIP());
    if (headline.isEmpty())
        return;
    const QString what = What();
    // By default the failure belongs to the running exchange and carries only the headline; the
    // cases below refine the code and the text.
    TFailure failure{TApiError::DeviceFailed, what, headline, QString()};
    switch (number) {
    // A failure of the whole command, so `what` is cleared. The connect error is shown only when
    // wParam is 0.
    case Msg::ConnectFailed:
        failure.code = TApiError::Offline;
        failure.what.clear();
        failure.text = wParam == 0 ? link.ConnectError() : QString();
        FNoLink = true;
        break;
    case Msg::AccessFailed:
        failure.code = TApiError::Offline;
        failure.text = what + QStringLiteral(": the link was lost");
        FNoLink = true;
        break;
    case Msg::TimeOut: {
        // The wait of one attempt: for example, a 50 ms poll interval times kReplyCycles of 4
        // would report 200 ms each.
        const auto wait = link.Timings().pollInterval * kReplyCycles;
        failure.code = TApiError::NoAnswer;
        failure.text = QStringLiteral("%1: no answer after %2 attempts (%3 ms each)")
                           .arg(what)
                           .arg(kAttempts)
                           .arg(wait.count());
        break;
    }
    case Msg::SendFailed:
        // It counts as a refusal only when a reply long enough was received and its status byte is
        // kStatusRefused. Otherwise the last reply is shown in hex, which is empty if nothing
        // arrived.
        if (FLastReply.size() > kStatusByte && uint8_t(FLastReply[kStatusByte]) == kStatusRefused) {
            failure.code = TApiError::Refused;
            failure.text =
                QStringLiteral("%1: refused by the matrix (status FF) on all %2 attempts")
                    .arg(what)
                    .arg(kAttempts);
        } else {
            failure.text = QStringLiteral("%1: no valid answer in %2 attempts (last: %3)")
                               .arg(what)
                               .arg(kAttempts)
                               .arg(HexText(FLastReply));
        }
        break;
    default:
        break;
    }
    // Every message with a headline is queued, including numbers not listed above, which stay
    // DeviceFailed.
    FFailures.append(failure);
}

void TCliContext::TimeLimitReached()
{
    // Set first, so the link messages that the stop provokes are ignored by LinkMessage.
    FTimeUp = true;
    // Every wait of the link ends within one poll cycle of this, as when the window closes.
    flags.AppClosing = true;
    const QString limit = QStringLiteral("--timeout %1 ms").arg(FTimeLimit.count());
    // If the link never connected, the whole command failed; the target is named by the COM port
    // or by IP:port, depending on the control mode.
    if (!link.Connected()) {
        FNoLink = true;
        const QString target =
            link.ControlMode() == TControlMode::cmCOM
                ? link.ComPort()
                : QStringLiteral("%1:%2").arg(link.DeviceIP()).arg(link.DevicePort());
        Note(TApiError::TimedOut, QString(),
             QStringLiteral("cannot connect to %1: no connection within %2").arg(target, limit));
        return;
    }
    const QString what = What();
    // An attempt number is given only while the link waits on a frame that has been sent.
    Note(TApiError::TimedOut, what,
         link.Waiting() && FAttempt > 0
             ? QStringLiteral("%1: no answer within %2 (stopped at attempt %3 of %4)")
                   .arg(what, limit)
                   .arg(FAttempt)
                   .arg(kAttempts)
             : QStringLiteral("%1: %2 ran out").arg(what, limit));
}

bool TCliContext::Connect()
{
    if (session.EnsureConnected())
        return true;
    // Prints whatever the failed connect queued.
    Fail();
    return false;
}

bool TCliContext::QueryPower()
{
    // The connect failure is already printed by Connect, so it is not printed again here.
    if (!Connect())
        return false;
    if (session.QueryPower())
        return true;
    Fail();
    return false;
}

int TCliContext::Fail(const QString &fallback, TApiError code)
{
    QList<TFailure> failures;
    // The swap empties FFailures, so each failure is printed once, even if a caller calls Fail
    // again.
    failures.swap(FFailures);
    // The fallback is used only when nothing was queued and no refusal was reported, because a
    // refusal already explained itself.
    if (failures.isEmpty() && !fallback.isEmpty() && !FRefused)
        failures.append({code, QString(), QString(), fallback});
    for (const TFailure &f : failures) {
        if (!f.headline.isEmpty())
            err << f.headline << Qt::endl;
        if (!f.text.isEmpty())
            err << f.text << Qt::endl;
    }
    // Kept so JsonResult and FailureOf still see what was printed.
    FReported += failures;
    return ceFailed;
}

QString TCliContext::FailureOf(const QString &what) const
{
    QString exchange = what;
    if (exchange.endsWith(kMoreFollows))
        exchange.chop(kMoreFollows.size());
    // Printed failures are searched before queued ones, and the first one matching `what` decides
    // the word.
    for (const QList<TFailure> *list : {&FReported, &FFailures})
        for (const TFailure &f : *list) {
            if (f.what != exchange)
                continue;
            switch (f.code) {
            case TApiError::Refused:
                return QStringLiteral("refused");
            case TApiError::NoAnswer:
            case TApiError::TimedOut:
                return QStringLiteral("no answer");
            case TApiError::PoweredOff:
                return QStringLiteral("matrix is off");
            case TApiError::Busy:
                return QStringLiteral("busy");
            case TApiError::Offline:
                return QStringLiteral("no link");
            default:
                return QStringLiteral("failed");
            }
        }
    return {};
}

int TCliContext::Usage(const QString &what)
{
    err << "matrixctl: " << command << ": " << what << Qt::endl;
    return ceUsage;
}

bool TCliContext::RequireLink()
{
    if (!linkOption.isEmpty())
        return true;
    Usage(QStringLiteral("needs a link: --tcp HOST[:PORT] or --serial DEVICE"));
    return false;
}

void TCliContext::Fact(const QString &key, const QJsonValue &value)
{
    // Numbers print as integers, so 3.0 reads "3". Any other value uses toString, which gives text
    // only for strings.
    Fact(key, value.isDouble() ? QString::number(value.toInteger()) : value.toString(), value);
}

void TCliContext::Fact(const QString &key, const QString &text, const QJsonValue &value)
{
    if (json) {
        // In JSON the text form is dropped; a later fact with the same key replaces the earlier
        // one.
        FJson.insert(key, value);
        return;
    }
    out << key << ": " << text << Qt::endl;
}

void TCliContext::Passage(const QString &key, const QString &text)
{
    if (json)
        FJson.insert(key, text);
    else
        out << text << Qt::endl;
}

void TCliContext::Item(const QString &list, const QString &line, const QJsonObject &item)
{
    if (json) {
        // The array is read out, appended and written back, because a value taken from a
        // QJsonObject is a copy.
        QJsonArray items = FJson.value(list).toArray();
        items.append(item);
        FJson.insert(list, items);
        return;
    }
    out << line << Qt::endl;
}

QJsonObject TCliContext::JsonResult(int exitCode) const
{
    QJsonObject result = FJson;
    // Success: "ok" true and "error" null.
    result.insert(QStringLiteral("ok"), exitCode == ceOk);
    if (exitCode == ceOk) {
        result.insert(QStringLiteral("error"), QJsonValue());
        return result;
    }
    const QList<TFailure> failures = FReported + FFailures;
    QStringList texts;
    for (const TFailure &f : failures)
        texts << (f.text.isEmpty() ? f.headline : f.text);
    // The code follows from the exit code, unless failures were recorded and this is no usage
    // mistake; then the first failure's code wins.
    TApiError code = exitCode == ceUsage    ? TApiError::BadRequest
                     : exitCode == ceNoLink ? TApiError::Offline
                                            : TApiError::Failed;
    if (!failures.isEmpty() && exitCode != ceUsage)
        code = failures.first().code;
    // A failure told only in words (a file that cannot be read): its words are the message.
    const QString message =
        texts.isEmpty() || exitCode == ceUsage ? FErrText.trimmed() : texts.join(QLatin1Char('\n'));
    result.insert(QStringLiteral("error"), ErrorObject(code, message));
    return result;
}

void ReportRoutes(TCliContext &c, const QList<TRoute> &routes, const QList<TSalvo::TStep> &steps)
{
    for (qsizetype i = 0; i < routes.size(); ++i) {
        // A route beyond the end of steps counts as Skipped.
        const TSalvo::TStep step = steps.value(i, TSalvo::TStep::Skipped);
        const TRoute &route = routes[i];
        if (!c.json) {
            // Text lists only the routes that were sent; JSON lists every route with its result.
            if (step == TSalvo::TStep::Sent)
                c.Fact(QStringLiteral("output%1").arg(route.output), route.input);
            continue;
        }
        const QString result = step == TSalvo::TStep::Sent     ? QStringLiteral("ok")
                               : step == TSalvo::TStep::Failed ? QStringLiteral("failed")
                                                               : QStringLiteral("skipped");
        c.Item(QStringLiteral("results"), QString(),
               {{"output", route.output}, {"input", route.input}, {"result", result}});
    }
}

std::optional<int> ParsePort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Only 1 to kPortCount is accepted; "0", "17" when kPortCount is 16, or "x" give nothing.
    if (!ok || port < 1 || port > kPortCount)
        return std::nullopt;
    return port;
}

std::optional<bool> ParseOnOff(const QString &text)
{
    // Only exact lowercase "on" and "off" are accepted.
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}
