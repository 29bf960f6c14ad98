/*
 * Shows a fixed table of kPresetCount named presets, each a name column plus PresetOutputCount
 * output entries, with the table and the Edit and Set buttons placed inside a group box. Entries
 * beyond the visible columns are stored on the row's name item, so loading and then saving a
 * profile keeps them. Edit copies the selected row into the editor dialog and writes the result
 * back through ChangePreset, which emits presetsChanged. Set passes the selected row's entries to
 * TPresetApply over the panel's own TSalvo and reports a failure through the shared RouteFailed
 * flag, an error dialog or the notice panel.
 */
#include "presetspanel.h"

#include "commandsession.h"
#include "dialogs.h"
#include "placed.h"
#include "presetapply.h"
#include "presetfile.h"
#include "presettingedit.h"
#include "presetvalue.h"
#include "profilefile.h"
#include "routingview.h"
#include "sharedflags.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Shown by RequireSelection, so Edit and Set both give the same message when no row is selected.
const QString kSelectItem = QStringLiteral("Please select item.");
// Entries past the eighth are kept with the row's name item, unseen and unused.
constexpr int kExtraEntriesRole = Qt::UserRole;

constexpr int kNameColumnWidth = 125;
constexpr int kOutputColumnWidth = 90;
constexpr int kRowHeight = 24;
// Geometries are in pixels relative to this group box and are applied by Placed together with each
// widget's object name.
constexpr QRect kListPlace{12, 24, 851, 222};
constexpr QRect kEditPlace{880, 60, 89, 33};
constexpr QRect kSetPlace{880, 120, 89, 33};
} // namespace

TPresetsPanel::TPresetsPanel(TRoutingView &view, TfrmPreSettingEdit &editor,
                             const TPortTagSource &tags, TCommandSession &host, TSharedFlags &flags,
                             TDialogs &dialogs, QWidget *parent)
    : QGroupBox(QStringLiteral("Pre-Settings"), parent), FEditor(editor), FTags(tags), FHost(host),
      FFlags(flags), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("gbPreSettings"));

    // Column 0 holds the name and columns 1 to PresetOutputCount hold the entries; with 8 outputs
    // the table has 9 columns.
    FList = Placed(new QTableWidget(kPresetCount, 1 + PresetOutputCount, this),
                   QStringLiteral("lvPreSetting"), kListPlace);
    // Read-only cells and single whole-row selection mean selectedRows() in SelectedRow returns at
    // most one row.
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setShowGrid(true);
    FList->verticalHeader()->hide();
    FList->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QStringList headers{QStringLiteral("Name")};
    for (int k = 1; k <= PresetOutputCount; ++k)
        headers << QStringLiteral("Output%1").arg(k);
    FList->setHorizontalHeaderLabels(headers);
    // Each row starts with its 1-based default name and the entries parsed from an empty value,
    // which is the same pair IsDefault compares against.
    for (int row = 0; row < kPresetCount; ++row)
        SetPreset(row, DefaultPresetName(row + 1), ParsePresetValue(QString()));
    LayOutColumns();
    // A double-click has already selected the clicked row, so it acts exactly like pressing Edit
    // on that row.
    connect(FList, &QTableWidget::cellDoubleClicked, this, [this] { btnPreEditClick(); });

    FEdit = Placed(new QPushButton(QStringLiteral("&Edit"), this), QStringLiteral("btnPreEdit"),
                   kEditPlace);
    connect(FEdit, &QPushButton::clicked, this, &TPresetsPanel::btnPreEditClick);
    FSet =
        Placed(new QPushButton(QStringLiteral("&Set"), this), QStringLiteral("btnSet"), kSetPlace);
    connect(FSet, &QPushButton::clicked, this, &TPresetsPanel::btnSetClick);
    FSalvo = new TSalvo(FHost, this);

    // The viewport is tracked as well because a table delivers its mouse moves to the viewport,
    // not to the table widget itself.
    view.TrackPointerElsewhere(this);
    view.TrackPointerElsewhere(FList);
    view.TrackPointerElsewhere(FList->viewport());
}

void TPresetsPanel::LayOutColumns()
{
    QHeaderView *header = FList->horizontalHeader();
    // Lowering the minimum to the smaller width (90) keeps a larger default minimum from widening
    // the fixed output columns.
    header->setMinimumSectionSize(std::min(kNameColumnWidth, kOutputColumnWidth));
    header->setDefaultAlignment(Qt::AlignCenter);
    // Without stretching, the last output column stays at 90 pixels instead of filling the
    // remaining width.
    header->setStretchLastSection(false);
    for (int column = 0; column < FList->columnCount(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        FList->setColumnWidth(column, column == 0 ? kNameColumnWidth : kOutputColumnWidth);
    }
}

int TPresetsPanel::SelectedRow() const
{
    const QModelIndexList rows = FList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TPresetsPanel::SelectFirstIfNone()
{
    // An existing selection is kept; row 0 is chosen only when there are rows and none of them is
    // selected.
    if (FList->rowCount() > 0 && SelectedRow() < 0)
        FList->selectRow(0);
}

QString TPresetsPanel::PresetName(int row) const
{
    // The row must be within 0 to kPresetCount - 1, because only those rows are filled with items
    // by the constructor.
    return FList->item(row, 0)->text();
}

QStringList TPresetsPanel::PresetEntries(int row) const
{
    QStringList entries;
    for (int k = 1; k <= PresetOutputCount; ++k)
        entries << FList->item(row, k)->text();
    // Visible texts come first, then the hidden extras; for example, 10 stored entries with 8
    // columns give 8 cell texts followed by the 2 extras.
    return entries + FList->item(row, 0)->data(kExtraEntriesRole).toStringList();
}

bool TPresetsPanel::IsDefault(int row) const
{
    // Only the visible entries are compared, so hidden extras never make a row count as edited.
    return PresetName(row) == DefaultPresetName(row + 1) &&
           PresetEntries(row).mid(0, PresetOutputCount) == ParsePresetValue(QString());
}

void TPresetsPanel::SetPreset(int row, const QString &name, const QStringList &entries)
{
    auto makeItem = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        return item;
    };
    QTableWidgetItem *nameItem = makeItem(name);
    // Holds an empty list when there are no more entries than columns.
    nameItem->setData(kExtraEntriesRole, entries.mid(PresetOutputCount));
    FList->setItem(row, 0, nameItem);
    for (int k = 1; k <= PresetOutputCount; ++k)
        FList->setItem(row, k, makeItem(entries.value(k - 1)));
}

void TPresetsPanel::LoadPresets(const TProfileFile &file)
{
    // No row stays selected after a load; SelectFirstIfNone selects row 0 again the next time the
    // tab is shown.
    FList->clearSelection();
    const QList<TPreset> presets = ReadPresets(file);
    // Indexes presets[row] for every row, so ReadPresets must return at least kPresetCount
    // presets.
    for (int row = 0; row < kPresetCount; ++row)
        SetPreset(row, presets[row].name, presets[row].entries);
}

void TPresetsPanel::SavePresets(TProfileFile &file) const
{
    QList<TPreset> presets;
    for (int row = 0; row < kPresetCount; ++row)
        presets.append({PresetName(row), PresetEntries(row)});
    // All rows are written, including rows still at their defaults.
    WritePresets(file, presets);
}

bool TPresetsPanel::RequireSelection()
{
    if (SelectedRow() >= 0)
        return true;
    FDialogs.Information(kSelectItem);
    return false;
}

void TPresetsPanel::btnPreEditClick()
{
    if (!RequireSelection())
        return;
    const int row = SelectedRow();
    QString name = PresetName(row);
    QStringList entries = PresetEntries(row);
    // The editor changes name and entries in place; a false result leaves the row untouched and
    // emits no signal.
    if (!FEditor.EditPreset(name, entries, FTags))
        return;
    ChangePreset(row, name, entries);
}

void TPresetsPanel::ChangePreset(int row, const QString &name, const QStringList &entries)
{
    SetPreset(row, name, entries);
    // Emitted only for operator changes; SetPreset and LoadPresets alone never emit it.
    emit presetsChanged();
}

void TPresetsPanel::btnSetClick()
{
    if (!RequireSelection())
        return;
    // The flag is cleared first, so after the run it reflects only this Set.
    FFlags.RouteFailed = false;
    const TPresetApply::TResult result =
        TPresetApply(*FSalvo).Run(PresetEntries(SelectedRow()), PresetOutputCount);
    if (result.Ok())
        return;
    FFlags.RouteFailed = true;
    // Only these two stops produce a message; any other failure only sets the flag.
    if (result.stop == TPresetApply::TStop::NotANumber)
        FDialogs.Error(result.plan.stopText);
    else if (result.stop == TPresetApply::TStop::NoInput)
        FHost.SetStatusText(spNotice, result.plan.stopText);
}
