#include "frmsearch.h"

#include "comcontrol.h"
#include "deviceentry.h"
#include "devicelist.h"
#include "dialogs.h"
#include "lantext.h"
#include "octetedit.h"
#include "pinger.h"
#include "progressgauge.h"
#include "uifont.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {
constexpr QSize kWindowSize{617, 204};
const TIPParts kDefaultTypedIP{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("0"),
                               QStringLiteral("100")};

QString StepCaption(TfrmSearch::TStep step, bool autoSearch)
{
    switch (step) {
    case TfrmSearch::TStep::Searching:
        return autoSearch ? QStringLiteral("Auto searching")
                          : QStringLiteral("Get Matrix informations");
    case TfrmSearch::TStep::Found:
        return QStringLiteral("Matrix found");
    case TfrmSearch::TStep::NotFound:
        return QStringLiteral("Matrix not found after Auto searching");
    case TfrmSearch::TStep::Cancelled:
        return QStringLiteral("Searching cancelled");
    case TfrmSearch::TStep::Complete:
    case TfrmSearch::TStep::Nothing:
        break;
    }
    return QStringLiteral("Searching complete");
}
} // namespace

TfrmSearch::TfrmSearch(TCOMControl &link, TSharedFlags &flags, TDialogs &dialogs, QWidget *parent)
    // No title-bar buttons: the dialog closes only through its step buttons.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FLink(link),
      FFlags(flags), FDialogs(dialogs), FPinger(new TPinger(flags, this))
{
    setObjectName(QStringLiteral("frmSearch"));
    setFont(WindowFont());
    BuildPanels();
    gaugeSearching->setDialogs(&FDialogs);
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring the minimized dialog shows it again (spontaneously); that must not start a second
    // search or jump to another step.
    if (event->spontaneous())
        return;
    FormShow();
    // The automatic search starts once the shown dialog runs its own event loop, so the window
    // is on screen and Stop can be pressed while it searches.
    QTimer::singleShot(0, this, &TfrmSearch::FormActivate);
}

void TfrmSearch::FormShow()
{
    for (QWidget *panel : pnlStep)
        panel->move(8, 0);
    setFixedSize(kWindowSize);
    FAutoSearch = true;
    ShowStep(TStep::Searching);
}

void TfrmSearch::ShowStep(TStep step)
{
    FStep = step;
    for (int i = 0; i < kStepCount; ++i)
        pnlStep[size_t(i)]->setVisible(i == int(step));
    const QString caption = StepCaption(step, FAutoSearch);
    setWindowTitle(caption);
    QWidget *focus = nullptr;
    switch (step) {
    case TStep::Searching:
        gbStep1->setTitle(caption);
        focus = btnStop;
        break;
    case TStep::Found:
        focus = btnYES;
        break;
    case TStep::NotFound:
        for (size_t i = 0; i < edtIPField.size(); ++i)
            edtIPField[i]->setText(kDefaultTypedIP[i]);
        focus = edtIPField[3];
        break;
    case TStep::Cancelled:
        focus = btnStopThenClose;
        break;
    case TStep::Complete:
        focus = btnDone;
        break;
    case TStep::Nothing:
        focus = btnCloseOfEnd;
        break;
    }
    focus->setFocus();
}

// Entries for modules fromModule ... ModuleCount. With a typed address every such module is
// listed under that address, and the address is pinged once for all of them; otherwise the
// modules are pinged all at once, so pinging ends within TPinger::MaxPingTime however many
// answered, and Stop ends it at once.
void TfrmSearch::AddModuleEntries(int fromModule, const QString *typedIP)
{
    QList<TDeviceEntry> entries;
    QStringList targets;
    for (int n = fromModule; n <= FLink.ModuleCount(); ++n) {
        const auto field = [&](TModuleField k) { return FLink.ModuleField(n, int(k)); };
        entries << TDeviceEntry{field(TModuleField::Name),
                                DHCPText(field(TModuleField::DHCP)),
                                typedIP ? *typedIP : field(TModuleField::IP),
                                field(TModuleField::Gateway),
                                field(TModuleField::Mask),
                                field(TModuleField::MAC)};
        if (!typedIP)
            targets << entries.last().ip;
    }
    if (entries.isEmpty() || FFlags.AppClosing)
        return;
    if (typedIP)
        targets << *typedIP;
    const QList<bool> answers = FPinger->PingAll(targets);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i].subnetText = SubnetText(answers.value(typedIP ? 0 : i, false));
        AddEntry(FEntries, entries[i].Text());
    }
}

void TfrmSearch::ReportSendFailure()
{
    if (!FLink.UdpError().isEmpty())
        FDialogs.Error(FLink.UdpError());
}

// Stop pressed while the found modules were pinged cancels the search like Stop during it.
void TfrmSearch::ShowFound(QComboBox *list, TStep step)
{
    if (FCancelled)
        ShowStep(TStep::Cancelled);
    else
        ShowEntries(list, step);
}

void TfrmSearch::ShowEntries(QComboBox *list, TStep step)
{
    QStringList sorted = FEntries;
    SortEntries(sorted);
    list->clear();
    list->addItems(sorted);
    if (list->count() > 0)
        list->setCurrentIndex(0);
    ShowStep(step);
}

void TfrmSearch::FormActivate()
{
    if (!FAutoSearch)
        return;
    FAutoSearch = false;
    FCancelled = false;
    cbMXDevice->clear();
    FEntries.clear();
    const bool found = FLink.SearchDevices();
    if (CloseIfClosing())
        return;
    if (found) {
        AddModuleEntries(1, nullptr);
        if (CloseIfClosing())
            return;
        ShowFound(cbMXDevice, TStep::Found);
        return;
    }
    if (!FCancelled)
        ReportSendFailure();
    ShowStep(FCancelled ? TStep::Cancelled : TStep::NotFound);
}

// The program is closing: a modal dialog left open would keep it from ending.
bool TfrmSearch::CloseIfClosing()
{
    if (!FFlags.AppClosing)
        return false;
    done(kResultCancel);
    return true;
}

void TfrmSearch::btnGOClick()
{
    FCancelled = false;
    TIPParts typed;
    for (size_t i = 0; i < typed.size(); ++i) {
        ClampOctetEdit(edtIPField[i]);
        typed[i] = edtIPField[i]->text();
    }
    const QString ip = JoinIP(typed);
    FLink.setDeviceIP(ip);
    FLink.setUDPMode(TUDPMode::umNORMAL);
    ShowStep(TStep::Searching);

    // Modules found by the automatic search are listed already under their own addresses; only
    // those this search adds are listed under the typed one.
    const int known = FLink.ModuleCount();
    const bool found = FLink.SearchDevices();
    if (CloseIfClosing())
        return;
    if (found) {
        AddModuleEntries(known + 1, &ip);
        if (CloseIfClosing())
            return;
        ShowFound(cbMXDevice1, TStep::Complete);
        return;
    }
    if (!FCancelled)
        ReportSendFailure();
    if (FCancelled)
        ShowStep(TStep::Cancelled);
    else if (!FEntries.isEmpty())
        ShowEntries(cbMXDevice1, TStep::Complete);
    else
        ShowStep(TStep::Nothing);
}

void TfrmSearch::btnStopClick()
{
    FLink.CancelSearch();
    FPinger->Cancel();
    FCancelled = true;
}

void TfrmSearch::btnYESClick()
{
    done(kResultOK);
}
void TfrmSearch::btnNoClick()
{
    ShowStep(TStep::NotFound);
}
void TfrmSearch::btnCloseClick()
{
    done(kResultCancel);
}
void TfrmSearch::btnStopThenCloseClick()
{
    done(kResultCancel);
}
void TfrmSearch::btnDoneClick()
{
    done(kResultOK);
}
void TfrmSearch::btnCloseOfEndClick()
{
    done(kResultNo);
}

void TfrmSearch::SearchProgress(const QString &text)
{
    if (pnlStep[0]->isVisibleTo(this))
        gaugeSearching->setCaption(text);
}
