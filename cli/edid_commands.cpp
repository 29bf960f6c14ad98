// matrixctl commands for EDID: read a display's EDID into a file, download a file, set a mode,
// copy a display's EDID. They run the same conversations as the window's EDID tab.
#include "clicontext.h"

#include "ediddecode.h"
#include "edidoperations.h"
#include "edidrecord.h"

#include <optional>

namespace {
// Reports an outcome the operations leave to their caller; the rest was printed already.
int finish(TCliContext &c, TEdidOutcome outcome, int output = 0)
{
    switch (outcome) {
    case TEdidOutcome::Done:
        return ceOk;
    case TEdidOutcome::OutputNotConnected:
        c.err << EdidText::OutputNotConnected(output).replace(QLatin1Char('\n'), QLatin1Char(' '))
              << Qt::endl;
        return ceFailed;
    case TEdidOutcome::PowerOff:
        c.err << EdidText::PowerOff << Qt::endl;
        return ceFailed;
    case TEdidOutcome::InvalidChoice:
        return ceUsage;
    default:
        return c.Fail();
    }
}

int edidRead(TCliContext &c, const QStringList &args)
{
    const auto output = args.size() == 2 ? ParsePortNumber(args[0]) : std::nullopt;
    if (!output)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    TEdidOperations operations(c.link, c.flags, c.session);
    const TEdidOutcome outcome = operations.Read(*output);
    if (outcome != TEdidOutcome::Done)
        return finish(c, outcome, *output);
    const QByteArray record = EdidRecordOf(operations.ReadData());
    if (record.isEmpty()) {
        c.err << EdidText::ContentError << Qt::endl;
        return ceFailed;
    }
    const TEdidFileResult written = WriteEdidFile(args[1], record);
    if (!written.ok) {
        c.err << written.error << Qt::endl;
        return ceFailed;
    }
    c.out << EdidSummaryText(DecodeEdid(record)) << Qt::endl;
    return ceOk;
}

int edidDownload(TCliContext &c, const QStringList &args)
{
    const auto target = args.size() == 2 ? ParseEdidTarget(args[0], true) : std::nullopt;
    if (!target)
        return ceUsage;
    const TEdidFileResult file = ReadEdidFile(args[1]);
    const QByteArray record = EdidRecordOf(file.bytes);
    if (record.isEmpty()) {
        c.err << (file.notRegular ? file.error : EdidText::ContentError) << Qt::endl;
        return ceFailed;
    }
    if (!c.QueryPower())
        return ceFailed;
    return finish(c, TEdidOperations(c.link, c.flags, c.session).Download(record, *target));
}

int edidMode(TCliContext &c, const QStringList &args)
{
    const auto target = args.size() == 2 ? ParseEdidTarget(args[0], false) : std::nullopt;
    const auto mode = args.size() == 2 ? ParseEdidMode(args[1]) : std::nullopt;
    if (!target || !mode)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    return finish(c, TEdidOperations(c.link, c.flags, c.session).SetMode(*mode, *target));
}

int edidCopy(TCliContext &c, const QStringList &args)
{
    const auto output = args.size() == 2 ? ParsePortNumber(args[0]) : std::nullopt;
    const auto target = args.size() == 2 ? ParseEdidTarget(args[1], false) : std::nullopt;
    if (!output || !target)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    return finish(c, TEdidOperations(c.link, c.flags, c.session).Copy(*output, *target), *output);
}
} // namespace

QList<TCliCommand> EdidCommands()
{
    return {
        {QStringLiteral("edid-read"), QStringLiteral("OUT FILE"),
         QStringLiteral("read the EDID of the display on output OUT into FILE (256 bytes)"),
         edidRead},
        {QStringLiteral("edid-download"), QStringLiteral("IN|all|user1|user2 FILE"),
         QStringLiteral("download an EDID file to an input, all inputs or a user memory"),
         edidDownload},
        {QStringLiteral("edid-mode"), QStringLiteral("IN|all MODE"),
         QStringLiteral("set a built-in or user EDID mode (list text or number, or 'default')"),
         edidMode},
        {QStringLiteral("edid-copy"), QStringLiteral("OUT IN|all"),
         QStringLiteral("copy the EDID of the display on output OUT to an input or all inputs"),
         edidCopy},
    };
}
