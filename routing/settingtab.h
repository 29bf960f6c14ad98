// The "Setting" tab: the routing view above the presets. Shown while the matrix is on, it reads
// the matrix's routing into the view.
#pragma once

#include <QWidget>

class TCommandSession;
class TDialogs;
class TPortTagSource;
class TPresetsPanel;
class TRoutingView;
class TfrmPreSettingEdit;
class TfrmShowInOutInfo;
struct TSharedFlags;

class TSettingTab : public QWidget {
    Q_OBJECT
public:
    TSettingTab(TCommandSession &host, TSharedFlags &flags, TDialogs &dialogs,
                const TPortTagSource &tags, TfrmPreSettingEdit &editor, TfrmShowInOutInfo &info,
                QWidget *parent = nullptr);

    TRoutingView *RoutingView() const { return FView; }
    TPresetsPanel *Presets() const { return FPresets; }

    // The window runs it each time the tab comes to the front.
    void tsSettingShow();

private:
    TCommandSession &FHost;
    TRoutingView *FView = nullptr;
    TPresetsPanel *FPresets = nullptr;
};
