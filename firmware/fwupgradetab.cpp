/*
 * Builds the firmware tab and serves as the view of its TFirmwareUpgrade. The view methods pass
 * lines to the message log and captions and positions to the gauge, and SetUpgradeEnabled also
 * emits upgradeRunning. The Upgrade button runs the upgrade synchronously and keeps its outcome.
 * The browse button fills the path field and the folder, which the merge box shares by reference.
 */
#include "fwupgradetab.h"

#include "dialogs.h"
#include "mergefwbox.h"
#include "messagelog.h"
#include "notifications.h"
#include "placed.h"
#include "progressgauge.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr QRect kUpgradeBox{8, 8, 513, 153};
constexpr QRect kFileLabel{16, 24, 200, 21};
constexpr QRect kFileEdit{16, 48, 409, 25};
constexpr QRect kOpenButton{432, 48, 65, 25};
constexpr QRect kUpgradeButton{16, 88, 97, 33};
constexpr QRect kGauge{136, 92, 361, 24};
constexpr QRect kMessagesBox{8, 168, 513, 345};
constexpr QRect kMergeBox{536, 8, 465, 505};
const QString kPackageFilter = QStringLiteral("Firmware file(*.fw)");
const QString kGaugeCaption = QStringLiteral("Upgrade progress");
// Path field numbers of the merge box.
constexpr int kMainPath = 1;
constexpr int kFirstSlavePath = 11;
} // namespace

// Members are built in declaration order, so FFirmwareFolder and FLog exist before the merge box
// takes references to them, and FUpgrade, built last, gets this tab as its view.
TFWUpgradeTab::TFWUpgradeTab(TCOMControl &link, TSharedFlags &flags, TCommandSession &host,
                             TDialogs &dialogs, QWidget *parent)
    : QWidget(parent), FDialogs(dialogs), edtFWFile(new QLineEdit), btnOpenFW(new QPushButton),
      btnUpgrade(new QPushButton), gaugeFWProgress(new TProgressGauge), FLog(new TMessageLog(this)),
      gbMergeFW(new TMergeFWBox(dialogs, *FLog, FFirmwareFolder, this)),
      FUpgrade(link, flags, host, *this)
{
    setObjectName(QStringLiteral("tsFWUpgrade"));
    auto *box = Placed(new QGroupBox(QStringLiteral("Firmware upgrade"), this),
                       QStringLiteral("gbFWUpgrade"), kUpgradeBox);
    auto *label = new QLabel(QStringLiteral("Firmware file"), box);
    label->setGeometry(kFileLabel);
    label->setBuddy(edtFWFile);

    // The fields are made without a parent in the initializer list and put into the group box
    // here, which then owns them.
    edtFWFile->setParent(box);
    edtFWFile->setObjectName(QStringLiteral("edtFWFile"));
    edtFWFile->setGeometry(kFileEdit);
    btnOpenFW->setParent(box);
    btnOpenFW->setObjectName(QStringLiteral("btnOpenFW"));
    btnOpenFW->setText(QStringLiteral("..."));
    btnOpenFW->setGeometry(kOpenButton);
    btnUpgrade->setParent(box);
    btnUpgrade->setObjectName(QStringLiteral("btnUpgrade"));
    btnUpgrade->setText(QStringLiteral("&Upgrade"));
    btnUpgrade->setGeometry(kUpgradeButton);

    gaugeFWProgress->setParent(box);
    gaugeFWProgress->setObjectName(QStringLiteral("gaugeFWProgress"));
    gaugeFWProgress->setGeometry(kGauge);
    gaugeFWProgress->setDialogs(&dialogs);
    gaugeFWProgress->setCaption(kGaugeCaption);
    gaugeFWProgress->setFrame3DTopColor(palette().color(QPalette::Shadow));
    gaugeFWProgress->setFrame3DBottomColor(Qt::white);

    FLog->setGeometry(kMessagesBox);
    gbMergeFW->setGeometry(kMergeBox);
    // The merge is not offered to operators; it stays reachable from code and matrixctl.
    gbMergeFW->setEnabled(false);
    gbMergeFW->hide();

    connect(btnOpenFW, &QPushButton::clicked, this, &TFWUpgradeTab::btnOpenFWClick);
    connect(btnUpgrade, &QPushButton::clicked, this, &TFWUpgradeTab::btnUpgradeClick);
}

QList<QLineEdit *> TFWUpgradeTab::PathEdits() const
{
    // Numbers 1 and 11 are the merge box's main and first slave path fields; a number it does not
    // know would give a null entry.
    return {edtFWFile, gbMergeFW->FindPathEdit(kMainPath),
            gbMergeFW->FindPathEdit(kFirstSlavePath)};
}

void TFWUpgradeTab::btnOpenFWClick()
{
    // The dialog opens in the last folder chosen, or in the program's folder while none has been
    // chosen.
    const QString folder =
        FFirmwareFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FFirmwareFolder;
    const QString path = FDialogs.OpenFileName(QStringLiteral("Open"), kPackageFilter, folder);
    // A cancelled dialog leaves the field and the folder as they were.
    if (path.isEmpty())
        return;
    edtFWFile->setText(path);
    // Moves the cursor to the end so a long path shows its file name.
    edtFWFile->end(false);
    // Kept in the shared folder, which the merge box reads when it browses.
    FFirmwareFolder = QFileInfo(path).absolutePath();
}

void TFWUpgradeTab::btnUpgradeClick()
{
    // Run returns only when the upgrade has ended; the outcome is kept for LastOutcome.
    FLastOutcome = FUpgrade.Run(edtFWFile->text());
}

void TFWUpgradeTab::OnLinkMessage(int number, int wParam, int lParam, const QString &text)
{
    FUpgrade.OnLinkMessage(number, wParam, lParam, text);
    // Repainted at once so reboot lines show while the upgrade is still waiting.
    if (number == Msg::RebootProgress)
        FLog->Repaint();
}

void TFWUpgradeTab::AddLine(const QString &line)
{
    FLog->AddLine(line);
}

QString TFWUpgradeTab::LastLine() const
{
    return FLog->LastLine();
}

void TFWUpgradeTab::ReplaceLastLine(const QString &line)
{
    FLog->ReplaceLastLine(line);
}

void TFWUpgradeTab::SetGauge(const QString &caption, int position)
{
    gaugeFWProgress->setCaption(caption);
    gaugeFWProgress->setProgress(position);
}

void TFWUpgradeTab::SetCaretVisible(bool visible)
{
    FLog->SetCaretVisible(visible);
}

void TFWUpgradeTab::SetUpgradeEnabled(bool enabled)
{
    btnUpgrade->setEnabled(enabled);
    // Inverted: Run disables the button when it starts, which signals true, and enables it at the
    // end, which signals false.
    emit upgradeRunning(!enabled);
}
