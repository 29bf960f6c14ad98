#include "clicontext.h"

#include "linktexts.h"
#include "notifications.h"
#include "salvo.h"
#include "sessiontexts.h"

#include <QJsonDocument>

TCliContext::TCliContext()
{
    link.setTracing(false);
    QObject::connect(
        &link, &TCOMControl::message, &link,
        [this](int number, int wParam, int, const QString &) { LinkMessage(number, wParam); });
    QObject::connect(&session, &TCommandSession::statusText, &session,
                     [this](int panel, const QString &text, bool blink) {
                         if (panel == spActivity && !blink && text != SessionText::Done)
                             FStep = text;
                     });
    QObject::connect(&session, &TCommandSession::refusedPoweredOff, &session,
                     [this](const QString &text) { ReportPoweredOff(text); });
}

int TCliContext::ReportPoweredOff(const QString &text)
{
    if (!FRefused)
        err << text << Qt::endl
            << "the matrix is in standby; switch it on with: matrixctl " << linkOption
            << " power on" << Qt::endl;
    FRefused = true;
    return ceFailed;
}

void TCliContext::LinkMessage(int number, int wParam)
{
    const QString text =
        FailureText(number, wParam, link.ControlMode(), link.ComPort(), link.DeviceIP());
    if (text.isEmpty())
        return;
    FFailures << text;
    if (number == Msg::ConnectFailed && wParam == 0 && !link.ConnectError().isEmpty())
        FFailures << link.ConnectError();
    if (number == Msg::TimeOut) {
        const auto wait = link.Timings().pollInterval * kReplyCycles;
        FFailures << QStringLiteral("no reply within %1 ms (each of %2 attempts) to: %3")
                         .arg(wait.count())
                         .arg(kAttempts)
                         .arg(FStep);
    }
}

void TCliContext::SetWait(std::chrono::milliseconds wait)
{
    TLinkTimings timings = link.Timings();
    // A reply wait is a fixed number of poll cycles: the cycle is what sets its length.
    timings.pollInterval =
        std::chrono::milliseconds((wait.count() + kReplyCycles - 1) / kReplyCycles);
    timings.connectTimeout = wait;
    link.setTimings(timings);
}

bool TCliContext::Connect()
{
    if (session.EnsureConnected())
        return true;
    Fail();
    return false;
}

bool TCliContext::QueryPower()
{
    if (!Connect())
        return false;
    if (session.QueryPower())
        return true;
    Fail();
    return false;
}

int TCliContext::Fail(const QString &fallback)
{
    QStringList texts;
    texts.swap(FFailures);
    if (texts.isEmpty() && !fallback.isEmpty() && !FRefused)
        texts << fallback;
    for (const QString &t : texts)
        err << t << Qt::endl;
    return ceFailed;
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
    if (json) {
        FJson.insert(key, value);
        return;
    }
    out << key << ": " << (value.isDouble() ? QString::number(value.toInteger()) : value.toString())
        << Qt::endl;
}

void TCliContext::Item(const QString &list, const QString &line, const QJsonObject &item)
{
    if (json) {
        QJsonArray items = FJson.value(list).toArray();
        items.append(item);
        FJson.insert(list, items);
        return;
    }
    out << line << Qt::endl;
}

std::optional<int> ParsePort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > kPortCount)
        return std::nullopt;
    return port;
}

std::optional<bool> ParseOnOff(const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

void TCliContext::ReportRoutes(TSalvo &salvo)
{
    QObject::connect(&salvo, &TSalvo::routeDone, &salvo,
                     [this](int, const TRoute &route, TCommandSession::TOutcome outcome) {
                         if (outcome == TCommandSession::TOutcome::Ok)
                             Fact(QStringLiteral("output%1").arg(route.output), route.input);
                     });
}
