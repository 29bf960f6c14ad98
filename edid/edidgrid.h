// Arithmetic of the 17 x 17 EDID grid: a header row and column around 16 x 16 byte cells.
// Kept apart from the widget so it can be checked without one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

constexpr int kEdidGridBytesPerRow = 16;
constexpr int kEdidGridDimension = kEdidGridBytesPerRow + 1; // header row/column + 16 cells
constexpr int kEdidGridCellPixels = 19;

struct TGridCell {
    int column = 0;
    int row = 0;
    bool operator==(const TGridCell &) const = default;
};

// The cell that shows byte `offset` (0..255): column offset mod 16 + 1, row offset div 16 + 1.
TGridCell EdidCellOf(int offset);
// The byte offset a data cell shows, or -1 for a header cell or one outside the grid.
int EdidOffsetOf(TGridCell cell);
// "0".."F" over the data columns 1..16.
QString EdidColumnHeader(int column);
// "00".."F0" beside the data rows 1..16: the row's first offset.
QString EdidRowHeader(int row);
// Two upper-case hexadecimal digits.
QString EdidCellText(uint8_t value);

// The bytes of the data cells, given row by row (256 texts, empty for an empty cell): one byte
// per non-empty cell. False, with `bytes` emptied, when a cell is not two hexadecimal digits
// or the result is not a whole record.
bool CollectEdidCells(const QStringList &cells, QByteArray &bytes);
