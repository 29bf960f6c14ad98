/*
 * Runs one quiet exchange on the link. Run sends the request and waits. Finish lets whoever needs
 * the link wait out a read still on the wire. End runs once per read: it turns the link's quiet
 * mode back off and passes on a valid reply.
 */
#include "backgroundread.h"

#include "comcontrol.h"

TBackgroundRead::TBackgroundRead(TCOMControl &link, TAnswered answered)
    : FLink(link), FAnswered(std::move(answered))
{
}

void TBackgroundRead::Run(const TCommandFrame &request, TCommandReply &reply,
                          std::chrono::milliseconds timeout)
{
    reply.Ok = false;
    TRead read{request, &reply, timeout};
    // FRead points into this stack frame only while Run waits; End clears it before Run returns.
    FRead = &read;
    FLink.setQuiet(true);
    FLink.SendOnce(request);
    const bool waited = FLink.AwaitOnce(timeout, &read.ended);
    // A command that waited behind it may have ended it inside the wait, outcome delivered.
    if (!read.ended)
        End(read, waited);
}

void TBackgroundRead::Finish()
{
    if (!FRead)
        return;
    TRead &read = *FRead;
    const bool waited = FLink.AwaitOnce(read.timeout, &read.ended);
    if (!read.ended)
        End(read, waited);
}

void TBackgroundRead::End(TRead &read, bool waited)
{
    read.ended = true;
    FRead = nullptr;
    if (waited)
        *read.reply = FLink.EndOnce();
    FLink.setQuiet(false);
    if (read.reply->Ok)
        FAnswered(read.request, *read.reply);
}
