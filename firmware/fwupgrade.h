// The firmware upgrade procedure: reads a package part by part, hands each part to the link,
// then reboots the matrix and waits for it. Shared by the firmware tab and `matrixctl fw-upgrade`;
// what it shows goes through TUpgradeView.
#pragma once

#include "commandsession.h"
#include "fwpackage.h"

#include <QString>

class TCOMControl;
struct TSharedFlags;

// Where the procedure's lines, gauge and button state go.
class TUpgradeView {
public:
    virtual ~TUpgradeView() = default;
    virtual void AddLine(const QString &line) = 0;
    virtual QString LastLine() const = 0;
    virtual void ReplaceLastLine(const QString &line) = 0;
    virtual void SetGauge(const QString &caption, int position) = 0;
    virtual void SetCaretVisible(bool visible) = 0;
    virtual void SetUpgradeEnabled(bool enabled) = 0;
};

class TFirmwareUpgrade {
public:
    enum class TOutcome {
        NotStarted,   // no path, no file, closing, not connected or busy
        Failed,       // a part failed or the package is bad; no reboot was sent
        PartsRefused, // the matrix refused at least one part; no reboot was sent
        RebootFailed, // every part went through but the matrix did not come back
        Succeeded,
    };

    TFirmwareUpgrade(TCOMControl &link, TSharedFlags &flags, TCommandSession &host,
                     TUpgradeView &view)
        : FLink(link), FFlags(flags), FHost(host), FView(view)
    {
    }

    TOutcome Run(const QString &packagePath);
    // The window's reactions to the link's firmware notifications (refused part, progress,
    // reboot line); whoever receives the link's messages passes them on.
    void OnLinkMessage(int number, int wParam, int lParam, const QString &text);

    bool UpgradeFailed() const { return FUpgradeFailed; }
    bool Running() const { return FRunning; }

private:
    // The package, read and checked whole; empty (and the reason logged) when it is no package.
    QByteArray ReadPackage(const QString &packagePath);
    TOutcome TransferParts(const QByteArray &package, TCommandReply &reply);
    TOutcome Reboot(TCommandReply &reply);

    TCOMControl &FLink;
    TSharedFlags &FFlags;
    TCommandSession &FHost;
    TUpgradeView &FView;
    bool FUpgradeFailed = false;
    int FLastProgress = 0;
    bool FRunning = false;
};
