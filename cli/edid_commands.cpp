// matrixctl commands for EDID: read a display's EDID into a file, download a file, set a mode,
// copy a display's EDID. They run the same conversations as the window's EDID tab.
#include "clicontext.h"

#include "ediddecode.h"
#include "edidoperations.h"
#include "edidrecord.h"

#include <QFileInfo>
#include <optional>

namespace {
// Reports an outcome the operations leave to their caller; the rest was printed already.
int Finish(TCliContext &c, TEdidOutcome outcome, int output = 0)
{
    // Each outcome maps to an exit code: Done gives ceOk, OutputNotConnected and PowerOff print
    // their shared texts, InvalidChoice is reported as a usage mistake, and any other outcome goes
    // to c.Fail(). `output` is used only in the not-connected text, so callers with no output
    // (download, mode) leave it at 0.
    switch (outcome) {
    case TEdidOutcome::Done:
        return ceOk;
    case TEdidOutcome::OutputNotConnected:
        // The shared text may hold line breaks; turning them into spaces keeps the message on one
        // stderr line.
        c.err << EdidText::OutputNotConnected(output).replace(QLatin1Char('\n'), QLatin1Char(' '))
              << Qt::endl;
        return ceFailed;
    case TEdidOutcome::PowerOff:
        return c.ReportPoweredOff(EdidText::PowerOff);
    case TEdidOutcome::InvalidChoice:
        return c.Usage(QStringLiteral("that target cannot take this operation"));
    default:
        return c.Fail();
    }
}

// "EDID content error.", then which of the record rules the bytes broke. `size` is the whole
// length where only the start of a long file was read.
int ContentError(TCliContext &c, const QString &what, const QByteArray &bytes, qint64 size = -1)
{
    c.err << EdidText::ContentError << Qt::endl << what;
    // The caller got here because EdidRecordOf gave an empty record; testing the same bytes again
    // tells which rule broke so the message can name it.
    switch (TestEdidRecord(bytes)) {
    case TEdidVerdict::WrongLength:
        // The larger of `size` and the bytes read is reported, so a file whose start alone was
        // read shows its whole length; with the default -1 the byte count is used, e.g. 128 read
        // bytes print "is 128 bytes".
        c.err << " is " << std::max(size, qint64(bytes.size())) << " bytes; an EDID record is "
              << kEdidRecordSize << " (one byte more is tolerated)";
        break;
    case TEdidVerdict::WrongChecksum:
        c.err << ": checksum check failed: the " << kEdidRecordSize
              << " bytes do not add up to 0 modulo 256";
        break;
    case TEdidVerdict::WrongHeader:
        c.err << ": header check failed: bytes 0 to 7 are not 00 FF FF FF FF FF FF 00";
        break;
    // An accepted record adds no reason; only the heading and `what` are printed.
    case TEdidVerdict::Accepted:
        break;
    }
    c.err << Qt::endl;
    return ceFailed;
}

// Usage mistakes: each says what was wrong and gives nothing.
bool TwoArguments(TCliContext &c, const QStringList &args, const QString &names)
{
    // Fewer than two arguments names what is missing; more names the first extra one, args[2].
    if (args.size() == 2)
        return true;
    c.Usage(args.size() < 2 ? QStringLiteral("needs %1").arg(names)
                            : QStringLiteral("unexpected argument '%1'").arg(args[2]));
    return false;
}

std::optional<int> OutputArgument(TCliContext &c, const QString &text)
{
    // The usage message is printed here, so callers only return ceUsage on an empty result.
    const auto output = ParsePortNumber(text);
    if (!output)
        c.Usage(
            QStringLiteral("OUT must be an output 1 to %1, not '%2'").arg(kPortCount).arg(text));
    return output;
}

std::optional<TEdidTarget> TargetArgument(TCliContext &c, const QString &text, bool userMemories)
{
    // `userMemories` adds user1 and user2 both to what is accepted and to the message; only
    // edid-download passes true.
    const auto target = ParseEdidTarget(text, userMemories);
    if (!target)
        c.Usage(QStringLiteral("the target must be an input 1 to %1, all%2, not '%3'")
                    .arg(kPortCount)
                    .arg(userMemories ? QStringLiteral(", user1 or user2") : QString())
                    .arg(text));
    return target;
}

int EdidRead(TCliContext &c, const QStringList &args)
{
    if (!TwoArguments(c, args, QStringLiteral("OUT and FILE")))
        return ceUsage;
    const auto output = OutputArgument(c, args[0]);
    if (!output)
        return ceUsage;
    // The power query comes after every argument check, so usage mistakes are reported without
    // talking to the matrix.
    if (!c.QueryPower())
        return ceFailed;
    TEdidOperations operations(c.link, c.flags, c.session);
    const TEdidOutcome outcome = operations.Read(*output);
    if (outcome != TEdidOutcome::Done)
        return Finish(c, outcome, *output);
    // The raw read data is cut to a record; an empty result means it broke a record rule, and
    // ContentError tests the same raw data to say which.
    const QByteArray record = EdidRecordOf(operations.ReadData());
    if (record.isEmpty())
        return ContentError(c, QStringLiteral("the EDID read from output %1").arg(*output),
                            operations.ReadData());
    // The file is written only after the record is accepted, so a bad read never creates or
    // overwrites FILE.
    const TEdidFileResult written = WriteEdidFile(args[1], record);
    if (!written.ok) {
        c.err << written.error << Qt::endl;
        return ceFailed;
    }
    // The summary is decoded from the same record that was written to the file.
    c.Passage(QStringLiteral("summary"), EdidSummaryText(DecodeEdid(record)));
    return ceOk;
}

int EdidDownload(TCliContext &c, const QStringList &args)
{
    if (!TwoArguments(c, args, QStringLiteral("a target and FILE")))
        return ceUsage;
    const auto target = TargetArgument(c, args[0], true);
    if (!target)
        return ceUsage;
    const TEdidFileResult file = ReadEdidFile(args[1]);
    if (!file.ok) {
        // A path that is not a regular file prints only its own error; other read failures are
        // reported as a content error with the path.
        if (file.notRegular)
            c.err << file.error << Qt::endl;
        else
            c.err << EdidText::ContentError << Qt::endl
                  << "cannot read " << args[1] << ": " << file.error << Qt::endl;
        return ceFailed;
    }
    const QByteArray record = EdidRecordOf(file.bytes);
    if (record.isEmpty())
        return ContentError(c, args[1], file.bytes, QFileInfo(args[1]).size());
    // Power is queried only after the file passes, so a bad file never reaches the matrix.
    if (!c.QueryPower())
        return ceFailed;
    return Finish(c, TEdidOperations(c.link, c.flags, c.session).Download(record, *target));
}

// The modes a script may name, by number or by text.
int ListModes(TCliContext &c)
{
    const QStringList items = EdidModeItems();
    // Item 0 of EdidModeItems is not listed; each printed number is the item's index, the same
    // number a script may pass as MODE.
    for (int p = 1; p < items.size(); ++p)
        c.Item(QStringLiteral("modes"), QStringLiteral("%1: %2").arg(p).arg(items[p]),
               {{"number", p}, {"name", items[p]}});
    return ceOk;
}

int EdidMode(TCliContext &c, const QStringList &args)
{
    // "--list" must be the only argument; it is handled before RequireLink, so listing needs no
    // connection.
    if (args == QStringList{QStringLiteral("--list")})
        return ListModes(c);
    if (!c.RequireLink())
        return ceUsage;
    if (!TwoArguments(c, args, QStringLiteral("a target and MODE")))
        return ceUsage;
    // Mode targets are inputs or all; user memories are refused here, unlike edid-download.
    const auto target = TargetArgument(c, args[0], false);
    if (!target)
        return ceUsage;
    // ParseEdidMode accepts a list number or the mode's text; an empty result is a usage mistake.
    const auto mode = ParseEdidMode(args[1]);
    if (!mode)
        return c.Usage(
            QStringLiteral("no EDID mode '%1' (edid-mode --list shows them)").arg(args[1]));
    if (!c.QueryPower())
        return ceFailed;
    return Finish(c, TEdidOperations(c.link, c.flags, c.session).SetMode(*mode, *target));
}

int EdidCopy(TCliContext &c, const QStringList &args)
{
    if (!TwoArguments(c, args, QStringLiteral("OUT and a target")))
        return ceUsage;
    const auto output = OutputArgument(c, args[0]);
    if (!output)
        return ceUsage;
    // Copy targets exclude user memories, as for edid-mode.
    const auto target = TargetArgument(c, args[1], false);
    if (!target)
        return ceUsage;
    if (!c.QueryPower())
        return ceFailed;
    // The output is passed on so a not-connected outcome names it.
    return Finish(c, TEdidOperations(c.link, c.flags, c.session).Copy(*output, *target), *output);
}
} // namespace

QList<TCliCommand> EdidCommands()
{
    // edid-mode has two rows, one per form of its arguments; both lead to EdidMode, which tells
    // them apart by the lone "--list" argument.
    return {
        {QStringLiteral("edid-read"), QStringLiteral("OUT FILE"),
         QStringLiteral("read the EDID of the display on output OUT into FILE (256 bytes)"),
         QStringLiteral("--tcp 192.168.0.100 edid-read 2 display2.bin"), EdidRead},
        {QStringLiteral("edid-download"), QStringLiteral("IN|all|user1|user2 FILE"),
         QStringLiteral("download an EDID file to an input, all inputs or a user memory"),
         QStringLiteral("--tcp 192.168.0.100 edid-download all display2.bin"), EdidDownload},
        {QStringLiteral("edid-mode"), QStringLiteral("IN|all MODE"),
         QStringLiteral("set a built-in or user EDID mode (list text or number, or 'default')"),
         QStringLiteral("--tcp 192.168.0.100 edid-mode 1 default"), EdidMode, false},
        {QStringLiteral("edid-mode"), QStringLiteral("--list"),
         QStringLiteral("list the EDID modes with their numbers"),
         QStringLiteral("edid-mode --list"), EdidMode, false},
        {QStringLiteral("edid-copy"), QStringLiteral("OUT IN|all"),
         QStringLiteral("copy the EDID of the display on output OUT to an input or all inputs"),
         QStringLiteral("--tcp 192.168.0.100 edid-copy 2 all"), EdidCopy},
    };
}
