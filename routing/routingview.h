// The routing view: one box per output with a seven-segment digit for the routed input, eight
// exclusive input buttons and previous / next buttons, the popup menu that routes one input to
// several outputs, the note line naming the ports under the pointer, and the tag popup.
#pragma once

#include "commands.h"

#include <QFrame>
#include <QPointer>
#include <array>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class TCommandSession;
class TLCD99;
class TPortTagSource;
class TRoutingButton;
class TSalvo;
class TfrmShowInOutInfo;
struct TSharedFlags;

class TRoutingView : public QFrame {
    Q_OBJECT
public:
    // Numbers of the popup menu items; 1 ... 7 route that many outputs.
    static constexpr int kAllOutputsItem = 8;
    static constexpr int kPortToPortItem = 100;
    static const QString kIdleNote;

    TRoutingView(TCommandSession &host, TSharedFlags &flags, const TPortTagSource &tags,
                 TfrmShowInOutInfo &info, QWidget *parent = nullptr);

    // Whether the operator wants the tag popup (the "Display tag" option); off until set.
    void SetDisplayTag(bool on) { FDisplayTag = on; }

    TLCD99 *FindOutputLed(int k) const;
    // The input button of group k and number m, or none.
    TRoutingButton *FindInputButton(int k, int m) const;
    // The previous (2k - 1) or next (2k) button, or none.
    TRoutingButton *FindStepButton(int number) const;
    QGroupBox *OutputBox(int k) const { return FBoxes[size_t(k - 1)]; }
    QLabel *Note() const { return FNote; }
    QMenu *PopupMenu() const { return FMenu; }
    TRoutingButton *HoveredInputButton() const { return FHovered; }
    // The input shown on output k's display; 0 when it shows no input number.
    int ShownInput(int k) const;

    void sbSetInputClick(TRoutingButton *button);
    void sbPreviousClick(TRoutingButton *button);
    void mnuAllOutputsClick(int itemNumber);
    void pmPopup();
    void sbSetInputMouseMove(TRoutingButton *button, const QPoint &globalPos);
    void gbOutput1MouseMove();
    void ReadRouting();
    bool BuildPortInfo();

    // Pointer moves over this widget mean "pointer elsewhere" (the window, the tab container...).
    void TrackPointerElsewhere(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildOutputBox(int k);
    void ShowInput(int k, int m);
    // What the matrix said or was told last, as the session reports it to every view.
    void ShowRoute(int k, int m);
    void ShowPopupMenu(TRoutingButton *button, const QPoint &localPos);
    // Every route the session sends shows at once and goes back when it is not made, whoever
    // asked for it.
    void ShowRequested(int k, int m);
    void EndRequested(int k, int m, bool made);

    // What an output showed before a route was requested, for putting it back.
    struct TShown {
        QString digit;
        QPointer<QAbstractButton> down;
    };

    TCommandSession &FHost;
    TSharedFlags &FFlags;
    const TPortTagSource &FTags;
    TfrmShowInOutInfo &FInfo;
    bool FDisplayTag = false;

    std::array<QGroupBox *, kPortCount> FBoxes{};
    std::array<TLCD99 *, kPortCount> FLeds{};
    std::array<QButtonGroup *, kPortCount> FGroups{};
    std::array<std::array<TRoutingButton *, kPortCount>, kPortCount> FInputButtons{};
    std::array<TRoutingButton *, 2 * kPortCount> FStepButtons{};
    QLabel *FNote = nullptr;
    QMenu *FMenu = nullptr;
    TRoutingButton *FHovered = nullptr;
    // Per output, innermost last: a route requested inside another's wait ends first.
    std::array<std::vector<TShown>, kPortCount> FBefore;
    TSalvo *FSalvo = nullptr;
};
