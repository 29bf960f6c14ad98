// matrixctl commands for firmware packages: upgrade a matrix, merge images, list a package.
#include "clicontext.h"

#include "fwmerge.h"
#include "fwupgrade.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
// A gauge position from 0 to 100 fills position * 40 / 100 cells of the bar.
constexpr int kBarWidth = 40;
constexpr int kPercentStep = 10; // progress lines when the output is not a terminal
constexpr int kFullPercent = 100;

// Log lines on stdout; the gauge as a bar on stderr. On a terminal the bar and the reboot line
// rewrite themselves in place.
class TCliUpgradeView : public TUpgradeView {
public:
    // Whether stdout and stderr are terminals is checked once, separately, and decides between
    // rewriting in place and plain lines.
    explicit TCliUpgradeView(TCliContext &c)
        : FCtx(c), FOutTty(isatty(fileno(stdout))), FErrTty(isatty(fileno(stderr)))
    {
    }
    // Closing the bar here means an early return never leaves the shell prompt on the bar's line.
    ~TCliUpgradeView() override { EndBar(); }

    // Any open bar and withheld newline are closed first, so the new line starts at column 0.
    void AddLine(const QString &line) override
    {
        EndBar();
        EndReplaceable();
        FLast = line;
        FCtx.out << line;
        if (FOutTty)
            FReplaceable = true; // the newline comes with the next line, so this one may change
        else
            FCtx.out << '\n';
        FCtx.out.flush();
    }
    QString LastLine() const override { return FLast; }
    // FLast is updated even when nothing is printed, so LastLine reflects the newest text on a log
    // file too. Rewriting works only because AddLine withheld the newline: "\r" returns to the
    // line start and "\033[K" erases the old text.
    void ReplaceLastLine(const QString &line) override
    {
        FLast = line;
        if (!FOutTty)
            return; // a log file keeps the first form of a moving line
        FCtx.out << "\r\033[K" << line;
        FCtx.out.flush();
    }
    // On a terminal, 37% draws 14 '#' and 26 spaces, then " 37%" right-justified to three digits.
    // Otherwise a line is printed only when position / 10 changes or at 100: 12 after 5 prints, 15
    // after 12 does not; position 0 records step 0 but prints nothing.
    void SetGauge(const QString &caption, int position) override
    {
        if (FErrTty) {
            const int filled = position * kBarWidth / kFullPercent;
            FCtx.err << "\r[" << QString(filled, QLatin1Char('#'))
                     << QString(kBarWidth - filled, QLatin1Char(' ')) << "] "
                     << QString::number(position).rightJustified(3) << "% " << caption << "\033[K";
            FCtx.err.flush();
            FBarShown = true;
        } else if (position / kPercentStep != FLastStep || position == kFullPercent) {
            FLastStep = position / kPercentStep;
            if (position > 0)
                FCtx.err << caption << ' ' << position << '%' << Qt::endl;
        }
    }
    // The window's caret and upgrade button have no counterpart on a terminal, so these calls are
    // ignored.
    void SetCaretVisible(bool) override {}
    void SetUpgradeEnabled(bool) override {}
    // FwUpgrade calls this after Run so its outcome message starts on a fresh line of each stream.
    void Finish()
    {
        EndBar();
        EndReplaceable();
    }

private:
    // Writes the newline only while a bar is shown, then clears the flag, so repeated calls add
    // nothing.
    void EndBar()
    {
        if (FBarShown) {
            FCtx.err << '\n';
            FCtx.err.flush();
            FBarShown = false;
        }
    }
    // Same pattern for stdout: one newline for a withheld line, then nothing on later calls.
    void EndReplaceable()
    {
        if (FReplaceable) {
            FCtx.out << '\n';
            FCtx.out.flush();
            FReplaceable = false;
        }
    }

    TCliContext &FCtx;
    bool FOutTty;
    bool FErrTty;
    // True while stderr's cursor sits at the end of a drawn bar.
    bool FBarShown = false;
    // True while stdout's last line is printed without its newline and may still be rewritten.
    bool FReplaceable = false;
    // Starts at -1 so the first gauge call always differs from it.
    int FLastStep = -1;
    QString FLast;
};

// The one PACKAGE argument of a command; prints what is wrong.
bool OnePackage(TCliContext &c, const QStringList &args)
{
    // Exactly one argument; none names PACKAGE as missing, more names the first extra one.
    if (args.size() == 1)
        return true;
    c.Usage(args.isEmpty() ? QStringLiteral("needs PACKAGE")
                           : QStringLiteral("unexpected argument '%1'").arg(args[1]));
    return false;
}

int FwUpgrade(TCliContext &c, const QStringList &args)
{
    if (!OnePackage(c, args))
        return ceUsage;
    // The view and upgrade live on the stack for the whole run; the lambda holds `upgrade` by
    // reference, so the connection must be removed before they go out of scope.
    TCliUpgradeView view(c);
    TFirmwareUpgrade upgrade(c.link, c.flags, c.session, view);
    // Link messages are forwarded to the upgrade while Run is in progress.
    const auto connection =
        QObject::connect(&c.link, &TCOMControl::message, &c.link,
                         [&upgrade](int number, int wParam, int lParam, const QString &text) {
                             upgrade.OnLinkMessage(number, wParam, lParam, text);
                         });
    // The package path is made absolute before the run.
    const TFirmwareUpgrade::TOutcome outcome = upgrade.Run(QFileInfo(args[0]).absoluteFilePath());
    QObject::disconnect(connection);
    view.Finish();
    if (outcome == TFirmwareUpgrade::TOutcome::Succeeded)
        return ceOk;
    // A refused part gets its own message saying no reboot happened; any other failure gets the
    // generic one.
    return c.Fail(outcome == TFirmwareUpgrade::TOutcome::PartsRefused
                      ? QStringLiteral("the matrix refused a part; it was not rebooted")
                      : QStringLiteral("firmware upgrade failed"));
}

// FILE or FILE:MAJOR[.MINOR]. A colon belongs to the path when the whole text names a file;
// otherwise what follows the last one must be a version.
std::optional<TMergeSource> ParseSource(TCliContext &c, const QString &option, const QString &text)
{
    // The last colon splits path from version. No colon, a colon at position 0, or text that names
    // an existing file keeps the whole text as the path.
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0 || QFileInfo(text).isFile())
        return TMergeSource{text, QString(), QString()};
    const QString versionText = text.mid(colon + 1);
    const QStringList version = versionText.split(QLatin1Char('.'));
    // At most two dot-separated parts, each an unsigned number: "1.10" and "1" pass, "1.2.3", "1."
    // and "x" fail.
    bool ok = version.size() <= 2;
    for (const QString &number : version) {
        bool isNumber = false;
        number.toUInt(&isNumber);
        ok = ok && isNumber;
    }
    if (!ok) {
        c.Usage(QStringLiteral("%1: version '%2' is not MAJOR.MINOR (numbers, as 1.10)")
                    .arg(option, versionText));
        return std::nullopt;
    }
    // "main.bin:1.10" gives path "main.bin", major "1", minor "10"; with "main.bin:1" value(1)
    // yields an empty minor.
    return TMergeSource{text.left(colon), version.value(0), version.value(1)};
}

// Without a terminal on stdin the answer is no at once and the prompt line is ended, so a script
// never waits; end of input also counts as no.
bool AskYes(TCliContext &c, const QString &question)
{
    c.err << question << " [y/N] ";
    c.err.flush();
    if (!isatty(fileno(stdin))) {
        c.err << Qt::endl;
        return false;
    }
    char answer[16] = {};
    // Only the first character decides: "y" or "Y" is yes, anything else no.
    return std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y');
}

int FwMerge(TCliContext &c, const QStringList &args)
{
    // Each source sits at the index of its option in `names`: --main 0, --slave1 1, --ir 2,
    // --panel 3.
    TMergeSources sources;
    QString folder;
    bool force = false;
    const QStringList names{QStringLiteral("--main"), QStringLiteral("--slave1"),
                            QStringLiteral("--ir"), QStringLiteral("--panel")};
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args[i];
        // --force takes no value and may appear anywhere among the options.
        if (option == QLatin1String("--force")) {
            force = true;
            continue;
        }
        const int mcu = int(names.indexOf(option));
        // Any other known option needs the next argument as its value; mcu < 0 here means
        // --out-dir.
        if (mcu < 0 && option != QLatin1String("--out-dir"))
            return c.Usage(QStringLiteral("unknown option '%1'").arg(option));
        if (i + 1 >= args.size())
            return c.Usage(QStringLiteral("%1 needs a value").arg(option));
        // The pre-increment consumes the value, so the loop resumes after it; a repeated option
        // overwrites the earlier value.
        const QString value = args[++i];
        if (mcu < 0) {
            folder = QFileInfo(value).absoluteFilePath();
            continue;
        }
        const std::optional<TMergeSource> source = ParseSource(c, option, value);
        if (!source)
            return ceUsage;
        sources[size_t(mcu)] = *source;
    }
    // At least one image path is required before anything is merged.
    if (std::all_of(sources.begin(), sources.end(),
                    [](const TMergeSource &s) { return s.path.isEmpty(); }))
        return c.Usage(QStringLiteral("no image given (--main, --slave1, --ir or --panel FILE)"));
    // The folder is checked only when --out-dir was given; an empty folder is passed to Merge as
    // is.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        c.err << "output folder " << folder << " does not exist" << Qt::endl;
        return ceFailed;
    }
    // The callbacks report each message as an item, answer overwrite questions (--force answers
    // yes without asking) and print errors to stderr.
    TFirmwareMerge merge({[&c](const QString &line) {
                              c.Item(QStringLiteral("messages"), line, {{"text", line}});
                          },
                          [&c, force](const QString &q) { return force || AskYes(c, q); },
                          [&c](const QString &e) { c.err << e << Qt::endl; }});
    switch (merge.Merge(sources, folder)) {
    case TFirmwareMerge::TResult::Saved:
        return ceOk;
    case TFirmwareMerge::TResult::NothingMerged:
        c.err << "no image file to merge" << Qt::endl;
        return ceFailed;
    // Other results return ceFailed with no further text; the error callback has already printed
    // what was given to it.
    default:
        return ceFailed;
    }
}

QString Hex2(uint8_t value)
{
    // Two uppercase hex digits with a leading zero: 10 gives "0A", 255 gives "FF".
    return QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString FaultText(const TPackageCheck &check, qsizetype size, const TPartHeader &h)
{
    switch (check.fault) {
    case TPackageFault::BadChecksum:
        // The expected value is summed over the header bytes that precede the checksum field.
        return QStringLiteral("BAD (should be 0x%1)")
            .arg(Hex2(SumChecksum(h.bytes.data(), Fw::kChecksumOffset)));
    case TPackageFault::Truncated:
        // Counts bytes from the fault's offset to the end: a 1000-byte file with the fault at 900
        // shows "100 bytes left".
        return QStringLiteral("TRUNCATED (%1 bytes left)").arg(size - check.offset);
    case TPackageFault::TrailingBytes:
        return QStringLiteral("TRAILING BYTES (%1 after the last part)").arg(size - check.offset);
    case TPackageFault::EmptyImage:
        return QStringLiteral("EMPTY IMAGE");
    case TPackageFault::ImageTooLong:
        return QStringLiteral("IMAGE TOO LONG (at most %1 bytes)").arg(Fw::kMaxImageLength);
    default:
        return QString();
    }
}

int FwInfo(TCliContext &c, const QStringList &args)
{
    if (!OnePackage(c, args))
        return ceUsage;
    const TPackageFile file = ReadPackageFile(args[0]);
    // Size is tested before `ok`, so an oversized file gets its own message with the limit.
    if (file.tooLarge) {
        c.err << args[0] << ": larger than any firmware package (at most " << Fw::kMaxPackageSize
              << " bytes)" << Qt::endl;
        return ceFailed;
    }
    if (!file.ok) {
        c.err << args[0] << ": " << file.error << Qt::endl;
        return ceFailed;
    }
    // Every sound part is listed, then the first fault where it was found.
    const TPackageCheck check = CheckPackage(file.bytes);
    // With no header only offset and status are listed; this is used when fewer bytes than a whole
    // header remain.
    const auto item = [&c](qsizetype at, const TPartHeader *h, const QString &status) {
        if (!h) {
            c.Item(QStringLiteral("parts"), QStringLiteral("offset %1: %2").arg(at).arg(status),
                   {{"offset", at}, {"status", status}});
            return;
        }
        const QString version = QStringLiteral("%1.%2").arg(h->version1()).arg(h->version2());
        const QString checksum = QStringLiteral("0x") + Hex2(h->checksum());
        c.Item(QStringLiteral("parts"),
               QStringLiteral("offset %1: %2  type %3  index %4  version %5  length %6  header "
                              "checksum %7  %8")
                   .arg(at)
                   .arg(h->PartName())
                   .arg(h->type())
                   .arg(h->index())
                   .arg(version)
                   .arg(h->imageLength())
                   .arg(checksum, status),
               {{"offset", at},
                {"name", h->PartName()},
                {"type", int(h->type())},
                {"index", int(h->index())},
                {"version", version},
                {"length", qint64(h->imageLength())},
                {"checksum", checksum},
                {"status", status}});
    };
    qsizetype at = 0;
    // Parts follow one another: each header's image length moves `at` past that part, so a part at
    // 0 with length 1000 puts the next header at kPartHeaderSize + 1000.
    for (int n = 0; n < check.parts; ++n) {
        const TPartHeader h = TPartHeader::FromBytes(file.bytes, at);
        item(at, &h, QStringLiteral("ok"));
        at += Fw::kPartHeaderSize + qsizetype(h.imageLength());
    }
    if (!check.ok()) {
        const TPartHeader h = TPartHeader::FromBytes(file.bytes, check.offset);
        // The faulty part's fields are listed only when a whole header remains at its offset.
        const bool whole = file.bytes.size() - check.offset >= Fw::kPartHeaderSize;
        item(check.offset, whole ? &h : nullptr, FaultText(check, file.bytes.size(), h));
    }
    // The exit code fails whenever a fault was found, even though the sound parts were listed.
    return check.ok() ? ceOk : ceFailed;
}
} // namespace

QList<TCliCommand> FirmwareCommands()
{
    return {
        {QStringLiteral("fw-upgrade"), QStringLiteral("PACKAGE"),
         QStringLiteral("upgrade the matrix from a firmware package, then reboot it"),
         QStringLiteral("--serial /dev/ttyUSB0 fw-upgrade matrix.pkg"), FwUpgrade},
        {QStringLiteral("fw-merge"), QStringLiteral("--main|--slave1|--ir|--panel FILE[:VER]..."),
         QStringLiteral("merge images into a package (VER = MAJOR.MINOR; [--out-dir DIR] "
                        "[--force] to overwrite)"),
         QStringLiteral("fw-merge --main main.bin:1.10 --ir ir.bin:1.2 --out-dir out"), FwMerge,
         false},
        {QStringLiteral("fw-info"), QStringLiteral("PACKAGE"),
         QStringLiteral("list a package's parts, versions, lengths and header checksums"),
         QStringLiteral("fw-info matrix.pkg"), FwInfo, false},
    };
}
