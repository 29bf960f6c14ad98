#include "clicontext.h"

TCliContext::TCliContext()
{
    link.setTracing(false);
    // Blinking activity texts are the failures the window would flash: the link's, and those of
    // the procedures run on the session.
    QObject::connect(&session, &TCommandSession::statusText, &session,
                     [this](int panel, const QString &text, bool blink) {
                         if (panel == spActivity && blink && !text.isEmpty())
                             FFailures << text;
                     });
    QObject::connect(&session, &TCommandSession::refusedPoweredOff, &session,
                     [this](const QString &text) { FFailures << text; });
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
