#include "clicontext.h"

#include "linktexts.h"

TCliContext::TCliContext()
{
    link.setTracing(false);
    QObject::connect(
        &link, &TCOMControl::message, &link, [this](int number, int wParam, int, const QString &) {
            const QString text =
                FailureText(number, wParam, link.ControlMode(), link.ComPort(), link.DeviceIP());
            if (!text.isEmpty())
                FFailures << text;
        });
}

bool TCliContext::Connect()
{
    if (link.Connect())
        return true;
    Fail();
    return false;
}

bool TCliContext::Send(const TCommandFrame &request, TCommandReply &reply)
{
    if (!Connect())
        return false;
    reply = TCommandReply();
    if (session.SendCommand(QString(), request, reply) != TCommandSession::TOutcome::Ok)
        Fail();
    return reply.Ok;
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

QStringList TCliContext::TakeFailures()
{
    QStringList taken;
    taken.swap(FFailures);
    return taken;
}

int TCliContext::Fail(const QString &fallback)
{
    QStringList texts = TakeFailures();
    if (texts.isEmpty() && !fallback.isEmpty())
        texts << fallback;
    for (const QString &t : texts)
        err << t << Qt::endl;
    return ceFailed;
}
