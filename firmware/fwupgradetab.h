// The "FW upgrade" tab: package path and browse, the Upgrade button and its gauge, the message
// log, and the hidden merge box. The window passes the link's firmware notifications in through
// OnLinkMessage.
#pragma once

#include "fwupgrade.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class TCOMControl;
class TDialogs;
class TMergeFWBox;
class TMessageLog;
class TProgressGauge;
struct TSharedFlags;

class TFWUpgradeTab : public QWidget, public TUpgradeView {
    Q_OBJECT
public:
    TFWUpgradeTab(TCOMControl &link, TSharedFlags &flags, TCommandSession &host, TDialogs &dialogs,
                  QWidget *parent = nullptr);

    void btnOpenFWClick();
    void btnUpgradeClick();
    // 2034 (part refused), 2035 (progress) and 2038 (reboot line); other numbers are ignored.
    void OnLinkMessage(int number, int wParam, int lParam, const QString &text = QString());

    // The folder for firmware files during the run: set by browsing for a package and by the
    // merge; never stored.
    QString FirmwareFolder() const { return FFirmwareFolder; }
    TMessageLog &Log() { return *FLog; }
    TMergeFWBox &MergeBox() { return *gbMergeFW; }
    TProgressGauge &Gauge() { return *gaugeFWProgress; }
    // The package path and the merge box's main and first slave paths: the fields whose long
    // paths the window's first showing scrolls to their end.
    QList<QLineEdit *> PathEdits() const;
    TFirmwareUpgrade::TOutcome LastOutcome() const { return FLastOutcome; }

    // TUpgradeView
    void AddLine(const QString &line) override;
    QString LastLine() const override;
    void ReplaceLastLine(const QString &line) override;
    void SetGauge(const QString &caption, int position) override;
    void SetCaretVisible(bool visible) override;
    void SetUpgradeEnabled(bool enabled) override;

signals:
    // An upgrade started (true) or ended (false).
    void upgradeRunning(bool running);

private:
    TDialogs &FDialogs;
    QString FFirmwareFolder;
    QLineEdit *edtFWFile;
    QPushButton *btnOpenFW;
    QPushButton *btnUpgrade;
    TProgressGauge *gaugeFWProgress;
    TMessageLog *FLog;
    TMergeFWBox *gbMergeFW;
    TFirmwareUpgrade FUpgrade;
    TFirmwareUpgrade::TOutcome FLastOutcome = TFirmwareUpgrade::TOutcome::NotStarted;
};
