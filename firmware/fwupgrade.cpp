#include "fwupgrade.h"

#include "comcontrol.h"
#include "notifications.h"
#include "sharedflags.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kGaugeCaption = QStringLiteral("Upgrade progress");
const QString kBusyText = QStringLiteral("In processing, command ignored");
const QString kRebootingMark = QStringLiteral("System rebooting");
constexpr int kRebootLineReplace = 1;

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
        FView.AddLine(QStringLiteral("Write to Part_%1.%2.%3.%4 failed")
                          .arg(High(wParam))
                          .arg(Low(wParam))
                          .arg(High(lParam))
                          .arg(Low(lParam)));
        FUpgradeFailed = true;
        break;
    case Msg::FirmwareProgress:
        if (lParam != FLastProgress) {
            FView.SetGauge(
                QStringLiteral("Upgrading Part_%1.%2").arg(High(wParam)).arg(Low(wParam)), lParam);
            FLastProgress = lParam;
        }
        break;
    case Msg::RebootProgress:
        if (lParam == kRebootLineReplace) {
            FView.SetCaretVisible(false);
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
    if (!QFileInfo(packagePath).isFile()) {
        FView.AddLine(QStringLiteral("Firmware file: ") + packagePath +
                      QStringLiteral(" does not exist"));
        return TOutcome::NotStarted;
    }
    if (FFlags.AppClosing)
        return TOutcome::NotStarted;
    if (!FHost.EnsureConnected())
        return TOutcome::NotStarted;
    if (!FFlags.CommandIdle || FRunning) {
        FHost.SetStatusText(spNotice, kBusyText);
        return TOutcome::NotStarted;
    }

    FRunning = true;
    FView.SetUpgradeEnabled(false);
    FHost.SetStatusText(spNotice, QString());
    FView.SetCaretVisible(false);
    FFlags.CommandIdle = false;

    QByteArray package;
    {
        QFile file(packagePath);
        if (file.open(QIODevice::ReadOnly))
            package = file.readAll(); // unreadable reads as empty: a bad package
    }
    TCommandReply reply;
    TOutcome outcome = TransferParts(package, reply);
    package.clear();
    FFlags.CommandIdle = true;
    if (outcome == TOutcome::Succeeded)
        outcome = Reboot(reply);

    FView.SetCaretVisible(true);
    FFlags.CommandIdle = true;
    FHost.SetStatusText(spNotice, QString());
    FView.SetUpgradeEnabled(true);
    FRunning = false;
    return outcome;
}

TFirmwareUpgrade::TOutcome TFirmwareUpgrade::TransferParts(const QByteArray &package,
                                                           TCommandReply &reply)
{
    TPackageReader reader(package);
    bool anyRefused = false;
    do {
        FView.SetGauge(kGaugeCaption, 0);
        FLastProgress = 0;
        FUpgradeFailed = false;

        TPackageReader::TPart part;
        // A part whose header does not hold cannot be skipped safely: its length is not to be
        // trusted, so nothing after it is either.
        if (reader.Next(part) != TPackageReader::TResult::Ok) {
            FView.AddLine(QStringLiteral("Bad FW file!"));
            return TOutcome::Failed;
        }
        const TCommandFrame request = part.header.AnnounceFrame();
        FLink.setSendData(part.image);
        const QString name = part.header.PartName();
        const QString announce = QStringLiteral("Upgrading ") + name + QStringLiteral(" ...");
        FHost.SetStatusText(spActivity, announce);
        FView.AddLine(announce);

        switch (Fw::TPartType(part.header.type())) {
        case Fw::TPartType::Main:
            FLink.TransferStagedPart(request, reply);
            break;
        case Fw::TPartType::Slave:
            FLink.TransferPart(request, reply);
            break;
        default:
            // Nothing was sent: the part must not be reported as upgraded.
            reply.Ok = false;
            break;
        }
        if (FFlags.AppClosing)
            return TOutcome::Failed; // the transfer was cut short, whatever its last reply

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
    } while (!reader.AtEnd());

    // The matrix keeps its old firmware for a refused part; rebooting and reporting success
    // would hide that.
    return anyRefused ? TOutcome::PartsRefused : TOutcome::Succeeded;
}

TFirmwareUpgrade::TOutcome TFirmwareUpgrade::Reboot(TCommandReply &reply)
{
    TCommandReply rebootReply; // the matrix may reboot before it answers
    FHost.SendCommand(QStringLiteral("Reboot system ..."), Cmd::Reboot(), rebootReply);
    FFlags.CommandIdle = false;
    FLink.AwaitReboot(reply);
    FFlags.CommandIdle = true;
    if (!reply.Ok)
        return TOutcome::RebootFailed;
    FView.AddLine(QStringLiteral("Firmware upgrade successfully!"));
    FHost.SetStatusText(spActivity, QStringLiteral("Firmware upgrade successfully"));
    return TOutcome::Succeeded;
}
