/*
 * Runs each EDID action against the matrix as a fixed sequence of host and link calls and reduces
 * the results to one TEdidOutcome. SetMode, Copy and Download send the pre-step frame first and
 * stop if it fails. Copy and Read first ask whether a display is on the output. Read and Download
 * do their block transfer through the link while a session hold from the host is taken, and the
 * read bytes stay in the link for ReadData.
 */
#include "edidoperations.h"

#include "comcontrol.h"
#include "commandsession.h"

QString EdidText::OutputNotConnected(int output)
{
    return QStringLiteral("EDID can not be read because output not connected.\nOutput%1")
        .arg(output);
}

QString EdidText::OverwriteQuestion(const QString &name)
{
    return name + QStringLiteral(" exists, overwrite it?");
}

TEdidOutcome TEdidOperations::SendPowered(const QString &text, const TCommandFrame &frame)
{
    // Only reply.Ok is looked at; whatever the reply says beyond that stays with the host.
    TCommandReply reply;
    FHost.SendPoweredCommand(text, frame, reply);
    return reply.Ok ? TEdidOutcome::Done : TEdidOutcome::Failed;
}

TEdidOutcome TEdidOperations::CheckOutput(int output)
{
    // No answer to the query gives Failed; an answer other than Connected gives
    // OutputNotConnected, and the caller then sends nothing.
    const std::optional<TPortState> state = FHost.QueryConnection(output, true);
    if (!state)
        return TEdidOutcome::Failed;
    if (*state != TPortState::Connected)
        return TEdidOutcome::OutputNotConnected;
    return TEdidOutcome::Done;
}

TEdidOutcome TEdidOperations::SetMode(const TEdidModeChoice &mode, const TEdidTarget &target)
{
    // Mode commands address only inputs, so a user-memory target is refused before anything is
    // sent.
    if (target.kind == TEdidTargetKind::UserMemory)
        return TEdidOutcome::InvalidChoice;
    const bool all = target.kind == TEdidTargetKind::AllInputs;
    FHost.SetStatusText(spNotice, QString());
    if (SendPowered(EdidText::Setting, Cmd::EdidPreStep()) != TEdidOutcome::Done)
        return TEdidOutcome::Failed;
    // Default ignores mode.word and sends the default-EDID command instead.
    if (mode.kind == TEdidModeKind::Default)
        return SendPowered(EdidText::Setting,
                           all ? Cmd::DefaultEdidAll() : Cmd::DefaultEdidInput(target.number));
    return SendPowered(EdidText::Setting, all ? Cmd::EdidModeAll(mode.word)
                                              : Cmd::EdidModeInput(mode.word, target.number));
}

TEdidOutcome TEdidOperations::Copy(int output, const TEdidTarget &target)
{
    if (target.kind == TEdidTargetKind::UserMemory)
        return TEdidOutcome::InvalidChoice;
    // The output check comes before the pre-step, so nothing is sent when no display is connected.
    if (const TEdidOutcome check = CheckOutput(output); check != TEdidOutcome::Done)
        return check;
    FHost.SetStatusText(spNotice, QString());
    if (SendPowered(EdidText::Copying, Cmd::EdidPreStep()) != TEdidOutcome::Done)
        return TEdidOutcome::Failed;
    return SendPowered(EdidText::Copying, target.kind == TEdidTargetKind::AllInputs
                                              ? Cmd::CopyEdidToAll(output)
                                              : Cmd::CopyEdidToInput(output, target.number));
}

TEdidOutcome TEdidOperations::Read(int output)
{
    if (const TEdidOutcome check = CheckOutput(output); check != TEdidOutcome::Done)
        return check;
    // The closing and link checks follow the output check, and each returns its own outcome before
    // the session is taken.
    if (FFlags.AppClosing)
        return TEdidOutcome::Closing;
    if (!FHost.EnsureConnected())
        return TEdidOutcome::NotConnected;
    // reply lives outside the block so its result outlasts the hold, which is released at the
    // closing brace, before the notice is cleared.
    TCommandReply reply;
    {
        const TSessionHold hold(FHost);
        if (!hold.Held())
            return TEdidOutcome::Busy;
        FHost.SetStatusText(spNotice, QString());
        FHost.SetStatusText(spActivity, EdidText::Reading);
        FLink.ReadEDID(Cmd::ReadEdid(output), reply);
        if (reply.Ok)
            FHost.SetStatusText(spActivity, EdidText::Done);
    }
    FHost.SetStatusText(spNotice, QString());
    return reply.Ok ? TEdidOutcome::Done : TEdidOutcome::Failed;
}

const QByteArray &TEdidOperations::ReadData() const
{
    // A reference into the link's buffer, holding whatever the last ReadEDID left there.
    return FLink.EDIDData();
}

TCommandFrame TEdidOperations::DownloadFrame(const TEdidTarget &target)
{
    switch (target.kind) {
    case TEdidTargetKind::AllInputs:
        return Cmd::DownloadEdidAll();
    case TEdidTargetKind::UserMemory:
        return Cmd::DownloadEdidUser(target.number);
    case TEdidTargetKind::Input:
        break;
    }
    // Only the Input kind reaches this line, through the break.
    return Cmd::DownloadEdidInput(target.number);
}

TEdidOutcome TEdidOperations::Download(const QByteArray &record, const TEdidTarget &target)
{
    if (!FHost.PowerOn())
        return TEdidOutcome::PowerOff;
    // The record goes to the link before the pre-step; DownloadEDID is then given only the frame.
    FLink.setSendData(record);
    FHost.SetStatusText(spNotice, QString());
    if (SendPowered(EdidText::Downloading, Cmd::EdidPreStep()) != TEdidOutcome::Done)
        return TEdidOutcome::Failed;
    TCommandReply reply;
    {
        const TSessionHold hold(FHost);
        if (!hold.Held())
            return TEdidOutcome::Busy;
        FHost.SetStatusText(spActivity, EdidText::Downloading);
        FLink.DownloadEDID(DownloadFrame(target), reply);
        if (reply.Ok)
            FHost.SetStatusText(spActivity, EdidText::Done);
    }
    FHost.SetStatusText(spNotice, QString());
    return reply.Ok ? TEdidOutcome::Done : TEdidOutcome::Failed;
}
