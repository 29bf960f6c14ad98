// The EDID content grid: 17 x 17 cells of 19 pixels, the first row and column holding the
// offsets, the rest one byte each. It shows a whole accepted record or nothing.
#pragma once

#include <QTableWidget>

class TEdidContentGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TEdidContentGrid(QWidget *parent = nullptr);

    // Writes the header row and column; the data cells are left as they are.
    void ResetHeaders();
    // Shows the record if the record rules accept it; otherwise the data cells stay as they were.
    bool ShowRecord(const QByteArray &bytes);
    void ClearData();
    // The 256 bytes shown; false (and `bytes` empty) unless the grid holds a whole record.
    bool Collect(QByteArray &bytes) const;
    QString CellText(int column, int row) const;

private:
    void SetCell(int column, int row, const QString &text);
};
