/*
 * Runs a firmware upgrade from a package file. Run checks the path and the connection, takes the
 * host, reads and checks the whole package, and sends its parts one by one over the link. It then
 * releases the host and reboots the matrix and waits for it, but only when the transfer ends
 * Succeeded. While a transfer runs, OnLinkMessage receives the link's notifications and reports
 * them through the view; it sets FUpgradeFailed and FLastProgress, which TransferParts resets
 * before each part and reads after it. FRunning marks a run under way and is cleared before Run
 * returns.
 */
#include "fwupgrade.h"

#include "comcontrol.h"
#include "notifications.h"
#include "regularfile.h"
#include "sessiontexts.h"
#include "sharedflags.h"

#include <QFileInfo>

namespace {
const QString kGaugeCaption = QStringLiteral("Upgrade progress");
const QString kRebootingMark = QStringLiteral("System rebooting");
const QString kBadPackage = QStringLiteral("Bad FW file!");
// The lParam value of a reboot notification whose text should overwrite an earlier "System
// rebooting" line instead of adding one.
constexpr int kRebootLineReplace = 1;

// Both helpers cut the value to its low 16 bits before HighByte or LowByte, so any higher bits are
// dropped.
int High(int word)
{
    return HighByte(uint16_t(word));
}
int Low(int word)
{
    return LowByte(uint16_t(word));
}
} // namespace

void TFirmwareUpgrade::OnLinkMessage(int number, int wParam, int lParam, const QString &text)
{
    switch (number) {
    case Msg::PartRefused:
        // wParam and lParam each give two numbers, so the refused part is named by four.
        FView.AddLine(QStringLiteral("Write to Part_%1.%2.%3.%4 failed")
                          .arg(High(wParam))
                          .arg(Low(wParam))
                          .arg(High(lParam))
                          .arg(Low(lParam)));
        // Only recorded here; TransferParts reads it once the part's transfer returns and counts
        // the part as refused.
        FUpgradeFailed = true;
        break;
    case Msg::FirmwareProgress:
        // A repeated position does not redraw the gauge. TransferParts sets both the gauge and
        // FLastProgress to 0 before each part, so a first report of 0 is skipped as well.
        if (lParam != FLastProgress) {
            FView.SetGauge(
                QStringLiteral("Upgrading Part_%1.%2").arg(High(wParam)).arg(Low(wParam)), lParam);
            FLastProgress = lParam;
        }
        break;
    case Msg::RebootProgress:
        if (lParam == kRebootLineReplace) {
            FView.SetCaretVisible(false);
            // Successive reboot lines with this value overwrite the single "System rebooting"
            // line, so the log keeps one progress line; without that mark the text is appended.
            if (FView.LastLine().contains(kRebootingMark))
                FView.ReplaceLastLine(text);
            else
                FView.AddLine(text);
        } else {
            FView.AddLine(text);
        }
        break;
    default:
        break;
    }
}

TFirmwareUpgrade::TOutcome TFirmwareUpgrade::Run(const QString &packagePath)
{
    if (packagePath.isEmpty())
        return TOutcome::NotStarted;
    const QFileInfo info(packagePath);
    if (!info.exists()) {
        FView.AddLine(QStringLiteral("Firmware file: ") + packagePath +
                      QStringLiteral(" does not exist"));
        return TOutcome::NotStarted;
    }
    if (!info.isFile()) {
        FView.AddLine(NotRegularFileText(packagePath)); // a FIFO would block the read for ever
        return TOutcome::NotStarted;
    }
    if (FFlags.AppClosing)
        return TOutcome::NotStarted;
    if (!FHost.EnsureConnected())
        return TOutcome::NotStarted;
    // A second Run while one is under way only posts the ignored-command notice.
    if (FRunning) {
        FHost.SetStatusText(spNotice, SessionText::CommandIgnored);
        return TOutcome::NotStarted;
    }
    if (!FHost.Acquire())
        return TOutcome::NotStarted;

    // Every path from here reaches the restoring steps at the end, so the button and caret come
    // back and FRunning is cleared whatever the outcome.
    FRunning = true;
    FView.SetUpgradeEnabled(false);
    FHost.SetStatusText(spNotice, QString());
    FView.SetCaretVisible(false);

    TOutcome outcome = TOutcome::Failed;
    TCommandReply reply;
    // An unreadable or failing package comes back empty and leaves the outcome Failed with nothing
    // sent; clearing frees the bytes before the reboot wait.
    if (QByteArray package = ReadPackage(packagePath); !package.isEmpty()) {
        outcome = TransferParts(package, reply);
        package.clear();
    }
    // Released before Reboot, which sends its command through the host and holds the session
    // itself. Reboot runs only for Succeeded, never after a refused part.
    FHost.Release();
    if (outcome == TOutcome::Succeeded)
        outcome = Reboot(reply);

    FView.SetCaretVisible(true);
    FHost.SetStatusText(spNotice, QString());
    FView.SetUpgradeEnabled(true);
    FRunning = false;
    return outcome;
}

QByteArray TFirmwareUpgrade::ReadPackage(const QString &packagePath)
{
    TPackageFile file = ReadPackageFile(packagePath);
    // The reader's error is logged whenever it has one, even when the file is then accepted.
    if (!file.error.isEmpty())
        FView.AddLine(file.error);
    // Every header is walked before the first frame: a fault found only when its part is reached
    // would come after the parts before it were flashed.
    if (!file.ok || !CheckPackage(file.bytes).ok()) {
        FView.AddLine(kBadPackage);
        return {};
    }
    return std::move(file.bytes);
}

TFirmwareUpgrade::TOutcome TFirmwareUpgrade::TransferParts(const QByteArray &package,
                                                           TCommandReply &reply)
{
    TPackageReader reader(package);
    bool anyRefused = false;
    bool anySent = false;
    do {
        // Per-part reset: gauge, last progress and refusal flag start over, so an earlier part's
        // refusal does not mark this one.
        FView.SetGauge(kGaugeCaption, 0);
        FLastProgress = 0;
        FUpgradeFailed = false;

        const TPackageReader::TPart part = reader.Next();
        const TCommandFrame request = part.header.AnnounceFrame();
        // The image is staged on the link before either transfer call, which takes only the
        // announce frame and the reply.
        FLink.setSendData(part.image);
        const QString name = part.header.PartName();
        const QString announce = QStringLiteral("Upgrading ") + name + QStringLiteral(" ...");
        FHost.SetStatusText(spActivity, announce);
        FView.AddLine(announce);

        // In a do-while, the continue for an unknown part type jumps to the loop test, so the end
        // of the package and AppClosing are still checked.
        switch (Fw::TPartType(part.header.type())) {
        case Fw::TPartType::Main:
            FLink.TransferStagedPart(request, reply);
            break;
        case Fw::TPartType::Slave:
            FLink.TransferPart(request, reply);
            break;
        default:
            // A part for a microcontroller this program does not know: announced, not sent, and
            // neither a failure nor an upgrade; the parts after it go on.
            continue;
        }
        anySent = true;
        if (FFlags.AppClosing)
            return TOutcome::Failed; // the transfer was cut short, whatever its last reply

        // A reply that is not Ok stops the run at once. An Ok reply with a refusal seen by
        // OnLinkMessage only marks the run and moves on: for parts A, B and C with B refused, all
        // three are sent and the result is PartsRefused.
        if (reply.Ok) {
            if (FUpgradeFailed) {
                anyRefused = true;
                FHost.SetStatusText(
                    spActivity, QStringLiteral("Write ") + name + QStringLiteral(" failed"), true);
            } else {
                FView.AddLine(name + QStringLiteral(" upgrading complete"));
                FHost.SetStatusText(spActivity, QStringLiteral("Done"));
            }
        } else {
            FView.AddLine(QStringLiteral("Upgrading ") + name + QStringLiteral(" failed"));
            return TOutcome::Failed;
        }
    } while (!reader.AtEnd() && !FFlags.AppClosing);

    // When every part had an unknown type, anySent stays false and the run ends Failed.
    if (!anySent || FFlags.AppClosing)
        return TOutcome::Failed; // nothing was upgraded, so there is nothing to reboot into
    // The matrix keeps its old firmware for a refused part; rebooting and reporting success
    // would hide that.
    return anyRefused ? TOutcome::PartsRefused : TOutcome::Succeeded;
}

TFirmwareUpgrade::TOutcome TFirmwareUpgrade::Reboot(TCommandReply &reply)
{
    // Its result is never read; the outcome rests on the reply that AwaitReboot fills, which
    // overwrites whatever the last part left in reply.
    TCommandReply rebootReply; // the matrix may reboot before it answers
    FHost.SendCommand(QStringLiteral("Reboot system ..."), Cmd::Reboot(), rebootReply);
    {
        // Nothing may be sent to a matrix that is rebooting.
        const TSessionHold hold(FHost);
        FLink.AwaitReboot(reply);
    }
    if (!reply.Ok)
        return TOutcome::RebootFailed;
    FView.AddLine(QStringLiteral("Firmware upgrade successfully!"));
    FHost.SetStatusText(spActivity, QStringLiteral("Firmware upgrade successfully"));
    return TOutcome::Succeeded;
}
