/*
 * Converts between byte offsets of a 256-byte record and the cells of the 17 x 17 grid, builds the
 * hexadecimal header and cell texts, and turns the texts of all data cells back into bytes. The
 * header row and column are index 0, so data cells run 1..16 both ways, and EdidCellOf and
 * EdidOffsetOf undo each other over offsets 0..255.
 */
#include "edidgrid.h"

#include "edidrecord.h"

namespace {
constexpr int kHexBase = 16;
constexpr int kCellDigits = 2;

bool IsDataIndex(int index)
{
    return index >= 1 && index <= kEdidGridBytesPerRow;
}
} // namespace

// Example: offset 37 gives column 37 % 16 + 1 = 6 and row 37 / 16 + 1 = 3, and EdidOffsetOf({6,
// 3}) gives 2 * 16 + 5 = 37 back.
TGridCell EdidCellOf(int offset)
{
    return {offset % kEdidGridBytesPerRow + 1, offset / kEdidGridBytesPerRow + 1};
}

int EdidOffsetOf(TGridCell cell)
{
    if (!IsDataIndex(cell.column) || !IsDataIndex(cell.row))
        return -1;
    return (cell.row - 1) * kEdidGridBytesPerRow + (cell.column - 1);
}

QString EdidColumnHeader(int column)
{
    return QString::number(column - 1, kHexBase).toUpper();
}

QString EdidRowHeader(int row)
{
    return QStringLiteral("%1")
        .arg((row - 1) * kEdidGridBytesPerRow, kCellDigits, kHexBase, QLatin1Char('0'))
        .toUpper();
}

QString EdidCellText(uint8_t value)
{
    return QStringLiteral("%1").arg(value, kCellDigits, kHexBase, QLatin1Char('0')).toUpper();
}

bool CollectEdidCells(const QStringList &cells, QByteArray &bytes)
{
    bytes.clear();
    for (const QString &text : cells) {
        // Empty cells add no byte, so one empty cell among the 256 leaves 255 bytes, and the size
        // test below refuses them.
        if (text.isEmpty())
            continue;
        bool ok = false;
        const uint value = text.toUInt(&ok, kHexBase);
        // toUInt would also take " A" or "+A"; only what the grid itself writes counts.
        const bool twoDigits =
            text.size() == kCellDigits && text[0].isLetterOrNumber() && text[1].isLetterOrNumber();
        if (!ok || !twoDigits) {
            bytes.clear();
            return false;
        }
        bytes.append(char(value));
    }
    if (bytes.size() != kEdidRecordSize) {
        bytes.clear();
        return false;
    }
    return true;
}
