#include "form1.h"

#include "advancedtab.h"
#include "apptexts.h"
#include "clocktext.h"
#include "comcontrol.h"
#include "connection.h"
#include "devicestatus.h"
#include "dialogs.h"
#include "edidtab.h"
#include "folderwritable.h"
#include "fwupgradetab.h"
#include "generaltab.h"
#include "linktexts.h"
#include "notifications.h"
#include "presetspanel.h"
#include "settingtab.h"
#include "statusbar.h"

#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

namespace {
void MoveCaretToEnd(QLineEdit *edit)
{
    edit->setCursorPosition(int(edit->text().size()));
}
} // namespace

TForm1::TForm1(TDialogs &dialogs, const QString &appPath, QWidget *parent)
    : QWidget(parent), FDialogs(dialogs), FAppPath(WithSeparator(QDir::cleanPath(appPath))),
      FCom(std::make_unique<TCOMControl>(FFlags)),
      FSession(std::make_unique<TCommandSession>(*FCom, FFlags))
{
    setObjectName(QStringLiteral("Form1"));
    QFont font(AppMeasure::FontFamily);
    font.setPixelSize(AppMeasure::FontPixels);
    setFont(font);
    setFixedSize(AppMeasure::ClientWidth, AppMeasure::ClientHeight);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    pcContainer = new QTabWidget(this);
    pcContainer->setObjectName(QStringLiteral("pcContainer"));
    pcContainer->setTabPosition(QTabWidget::South);
    pcContainer->setGeometry(0, 0, AppMeasure::ClientWidth,
                             AppMeasure::ClientHeight - AppMeasure::StatusBarHeight);
    sb = new TStatusBar(FFlags, this);
    sb->setGeometry(0, AppMeasure::ClientHeight - AppMeasure::StatusBarHeight,
                    AppMeasure::ClientWidth, AppMeasure::StatusBarHeight);

    // The window shows none of the link's frame and byte traces, so they are not built at all.
    FCom->setTracing(false);
    connect(FCom.get(), &TCOMControl::message, this, &TForm1::ControllerMessage);
    connect(FSession.get(), &TCommandSession::statusText, this, &TForm1::SetStatusText);
    connect(FSession.get(), &TCommandSession::refusedPoweredOff, this,
            [this](const QString &text) { FDialogs.Information(text); });
    CreateTabs();
    pcContainer->setCurrentIndex(int(TTab::General));
    connect(pcContainer, &QTabWidget::currentChanged, this, &TForm1::pcContainerChanged);

    tmr.setInterval(AppMeasure::ClockTick);
    connect(&tmr, &QTimer::timeout, this, &TForm1::tmrTimer);
    FormCreate();
}

TForm1::~TForm1()
{
    tmr.stop();
    // The link may still report while it closes; the window is past listening by then.
    disconnect(FCom.get(), nullptr, this, nullptr);
    disconnect(FSession.get(), nullptr, nullptr, nullptr);
    // The tabs hold references to the link, so they go first.
    delete pcContainer;
    pcContainer = nullptr;
}

QString TForm1::SettingsPath() const
{
    return FAppPath + AppText::SettingsFileName;
}

void TForm1::FormCreate()
{
    if (!IsFolderWritable(FAppPath)) {
        FShowAllowed = false;
        FDialogs.Information(AppText::NotWritable);
    }
    FFlags.AppClosing = false;
    FFlags.BlinkPhase = false;
    FFlags.CommandIdle = true;
    FFlags.RouteFailed = true;
    setWindowTitle(AppText::Caption + AppText::Version);
    // The last built-in mode ("Auto EDID") is not offered. (The "Merge FW" box needs nothing here:
    // its tab builds it hidden and disabled, and nothing shows it again.)
    FEdid->DropLastMode();
    FCurrentDeviceMAC = AppText::NoMAC;
    FMacIdBytes.fill(QString());
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // The output displays are built showing one digit, and the routing menu's "All Outputs" item
    // carries its number from the start; the rest of the first showing runs here in its order.
    FSetting->Presets()->LayOutColumns();
    FConnection->RefreshComPortList();
    LoadSettings();
    SetStatusText(spConnection, ConnectionStateText(FCom->Connected()));
    tmr.start();
    FEdid->ResetEDIDContent();
    FDeviceStatus->ResetDeviceInfo();
    for (QLineEdit *edit : FEdid->PathEdits() + FFWUpgrade->PathEdits())
        MoveCaretToEnd(edit);
    SaveSettings();
}

void TForm1::tmrTimer()
{
    FConnection->RefreshComPortList();
    SetStatusText(spClock, ClockText(QDateTime::currentDateTime()));
}

bool TForm1::TabChangeAllowed() const
{
    if (!PowerOn())
        return true;
    return FSession->OperatorIdle();
}

void TForm1::pcContainerChanged(int index)
{
    if (FRestoringTab)
        return;
    const bool allowed = TabChangeAllowed();
    if (!allowed && !LogVisitAllowed(index)) {
        // Put the tab that was in front back before anything is painted.
        FRestoringTab = true;
        pcContainer->setCurrentIndex(FCurrentTab);
        FRestoringTab = false;
        return;
    }
    if (index == int(TTab::Log))
        FTabBeforeLog = FCurrentTab;
    FCurrentTab = index;
    // A tab shown again during a visit to the log is shown as it was left: its show handler
    // would send commands into the operation that runs.
    if (allowed && index >= 0 && index < kTabCount)
        TabShown(TTab(index));
}

bool TForm1::LogVisitAllowed(int index) const
{
    return index == int(TTab::Log) || (FCurrentTab == int(TTab::Log) && index == FTabBeforeLog);
}

bool TForm1::FormCloseQuery()
{
    if (FSession->OperatorIdle()) {
        FFlags.AppClosing = true;
        return true;
    }
    if (FCom->Connecting()) {
        FDialogs.Information(AppText::ConnectionInProcess);
        return false;
    }
    if (FDialogs.Confirm(AppText::CloseWhileBusy)) {
        FFlags.AppClosing = true;
        return true;
    }
    return false;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    SaveSettings();
    tmr.stop();
    // An operation that was still running when closing was allowed holds the link on the call
    // stack until its wait has seen AppClosing; the link object itself therefore goes with the
    // window, and only an idle link is closed here at once.
    if (FSession->OperatorIdle())
        FCom->Disconnect();
}

void TForm1::setBlinkStep(std::chrono::milliseconds step)
{
    sb->setBlinkStep(step);
}

void TForm1::SetStatusText(int panel, const QString &text, bool blink)
{
    sb->SetStatusText(panel, text, blink);
}
