// Beyond the six tabs: the crosspoint grid with take and presets, the activity log, following the
// matrix, reconnecting after a dropped connection, and job files.
#include "form1.h"

#include "apptexts.h"
#include "comcontrol.h"
#include "connection.h"
#include "crosspointtab.h"
#include "dialogs.h"
#include "fwupgradetab.h"
#include "jobfile.h"
#include "landevicegroup.h"
#include "linkwatch.h"
#include "logtab.h"
#include "matrixfollower.h"
#include "porttagtab.h"
#include "profilefile.h"
#include "routingview.h"
#include "settingsschema.h"
#include "settingtab.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>

namespace {
const QString kJobFilter = QStringLiteral("Job files (*.json);;All files (*)");
} // namespace

void TForm1::CreateExtraTabs()
{
    FCrosspoint = new TCrosspointTab(*FSession, FFlags, FDialogs, *FPortTags, *FSetting->Presets());
    FTabPages[size_t(TTab::Crosspoint)] = FCrosspoint;
    auto *log = new TLogTab(*FCom, FDialogs);
    FTabPages[size_t(TTab::Log)] = log;
    connect(FFWUpgrade, &TFWUpgradeTab::upgradeRunning, log, &TLogTab::SetUpgradeRunning);
    pcContainer->addTab(FCrosspoint, tr("Crosspoint"));
    pcContainer->addTab(log, tr("Log"));

    FFollower = new TMatrixFollower(*FSession, this);
    // A dialog the operator is answering is an operation of its own.
    FFollower->setIdleQuery([] { return QApplication::activeModalWidget() == nullptr; });
    connect(FFollower, &TMatrixFollower::answeringChanged, this, &TForm1::FollowedMatrixAnswering);
    FLinkWatch = new TLinkWatch(*FSession, this);
    // A connection the matrix closed shows at once only for the link watch; otherwise the next
    // command finds it closed and connects again, as it always has.
    connect(FSession.get(), &TCommandSession::linkChanged, FConnection, [this](bool up) {
        if (!up && FLinkWatch->Enabled())
            FConnection->LinkDown(FSession->CommandRunning());
    });
    // The grid reads the routes when it comes to the front, as the Setting tab does; on a new
    // link only while the operator follows the matrix or looks at the grid, so that a plain
    // connect sends nothing of its own.
    TRoutingView *routing = FSetting->RoutingView();
    connect(FCrosspoint, &TCrosspointTab::readRoutesWanted, routing, &TRoutingView::ReadRouting);
    connect(FSession.get(), &TCommandSession::linkChanged, FFollower, [this](bool up) {
        if (up && (FCrosspoint->cbFollowMatrix->isChecked() ||
                   pcContainer->currentWidget() == FCrosspoint))
            QTimer::singleShot(0, FFollower, &TMatrixFollower::StartRound);
    });

    connect(FCrosspoint->cbFollowMatrix, &QCheckBox::toggled, this, [this](bool on) {
        FFollower->setEnabled(on);
        SaveFollowingOption(Ini::FollowMatrixKey, on);
    });
    connect(FCrosspoint->cbReconnect, &QCheckBox::toggled, this, [this](bool on) {
        FLinkWatch->setEnabled(on);
        SaveFollowingOption(Ini::ReconnectKey, on);
    });
    connect(FCrosspoint->btnJobExport, &QPushButton::clicked, this, &TForm1::btnJobExportClick);
    connect(FCrosspoint->btnJobImport, &QPushButton::clicked, this, &TForm1::btnJobImportClick);
}

void TForm1::FollowedMatrixAnswering(bool answering)
{
    if (answering) {
        SetStatusText(spActivity, AppText::AnsweringAgain);
        return;
    }
    // With the link watch, a matrix that holds the connection open without answering is taken
    // for a lost link: it is closed and the reconnect tries begin.
    if (FLinkWatch->Enabled() && FCom->ControlMode() == TControlMode::cmLAN && FCom->Connected())
        FCom->Disconnect();
    SetStatusText(spActivity, AppText::NotAnswering, true);
}

void TForm1::LoadFollowingOptions()
{
    const TProfileFile file(SettingsPath());
    const QSignalBlocker follow(FCrosspoint->cbFollowMatrix);
    const QSignalBlocker reconnect(FCrosspoint->cbReconnect);
    FCrosspoint->cbFollowMatrix->setChecked(
        file.ReadBool(Ini::FollowingSection, Ini::FollowMatrixKey, false));
    FCrosspoint->cbReconnect->setChecked(
        file.ReadBool(Ini::FollowingSection, Ini::ReconnectKey, false));
    FFollower->setEnabled(FCrosspoint->cbFollowMatrix->isChecked());
    FLinkWatch->setEnabled(FCrosspoint->cbReconnect->isChecked());
}

void TForm1::SaveFollowingOption(const QString &key, bool on)
{
    TProfileFile file(SettingsPath());
    file.WriteBool(Ini::FollowingSection, key, on);
    if (!file.Flush())
        FDialogs.Error(file.ErrorText());
}

void TForm1::btnJobExportClick()
{
    const QString path = FDialogs.SaveFileName(tr("Export job"), kJobFilter, FAppPath);
    if (path.isEmpty() || !SaveSettings())
        return;
    const TProfileFile ini(SettingsPath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(JobFile::ToJson(JobFile::Read(ini))) < 0 ||
        !file.commit()) {
        FDialogs.Error(QStringLiteral("Unable to write to %1").arg(path));
        return;
    }
    SetStatusText(spActivity, tr("Job exported"));
}

void TForm1::btnJobImportClick()
{
    const QString path = FDialogs.OpenFileName(tr("Import job"), kJobFilter, FAppPath);
    if (path.isEmpty())
        return;
    const JobFile::TLoad load = JobFile::Load(path);
    if (!load.job) {
        FDialogs.Error(tr("The job file is not valid, nothing was imported.\n%1").arg(load.error));
        return;
    }
    const TJob &job = *load.job;
    // What the file holds beyond a job, and what became of it, is said with the changes.
    const QString notes =
        load.notes.isEmpty()
            ? QString()
            : tr("\n\nIn the job file:\n%1").arg(load.notes.join(QLatin1Char('\n')));
    // What the controls hold goes to the file first, so the comparison and the import see it.
    if (!SaveSettings())
        return;
    QStringList changes;
    {
        const TProfileFile ini(SettingsPath());
        changes = JobFile::Changes(job, ini);
    }
    if (changes.isEmpty()) {
        FDialogs.Information(tr("The job file changes nothing.") + notes);
        return;
    }
    if (!FDialogs.Confirm(tr("Importing the job file changes:\n%1%2\n\nImport it?")
                              .arg(changes.join(QLatin1Char('\n')), notes)))
        return;
    {
        TProfileFile ini(SettingsPath());
        JobFile::Write(job, ini);
        if (!ini.Flush()) {
            FDialogs.Error(ini.ErrorText());
            return;
        }
    }
    ReloadJobParts();
    SetStatusText(spActivity, tr("Job imported"));
}

void TForm1::ReloadJobParts()
{
    TProfileFile file(SettingsPath());
    // The live link stays: the job changes lists and names, not the matrix talked to, unless it
    // names another one and the operator wants that one.
    const bool live = FCom->Connected();
    const QString liveIP = FCom->DeviceIP();
    FPortTags->ClearPortTags();
    FKeepLink = true;
    FLanGroup->LoadSettings(file);
    FKeepLink = false;
    LoadTaggedParts(file);
    if (!live || FCom->ControlMode() != TControlMode::cmLAN || FCom->DeviceIP() == liveIP)
        return;
    const QString jobIP = FCom->DeviceIP();
    if (!FDialogs.Confirm(tr("The job names another matrix (%1). Close the connection to %2 and "
                             "connect to %1?")
                              .arg(jobIP, liveIP))) {
        FCom->setDeviceIP(liveIP);
        return;
    }
    DisconnectLink();
    FConnection->btnConnectClick();
}
