/*
 * Builds the EDID grid as a fixed table. Every cell gets an item up front, and the header row and
 * column are drawn like buttons and cannot be selected. ShowRecord and ClearData write the data
 * cells in the order EdidCellOf gives for each byte index. Collect reads them back in the same
 * order and hands the texts to CollectEdidCells.
 */
#include "edidcontentgrid.h"

#include "edidgrid.h"
#include "edidrecord.h"

#include <QHeaderView>

namespace {
// Two hex digits in the window's 16-pixel font do not fit a 19-pixel cell.
constexpr int kCellFontPixels = 10;
// Leaves room for the table's frame around the cells, so the fixed size shows every cell without
// scroll bars.
constexpr int kFrameAllowance = 4;
} // namespace

TEdidContentGrid::TEdidContentGrid(QWidget *parent)
    : QTableWidget(kEdidGridDimension, kEdidGridDimension, parent)
{
    setObjectName(QStringLiteral("sgEDIDContent"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(kEdidGridCellPixels);
    verticalHeader()->setMinimumSectionSize(kEdidGridCellPixels);
    horizontalHeader()->setDefaultSectionSize(kEdidGridCellPixels);
    verticalHeader()->setDefaultSectionSize(kEdidGridCellPixels);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cells are read-only; text reaches them only through SetCell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px; }"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A default-constructed font then set to a pixel size replaces only the size for this table.
    QFont small; // only the size is set: the family stays the window's
    small.setPixelSize(kCellFontPixels);
    setFont(small);
    const int side = kEdidGridDimension * kEdidGridCellPixels + kFrameAllowance;
    setFixedSize(side, side);
    for (int row = 0; row < kEdidGridDimension; ++row) {
        for (int column = 0; column < kEdidGridDimension; ++column) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            // Only data cells, past the header row and column, can be selected.
            if (row > 0 && column > 0)
                flags |= Qt::ItemIsSelectable;
            else
                item->setBackground(palette().button());
            item->setFlags(flags);
            setItem(row, column, item);
        }
    }
}

// Takes column before row, the reverse of QTableWidget::item. It relies on the constructor having
// created an item for every cell.
void TEdidContentGrid::SetCell(int column, int row, const QString &text)
{
    item(row, column)->setText(text);
}

// Unlike SetCell, a position outside the table gives an empty string.
QString TEdidContentGrid::CellText(int column, int row) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

// Row 0 carries the column headers and column 0 carries the row headers. The shared corner cell is
// left blank.
void TEdidContentGrid::ResetHeaders()
{
    for (int k = 1; k < kEdidGridDimension; ++k) {
        SetCell(k, 0, EdidColumnHeader(k));
        SetCell(0, k, EdidRowHeader(k));
    }
    SetCell(0, 0, QString());
}

// The headers are rewritten even when the record is refused.
bool TEdidContentGrid::ShowRecord(const QByteArray &bytes)
{
    ResetHeaders();
    if (!IsEdidRecord(bytes))
        return false;
    for (int i = 0; i < kEdidRecordSize; ++i) {
        const TGridCell cell = EdidCellOf(i);
        SetCell(cell.column, cell.row, EdidCellText(uint8_t(bytes[i])));
    }
    return true;
}

void TEdidContentGrid::ClearData()
{
    for (int i = 0; i < kEdidRecordSize; ++i) {
        const TGridCell cell = EdidCellOf(i);
        SetCell(cell.column, cell.row, QString());
    }
}

// The texts are passed in byte order, so whether the result is true depends on what
// CollectEdidCells makes of the cells.
bool TEdidContentGrid::Collect(QByteArray &bytes) const
{
    QStringList cells;
    for (int i = 0; i < kEdidRecordSize; ++i) {
        const TGridCell cell = EdidCellOf(i);
        cells << CellText(cell.column, cell.row);
    }
    return CollectEdidCells(cells, bytes);
}
