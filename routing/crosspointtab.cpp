#include "crosspointtab.h"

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
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

namespace {
constexpr QRect kGridPlace{8, 8, 617, 505};
constexpr int kHeaderWidth = 105;
constexpr int kCellWidth = 63;
constexpr int kCellHeight = 57;
constexpr int kColumnLeft = 640;
constexpr int kColumnWidth = 353;
constexpr QRect kTakeGroupPlace{kColumnLeft, 8, kColumnWidth, 113};
constexpr QRect kPresetGroupPlace{kColumnLeft, 128, kColumnWidth, 81};
constexpr QRect kFollowGroupPlace{kColumnLeft, 216, kColumnWidth, 81};
constexpr QRect kJobGroupPlace{kColumnLeft, 304, kColumnWidth, 65};

const QColor kRoutedColour{0x4C, 0xAF, 0x50};
const QColor kPendingColour{0xFF, 0xD5, 0x4F};
const QColor kFailedColour{0xE5, 0x39, 0x35};

bool IsPort(int n)
{
    return n >= 1 && n <= kPortCount;
}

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
} // namespace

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
    sgCrosspoint = Placed(new QTableWidget(kPortCount, kPortCount, this),
                          QStringLiteral("sgCrosspoint"), kGridPlace);
    sgCrosspoint->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCrosspoint->setSelectionMode(QAbstractItemView::NoSelection);
    sgCrosspoint->setFocusPolicy(Qt::NoFocus);
    sgCrosspoint->verticalHeader()->setFixedWidth(kHeaderWidth);
    for (int i = 0; i < kPortCount; ++i) {
        sgCrosspoint->setColumnWidth(i, kCellWidth);
        sgCrosspoint->setRowHeight(i, kCellHeight);
        for (int j = 0; j < kPortCount; ++j) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            sgCrosspoint->setItem(i, j, item);
        }
    }
    connect(sgCrosspoint, &QTableWidget::cellClicked, this,
            [this](int row, int column) { sgCrosspointClick(row + 1, column + 1); });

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

    connect(&FSession, &TCommandSession::routeChanged, this, &TCrosspointTab::RouteShown);
    FSalvo = new TSalvo(FSession, this);
    connect(FSalvo, &TSalvo::routeDone, this,
            [this](int, const TRoute &route, TCommandSession::TOutcome outcome) {
                TakeStepDone(route, outcome == TCommandSession::TOutcome::Ok);
            });
    tsCrosspointShow();
}

TCrosspointTab::TMark TCrosspointTab::Mark(int output, int input) const
{
    if (FFailed == std::pair{output, input})
        return TMark::Failed;
    if (std::find(FPending.begin(), FPending.end(), std::pair{output, input}) != FPending.end())
        return TMark::Pending;
    return ShownInput(output) == input ? TMark::Routed : TMark::None;
}

void TCrosspointTab::Refresh()
{
    for (int k = 1; k <= kPortCount; ++k)
        for (int m = 1; m <= kPortCount; ++m) {
            const TMark mark = Mark(k, m);
            QTableWidgetItem *item = sgCrosspoint->item(k - 1, m - 1);
            item->setText(MarkText(mark));
            item->setBackground(MarkColour(mark));
        }
    lblPending->setText(FPending.empty()
                            ? QString()
                            : tr("%n crosspoint(s) pending", nullptr, int(FPending.size())));
}

void TCrosspointTab::tsCrosspointShow()
{
    QStringList inputs, outputs;
    for (int k = 1; k <= kPortCount; ++k) {
        const QString in = FTags.InputTag(k), out = FTags.OutputTag(k);
        inputs << (in.isEmpty() ? QString::number(k) : in);
        outputs << (out.isEmpty() ? QString::number(k) : out);
    }
    sgCrosspoint->setHorizontalHeaderLabels(inputs);
    sgCrosspoint->setVerticalHeaderLabels(outputs);

    const int chosen = std::max(cbPresetTarget->currentIndex(), 0);
    cbPresetTarget->clear();
    for (int row = 0; row < TPresetsPanel::kPresetCount; ++row)
        cbPresetTarget->addItem(FPresets.PresetName(row));
    cbPresetTarget->setCurrentIndex(chosen);
    Refresh();
}

void TCrosspointTab::RouteShown(int output, int input)
{
    if (!IsPort(output))
        return;
    FShown[size_t(output - 1)] = IsPort(input) ? input : 0;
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
    FShown[size_t(output - 1)] = input;
    Refresh();
    sgCrosspoint->repaint();
    if (FSession.Route(input, output) == TCommandSession::TOutcome::Ok)
        return;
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
    FFailed = {0, 0};
    FFlags.RouteFailed = false;
    QList<TRoute> routes;
    for (const auto &[output, input] : FPending)
        routes.append({output, input});
    // The staged list stays still while the Take runs: the grid and Take wait for its end.
    sgCrosspoint->setEnabled(false);
    btnTake->setEnabled(false);
    FSalvo->Run(routes);
    sgCrosspoint->setEnabled(true);
    btnTake->setEnabled(true);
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
        FFailed = {route.output, route.input};
        FFlags.RouteFailed = true;
    }
    Refresh();
}

void TCrosspointTab::btnClearClick()
{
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
        if (!ShownInput(k)) {
            FDialogs.Information(
                tr("The route of Output%1 is not known yet: show the Setting tab or follow the "
                   "matrix first.")
                    .arg(k));
            return;
        }
        entries << QString::number(ShownInput(k));
    }
    // Entries past the eighth stay as they were (the settings file keeps them).
    FPresets.ChangePreset(row, FPresets.PresetName(row),
                          entries + FPresets.PresetEntries(row).mid(kPortCount));
    FDialogs.Information(tr("The current routing is stored in preset %1 (%2).")
                             .arg(row + 1)
                             .arg(FPresets.PresetName(row)));
}
