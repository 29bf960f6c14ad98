// The "Crosspoint" tab: every output against every input in one grid, the current route of each
// output marked. A click (or Space/Enter on the focus cell) routes at once through the command
// session, as the routing view does; in take mode clicks are staged instead and "Take" sends them
// in order as one salvo. While the matrix is known to be off or the link is known to be lost the
// grid is greyed with the reason instead of showing routes that may no longer hold. The tab also
// carries the following options and the job file buttons, which the window wires.
#pragma once

#include "commands.h"

#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontMetrics;
class QLabel;
class QPushButton;
class QTableWidget;
class TCommandSession;
class TDialogs;
class TPortTagSource;
class TPresetsPanel;
class TSalvo;
struct TRoute;
struct TSharedFlags;

class TCrosspointTab : public QWidget {
    Q_OBJECT
public:
    // What a cell shows besides the plain grid.
    enum class TMark { None, Routed, Pending, Failed };
    static QString MarkText(TMark mark);
    // Whether the grid shows routes, or why not.
    enum class TGridState { Live, PoweredOff, LinkLost };
    // A header: the port on the first line, its tag under it elided to `width` with "…".
    static QString HeaderText(const QString &port, const QString &tag, const QFontMetrics &metrics,
                              int width);
    // The header's whole text, for its tooltip and its accessible name.
    static QString HeaderFullText(const QString &port, const QString &tag);

    TCrosspointTab(TCommandSession &session, TSharedFlags &flags, TDialogs &dialogs,
                   const TPortTagSource &tags, TPresetsPanel &presets, QWidget *parent = nullptr);

    QTableWidget *Grid() const { return sgCrosspoint; }
    TMark Mark(int output, int input) const;
    // The input each output is shown routed from; 0 when not known.
    int ShownInput(int output) const { return FShown[size_t(output - 1)]; }
    // Staged crosspoints in the order they will be sent: (output, input).
    const std::vector<std::pair<int, int>> &Pending() const { return FPending; }
    TGridState GridState() const;
    // The reason shown over a greyed grid; empty while it shows routes.
    QString GridStateText() const;

    // Run each time the tab comes to the front: the headers follow the current tags, the preset
    // list its names. The window reads the routes after it (readRoutesWanted).
    void tsCrosspointShow();
    // Space or Enter on the focus cell: as a click on it.
    void sgCrosspointKey();
    void sgCrosspointClick(int output, int input);
    void btnTakeClick();
    void btnClearClick();
    void btnStorePresetClick();

    QCheckBox *cbTakeMode = nullptr;
    QPushButton *btnTake = nullptr;
    QPushButton *btnClear = nullptr;
    QComboBox *cbPresetTarget = nullptr;
    QPushButton *btnStorePreset = nullptr;
    QCheckBox *cbFollowMatrix = nullptr;
    QCheckBox *cbReconnect = nullptr;
    QPushButton *btnJobExport = nullptr;
    QPushButton *btnJobImport = nullptr;

signals:
    // The tab came to the front with the matrix on: the routes should be read.
    void readRoutesWanted();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RouteShown(int output, int input);
    void LinkChanged(bool up);
    void SetHeaders();
    // Asks before "Store as preset" replaces what the operator keeps in a preset.
    bool MayReplacePreset(int row, const QStringList &entries);
    void Stage(int output, int input);
    void Refresh();
    // One staged route of a running Take has ended.
    void TakeStepDone(const TRoute &route, bool made);

    TCommandSession &FSession;
    TSharedFlags &FFlags;
    TDialogs &FDialogs;
    const TPortTagSource &FTags;
    TPresetsPanel &FPresets;
    QTableWidget *sgCrosspoint = nullptr;
    QLabel *lblPending = nullptr;
    QLabel *lblGridState = nullptr;
    QLabel *lblOutputs = nullptr;
    bool FLinkLost = false;
    std::array<int, kPortCount> FShown{};
    std::vector<std::pair<int, int>> FPending;
    std::pair<int, int> FFailed{0, 0};
    // Runs a Take; Clear asks it to stop after the route in flight.
    TSalvo *FSalvo = nullptr;
};
