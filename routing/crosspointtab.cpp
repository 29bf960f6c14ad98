/*
 * Builds the crosspoint grid, with outputs as rows and inputs as columns, and keeps three pieces
 * of state that decide each cell's mark. FShown holds the input each output is last known to
 * carry, FPending the staged (output, input) list, and FFailed the one crosspoint whose route last
 * failed. Session signals and the salvo's routeDone update that state, and each change ends in
 * Refresh, which repaints every cell and the overlay from it. A direct click writes FShown before
 * the session's Route call and restores it on failure; in take mode clicks only edit FPending
 * until Take hands the list to the salvo. SetHeaders sizes and elides the headers from the current
 * font, both when the tab is shown and on each font change.
 */
#include "crosspointtab.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "dialogs.h"
#include "placed.h"
#include "porttagsource.h"
#include "presetspanel.h"
#include "salvo.h"
#include "sharedflags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

namespace {
constexpr int kAxisLabelHeight = 20;
// The top leaves room for the "Inputs" label over the grid: an 8-pixel margin, the 20-pixel label
// and a 2-pixel gap put the grid at y 30.
constexpr QRect kGridPlace{8, 8 + kAxisLabelHeight + 2, 617, 483};
constexpr int kHeaderWidth = 105;
constexpr int kCellWidth = 63;
constexpr int kCellHeight = 54;
// Room for the port and its tag, one line each, in the column headers.
constexpr int kHeaderLines = 2;
constexpr int kHeaderFrame = 2; // the section's own border lines
// The grid spans x 8 to 625 (8 + 617), so the group column starting at 640 leaves a 15-pixel gap.
constexpr int kColumnLeft = 640;
constexpr int kColumnWidth = 353;
// The groups stack with 7-pixel gaps: Take ends at 121 and the preset group starts at 128; that
// group ends at 209 and Follow starts at 216; Follow ends at 297 and the job group starts at 304.
constexpr QRect kTakeGroupPlace{kColumnLeft, 8, kColumnWidth, 113};
constexpr QRect kPresetGroupPlace{kColumnLeft, 128, kColumnWidth, 81};
constexpr QRect kFollowGroupPlace{kColumnLeft, 216, kColumnWidth, 81};
constexpr QRect kJobGroupPlace{kColumnLeft, 304, kColumnWidth, 65};

// Cell backgrounds by mark; kGreyedColour covers every cell while the grid is not live (Refresh).
const QColor kRoutedColour{0x4C, 0xAF, 0x50};
const QColor kPendingColour{0xFF, 0xD5, 0x4F};
const QColor kFailedColour{0xE5, 0x39, 0x35};
const QColor kGreyedColour{0xE0, 0xE0, 0xE0};

bool IsPort(int n)
{
    return n >= 1 && n <= kPortCount;
}

// None, and any value outside the enum, fall to white.
QColor MarkColour(TCrosspointTab::TMark mark)
{
    switch (mark) {
    case TCrosspointTab::TMark::Routed:
        return kRoutedColour;
    case TCrosspointTab::TMark::Pending:
        return kPendingColour;
    case TCrosspointTab::TMark::Failed:
        return kFailedColour;
    case TCrosspointTab::TMark::None:
        break;
    }
    return Qt::white;
}

QGroupBox *Group(QWidget *parent, const QString &title, const QString &name, const QRect &place)
{
    return Placed(new QGroupBox(title, parent), name, place);
}

QString InputName(int k)
{
    return QStringLiteral("Input %1").arg(k);
}

QString OutputName(int k)
{
    return QStringLiteral("Output %1").arg(k);
}

// The width a header's text may take: the column's (or the row headers') width less the style's
// margins on both sides.
int TextWidth(const QHeaderView *header, int section)
{
    // Rows use the header's own width, since every vertical section shares the fixed 105 pixels.
    // For example, with a margin of 3, a 63-pixel column leaves 57 pixels of text.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int room =
        header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width();
    return room - 2 * margin;
}

void SetHeaderItem(QTableWidgetItem *item, const QString &port, const QString &tag,
                   const QHeaderView *header, int section)
{
    // The cell may show elided text, but the tooltip and the accessible text keep the whole port
    // and tag.
    item->setText(
        TCrosspointTab::HeaderText(port, tag, header->fontMetrics(), TextWidth(header, section)));
    const QString full = TCrosspointTab::HeaderFullText(port, tag);
    item->setToolTip(full);
    item->setData(Qt::AccessibleTextRole, full);
}
} // namespace

QString TCrosspointTab::HeaderText(const QString &port, const QString &tag,
                                   const QFontMetrics &metrics, int width)
{
    // Each line is elided on its own to the same width; without a tag the header is a single line.
    const QString first = metrics.elidedText(port, Qt::ElideRight, width);
    if (tag.isEmpty())
        return first;
    return first + QLatin1Char('\n') + metrics.elidedText(tag, Qt::ElideRight, width);
}

QString TCrosspointTab::HeaderFullText(const QString &port, const QString &tag)
{
    // For example, port "Input 3" with tag "Desk" gives "Input 3: Desk"; with no tag, "Input 3"
    // alone.
    return tag.isEmpty() ? port : port + QStringLiteral(": ") + tag;
}

// Refresh puts this text both in the cell and after the cell's accessible name; None gives an
// empty string.
QString TCrosspointTab::MarkText(TMark mark)
{
    switch (mark) {
    case TMark::Routed:
        return QStringLiteral("\u25CF");
    case TMark::Pending:
        return QStringLiteral("?");
    case TMark::Failed:
        return QStringLiteral("\u2716");
    case TMark::None:
        break;
    }
    return QString();
}

TCrosspointTab::TCrosspointTab(TCommandSession &session, TSharedFlags &flags, TDialogs &dialogs,
                               const TPortTagSource &tags, TPresetsPanel &presets, QWidget *parent)
    : QWidget(parent), FSession(session), FFlags(flags), FDialogs(dialogs), FTags(tags),
      FPresets(presets)
{
    setObjectName(QStringLiteral("tsCrosspoint"));
    // The grid is kPortCount by kPortCount: row index = output - 1 and column index = input - 1,
    // which is why the click handler adds 1 to both.
    sgCrosspoint = Placed(new QTableWidget(kPortCount, kPortCount, this),
                          QStringLiteral("sgCrosspoint"), kGridPlace);
    // Cells only show marks: no editing and no selection, so the current cell is the only cursor.
    sgCrosspoint->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCrosspoint->setSelectionMode(QAbstractItemView::NoSelection);
    // Arrows move the focus cell, Space and Enter route it; Tab leaves for Take and Clear.
    sgCrosspoint->setFocusPolicy(Qt::StrongFocus);
    // With tab navigation off, Tab moves the focus out of the grid instead of cell to cell.
    sgCrosspoint->setTabKeyNavigation(false);
    sgCrosspoint->setCornerButtonEnabled(false);
    // The filter sees Space and Enter before the table does (eventFilter).
    sgCrosspoint->installEventFilter(this);
    sgCrosspoint->verticalHeader()->setFixedWidth(kHeaderWidth);
    sgCrosspoint->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgCrosspoint->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every header and cell gets an item here, because SetHeaders and Refresh fetch items by index
    // and write into them without a null check.
    for (int i = 0; i < kPortCount; ++i) {
        sgCrosspoint->setColumnWidth(i, kCellWidth);
        sgCrosspoint->setRowHeight(i, kCellHeight);
        sgCrosspoint->setHorizontalHeaderItem(i, new QTableWidgetItem);
        sgCrosspoint->setVerticalHeaderItem(i, new QTableWidgetItem);
        for (int j = 0; j < kPortCount; ++j) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            sgCrosspoint->setItem(i, j, item);
        }
    }
    // Starting on the first cell gives sgCrosspointKey a valid index before any arrow key is
    // pressed.
    sgCrosspoint->setCurrentCell(0, 0);
    connect(sgCrosspoint, &QTableWidget::cellClicked, this,
            [this](int row, int column) { sgCrosspointClick(row + 1, column + 1); });

    // Which side is which: "Inputs" over the columns, "Outputs" over the row headers.
    const int columnsLeft = kGridPlace.left() + sgCrosspoint->frameWidth() + kHeaderWidth;
    // The label spans exactly the cell columns: the grid's left edge plus its frame plus the
    // row-header width, and kPortCount cells wide.
    auto *inputs = Placed(new QLabel(tr("Inputs"), this), QStringLiteral("lblInputs"),
                          {columnsLeft, 8, kPortCount * kCellWidth, kAxisLabelHeight});
    inputs->setAlignment(Qt::AlignCenter);
    // The label is a child of the grid and is placed over the header corner in SetHeaders; its
    // filled background hides the corner beneath it.
    lblOutputs = new QLabel(tr("Outputs"), sgCrosspoint);
    lblOutputs->setObjectName(QStringLiteral("lblOutputs"));
    lblOutputs->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblOutputs->setIndent(style()->pixelMetric(QStyle::PM_HeaderMargin));
    lblOutputs->setAutoFillBackground(true);
    // The overlay covers all cells of the viewport and is shown only while the grid is not live.
    lblGridState =
        Placed(new QLabel(sgCrosspoint->viewport()), QStringLiteral("lblGridState"),
               QRect(QPoint(0, 0), QSize(kPortCount * kCellWidth, kPortCount * kCellHeight)));
    lblGridState->setAlignment(Qt::AlignCenter);
    lblGridState->setWordWrap(true);
    // Mouse clicks pass through the overlay to the cells under it.
    lblGridState->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblGridState->hide();

    QGroupBox *take = Group(this, tr("Take"), QStringLiteral("gbTake"), kTakeGroupPlace);
    cbTakeMode = Placed(new QCheckBox(tr("Take mode: stage clicks, send them with Take"), take),
                        QStringLiteral("cbTakeMode"), {8, 20, 337, 24});
    btnTake =
        Placed(new QPushButton(tr("&Take"), take), QStringLiteral("btnTake"), {8, 48, 89, 25});
    btnClear =
        Placed(new QPushButton(tr("C&lear"), take), QStringLiteral("btnClear"), {104, 48, 89, 25});
    lblPending = Placed(new QLabel(take), QStringLiteral("lblPending"), {8, 80, 337, 24});
    connect(btnTake, &QPushButton::clicked, this, &TCrosspointTab::btnTakeClick);
    connect(btnClear, &QPushButton::clicked, this, &TCrosspointTab::btnClearClick);

    QGroupBox *preset =
        Group(this, tr("Store as preset"), QStringLiteral("gbStorePreset"), kPresetGroupPlace);
    cbPresetTarget =
        Placed(new QComboBox(preset), QStringLiteral("cbPresetTarget"), {8, 28, 177, 25});
    btnStorePreset = Placed(new QPushButton(tr("Store as preset"), preset),
                            QStringLiteral("btnStorePreset"), {192, 28, 153, 25});
    connect(btnStorePreset, &QPushButton::clicked, this, &TCrosspointTab::btnStorePresetClick);

    QGroupBox *follow =
        Group(this, tr("Following the matrix"), QStringLiteral("gbFollow"), kFollowGroupPlace);
    cbFollowMatrix = Placed(new QCheckBox(tr("Read routes and power every few seconds"), follow),
                            QStringLiteral("cbFollowMatrix"), {8, 20, 337, 24});
    cbReconnect = Placed(new QCheckBox(tr("Reconnect when the TCP connection drops"), follow),
                         QStringLiteral("cbReconnect"), {8, 48, 337, 24});

    QGroupBox *job = Group(this, tr("Job file"), QStringLiteral("gbJob"), kJobGroupPlace);
    btnJobExport = Placed(new QPushButton(tr("E&xport..."), job), QStringLiteral("btnJobExport"),
                          {8, 28, 105, 25});
    btnJobImport = Placed(new QPushButton(tr("&Import..."), job), QStringLiteral("btnJobImport"),
                          {120, 28, 105, 25});

    // routeChanged updates FShown through RouteShown; power and link changes only repaint or reset
    // the grid.
    connect(&FSession, &TCommandSession::routeChanged, this, &TCrosspointTab::RouteShown);
    FSalvo = new TSalvo(FSession, this);
    // The salvo's first argument is ignored; any outcome other than Ok counts as a failed step.
    connect(FSalvo, &TSalvo::routeDone, this,
            [this](int, const TRoute &route, TCommandSession::TOutcome outcome) {
                TakeStepDone(route, outcome == TCommandSession::TOutcome::Ok);
            });
    connect(&FSession, &TCommandSession::powerChanged, this, &TCrosspointTab::Refresh);
    connect(&FSession, &TCommandSession::linkChanged, this, &TCrosspointTab::LinkChanged);
    // The first show runs here, so the headers, the preset list and the marks are filled before
    // the tab is first seen.
    tsCrosspointShow();
}

void TCrosspointTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Header height and elision depend on the font, so they are measured again after a font
    // change.
    if (event->type() == QEvent::FontChange)
        SetHeaders();
}

bool TCrosspointTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only Space, Return and Enter are taken; arrows and Tab go on to the table.
    if (watched == sgCrosspoint && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            sgCrosspointKey();
            // Returning true keeps the table from also acting on the key.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCrosspointTab::sgCrosspointKey()
{
    const QModelIndex cell = sgCrosspoint->currentIndex();
    if (cell.isValid())
        sgCrosspointClick(cell.row() + 1, cell.column() + 1);
}

TCrosspointTab::TGridState TCrosspointTab::GridState() const
{
    // A lost link counts only while the session is still not connected; once it is connected
    // again, the power state decides.
    if (FLinkLost && !FSession.Connected())
        return TGridState::LinkLost;
    if (FSession.State().power == TPower::Off)
        return TGridState::PoweredOff;
    return TGridState::Live;
}

QString TCrosspointTab::GridStateText() const
{
    switch (GridState()) {
    case TGridState::PoweredOff:
        return tr("The matrix is off: the routes are not shown until it is on again.");
    case TGridState::LinkLost:
        return tr("No link to the matrix (%1): the routes are not shown until it is back.")
            .arg(FSession.Link().LinkDownReason());
    case TGridState::Live:
        break;
    }
    return QString();
}

void TCrosspointTab::LinkChanged(bool up)
{
    // What the grid showed holds no more once the link is gone; a new link reads afresh.
    FLinkLost = !up;
    // Zeroing FShown shows no route on any output and makes Store as preset refuse until the
    // routes are read again.
    if (!up)
        FShown.fill(0);
    Refresh();
}

TCrosspointTab::TMark TCrosspointTab::Mark(int output, int input) const
{
    // Failed wins over Pending, and Pending over Routed: output 2 staged to input 5 while it is
    // shown routed from input 5 is marked Pending.
    if (FFailed == std::pair{output, input})
        return TMark::Failed;
    if (std::find(FPending.begin(), FPending.end(), std::pair{output, input}) != FPending.end())
        return TMark::Pending;
    return ShownInput(output) == input ? TMark::Routed : TMark::None;
}

void TCrosspointTab::Refresh()
{
    const bool live = GridState() == TGridState::Live;
    for (int k = 1; k <= kPortCount; ++k)
        for (int m = 1; m <= kPortCount; ++m) {
            // When the grid is not live, every cell is blank and grey, while FShown, FPending and
            // FFailed are kept for the next live repaint.
            const TMark mark = live ? Mark(k, m) : TMark::None;
            QTableWidgetItem *item = sgCrosspoint->item(k - 1, m - 1);
            item->setText(MarkText(mark));
            item->setBackground(live ? MarkColour(mark) : kGreyedColour);
            // The accessible name reads, for example, "Output 2 from Input 5", followed by ": "
            // and the mark text when there is a mark.
            item->setData(
                Qt::AccessibleTextRole,
                tr("%1 from %2").arg(OutputName(k), InputName(m)) +
                    (mark == TMark::None ? QString() : QStringLiteral(": ") + MarkText(mark)));
        }
    lblGridState->setText(GridStateText());
    lblGridState->setVisible(!live);
    // The %n form lets the translation pick the plural for the count of staged crosspoints.
    lblPending->setText(FPending.empty()
                            ? QString()
                            : tr("%n crosspoint(s) pending", nullptr, int(FPending.size())));
}

void TCrosspointTab::SetHeaders()
{
    // Measured here, not when built: the tab takes the window's font once it is placed in it.
    // The headers are given it outright, since the platform's own header font would win over the
    // one they inherit.
    QHeaderView *columns = sgCrosspoint->horizontalHeader();
    QHeaderView *rows = sgCrosspoint->verticalHeader();
    columns->setFont(font());
    rows->setFont(font());
    // Two text lines plus both margins and the frame: with a line spacing of 16 and a margin of 3,
    // the height is 2*16 + 6 + 2 = 40.
    columns->setFixedHeight(kHeaderLines * columns->fontMetrics().lineSpacing() +
                            2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + kHeaderFrame);
    // The label fills the corner: the row-header width by the column-header height, inset by the
    // grid's frame.
    lblOutputs->setGeometry(sgCrosspoint->frameWidth(), sgCrosspoint->frameWidth(), kHeaderWidth,
                            columns->height());
    // Raising it keeps the label above the header views, which are children of the grid too.
    lblOutputs->raise();
    for (int k = 1; k <= kPortCount; ++k) {
        // Tags are read again on each call, so renamed ports appear the next time the tab is shown
        // or the font changes.
        SetHeaderItem(sgCrosspoint->horizontalHeaderItem(k - 1), InputName(k), FTags.InputTag(k),
                      columns, k - 1);
        SetHeaderItem(sgCrosspoint->verticalHeaderItem(k - 1), OutputName(k), FTags.OutputTag(k),
                      rows, k - 1);
    }
}

void TCrosspointTab::tsCrosspointShow()
{
    SetHeaders();

    // The chosen preset survives the refill; an empty combo's -1 becomes 0.
    const int chosen = std::max(cbPresetTarget->currentIndex(), 0);
    cbPresetTarget->clear();
    for (int row = 0; row < TPresetsPanel::kPresetCount; ++row)
        cbPresetTarget->addItem(FPresets.PresetName(row));
    cbPresetTarget->setCurrentIndex(chosen);
    Refresh();
    // Routes are asked for only while the session reports the power on.
    if (FSession.PowerOn())
        emit readRoutesWanted();
}

void TCrosspointTab::RouteShown(int output, int input)
{
    // An output outside the port range is ignored; an input outside it is stored as 0, meaning not
    // known.
    if (!IsPort(output))
        return;
    FShown[size_t(output - 1)] = IsPort(input) ? input : 0;
    // The matrix has told this output's route again: an earlier failure there is past.
    if (FFailed.first == output && IsPort(input))
        FFailed = {0, 0};
    Refresh();
}

void TCrosspointTab::sgCrosspointClick(int output, int input)
{
    if (!IsPort(output) || !IsPort(input))
        return;
    if (cbTakeMode->isChecked()) {
        Stage(output, input);
        return;
    }
    // As the routing view does: the new route shows at once and goes back on failure.
    const int before = ShownInput(output);
    // The mark is written and painted before Route is called, so it is on screen before Route's
    // call returns.
    FShown[size_t(output - 1)] = input;
    Refresh();
    sgCrosspoint->repaint();
    if (FSession.Route(input, output) == TCommandSession::TOutcome::Ok)
        return;
    // On failure the previous input comes back and the run's RouteFailed flag is set for the
    // window.
    FShown[size_t(output - 1)] = before;
    FFlags.RouteFailed = true;
    Refresh();
}

void TCrosspointTab::Stage(int output, int input)
{
    // One pending input per output: a new pick for the same output replaces the old one and
    // moves to the end of the salvo; picking the same crosspoint again unstages it.
    const auto same = std::find_if(FPending.begin(), FPending.end(),
                                   [output](const auto &p) { return p.first == output; });
    const bool again = same != FPending.end() && same->second == input;
    if (same != FPending.end())
        FPending.erase(same);
    if (!again)
        FPending.emplace_back(output, input);
    Refresh();
}

void TCrosspointTab::btnTakeClick()
{
    // A new Take starts with no failure mark and a cleared run flag.
    FFailed = {0, 0};
    FFlags.RouteFailed = false;
    QList<TRoute> routes;
    for (const auto &[output, input] : FPending)
        routes.append({output, input});
    // The staged list stays still while the Take runs: the grid waits for its end (a second
    // Take meanwhile is refused as busy).
    sgCrosspoint->setEnabled(false);
    FSalvo->Run(routes);
    sgCrosspoint->setEnabled(true);
    Refresh();
}

void TCrosspointTab::TakeStepDone(const TRoute &route, bool made)
{
    // A route that Clear took off the list meanwhile is gone already.
    const auto staged =
        std::find(FPending.begin(), FPending.end(), std::pair{route.output, route.input});
    if (staged != FPending.end())
        FPending.erase(staged);
    if (!made) {
        // Only one failure is kept: a later failed step replaces the mark of an earlier one.
        FFailed = {route.output, route.input};
        FFlags.RouteFailed = true;
    }
    Refresh();
}

void TCrosspointTab::btnClearClick()
{
    // The salvo is told to stop before the staged list is emptied; the failure mark goes too.
    FSalvo->Cancel();
    FPending.clear();
    FFailed = {0, 0};
    Refresh();
}

void TCrosspointTab::btnStorePresetClick()
{
    const int row = cbPresetTarget->currentIndex();
    if (row < 0)
        return;
    QStringList entries;
    for (int k = 1; k <= kPortCount; ++k) {
        // Every output must be known: the first output showing 0 stops the store with a message
        // naming it.
        if (!ShownInput(k)) {
            FDialogs.Information(
                tr("The route of Output%1 is not known yet: show the Setting tab or follow the "
                   "matrix first.")
                    .arg(k));
            return;
        }
        // The entries are the input numbers as text, one per output, in output order.
        entries << QString::number(ShownInput(k));
    }
    if (!MayReplacePreset(row, entries))
        return;
    // Entries past the eighth stay as they were (the settings file keeps them).
    FPresets.ChangePreset(row, FPresets.PresetName(row),
                          entries + FPresets.PresetEntries(row).mid(kPortCount));
    FDialogs.Information(tr("The current routing is stored in preset %1 (%2).")
                             .arg(row + 1)
                             .arg(FPresets.PresetName(row)));
}

bool TCrosspointTab::MayReplacePreset(int row, const QStringList &entries)
{
    // A preset as it came, or already holding this routing, loses nothing.
    const QStringList kept = FPresets.PresetEntries(row).mid(0, kPortCount);
    // The comparison uses only the first kPortCount entries, the same part that the store
    // replaces.
    if (FPresets.IsDefault(row) || kept == entries)
        return true;
    // Only a confirmed dialog lets the store go on; declining leaves the preset untouched.
    return FDialogs.Confirm(tr("Preset %1 (%2) holds the routing %3.\nReplace it with the "
                               "current routing %4?")
                                .arg(row + 1)
                                .arg(FPresets.PresetName(row), kept.join(QLatin1Char(',')),
                                     entries.join(QLatin1Char(','))));
}
