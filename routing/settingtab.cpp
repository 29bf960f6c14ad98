/*
 * Places the routing view above the presets panel, and the panel registers its own widgets with
 * the view for pointer tracking. Each time the tab is shown while the matrix is powered on, it
 * selects a preset if none is selected and reads the routing into the view.
 */
#include "settingtab.h"

#include "commandsession.h"
#include "presetspanel.h"
#include "routingview.h"

namespace {
constexpr QPoint kViewPlace{8, 4};
constexpr QRect kPresetsPlace{8, 264, 985, 256};
} // namespace

TSettingTab::TSettingTab(TCommandSession &host, TSharedFlags &flags, TDialogs &dialogs,
                         const TPortTagSource &tags, TfrmPreSettingEdit &editor,
                         TfrmShowInOutInfo &info, QWidget *parent)
    : QWidget(parent), FHost(host)
{
    setObjectName(QStringLiteral("tsSetting"));
    FView = new TRoutingView(host, flags, tags, info, this);
    FView->move(kViewPlace);
    // The view must exist first, because the panel's constructor registers its widgets with it.
    FPresets = new TPresetsPanel(*FView, editor, tags, host, flags, dialogs, this);
    FPresets->setGeometry(kPresetsPlace);
    FView->TrackPointerElsewhere(this);
}

void TSettingTab::tsSettingShow()
{
    // While powered off, the tab shows whatever it showed before.
    if (!FHost.PowerOn())
        return;
    FPresets->SelectFirstIfNone();
    // Repainting before the read draws the tab at once; repainting after shows the routing that
    // was read.
    repaint();
    FView->ReadRouting();
    repaint();
}
