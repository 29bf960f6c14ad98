// The grid's arithmetic: where each byte sits, the header texts, and reading the cells back.
#include "edidfixtures.h"
#include "edidgrid.h"

#include <QTest>

class TestEdidGrid : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void everyOffsetRoundTrips();
    void headerCellsHaveNoOffset();
    void headers();
    void collect_data();
    void collect();
};

// Data cells sit one column and one row in from the headers: the column is the low nibble plus 1
// and the row is the high nibble plus 1, so 0xA5 lands in column 6, row 11.
void TestEdidGrid::cells_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0 << 1 << 1;
    QTest::newRow("end of first row") << 15 << 16 << 1;
    QTest::newRow("second row") << 16 << 1 << 2;
    QTest::newRow("0x7F") << 0x7F << 16 << 8;
    QTest::newRow("0xA5") << 0xA5 << 6 << 11;
    QTest::newRow("last") << 255 << 16 << 16;
}

void TestEdidGrid::cells()
{
    QFETCH(int, offset);
    QFETCH(int, column);
    QFETCH(int, row);
    // TGridCell is compared as a whole, with the column first and the row second.
    QCOMPARE(EdidCellOf(offset), (TGridCell{column, row}));
}

void TestEdidGrid::everyOffsetRoundTrips()
{
    // Every offset from 0 to 255 must map back to itself, so EdidCellOf and EdidOffsetOf stay
    // inverse.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(EdidOffsetOf(EdidCellOf(i)), i);
}

void TestEdidGrid::headerCellsHaveNoOffset()
{
    // Column 0 and row 0 hold the headers and column 17 lies past the grid, and all of them give
    // -1 instead of an offset.
    QCOMPARE(EdidOffsetOf({0, 0}), -1);
    QCOMPARE(EdidOffsetOf({0, 5}), -1);
    QCOMPARE(EdidOffsetOf({5, 0}), -1);
    QCOMPARE(EdidOffsetOf({17, 1}), -1);
}

void TestEdidGrid::headers()
{
    // A column header is one hex digit, and a row header is the high digit followed by 0.
    // Positions count from 1 because of the header cell.
    QCOMPARE(EdidColumnHeader(1), QStringLiteral("0"));
    QCOMPARE(EdidColumnHeader(11), QStringLiteral("A"));
    QCOMPARE(EdidColumnHeader(16), QStringLiteral("F"));
    QCOMPARE(EdidRowHeader(1), QStringLiteral("00"));
    QCOMPARE(EdidRowHeader(2), QStringLiteral("10"));
    QCOMPARE(EdidRowHeader(16), QStringLiteral("F0"));
    // Cell text is two upper-case hex digits, with a leading zero where needed.
    QCOMPARE(EdidCellText(0x0A), QStringLiteral("0A"));
    QCOMPARE(EdidCellText(0xFF), QStringLiteral("FF"));
}

namespace {
// Builds the grid texts for a byte array, one per byte in offset order.
QStringList cellsOf(const QByteArray &b)
{
    QStringList cells;
    for (const char c : b)
        cells << EdidCellText(uint8_t(c));
    return cells;
}
} // namespace

void TestEdidGrid::collect_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("ok");
    const QByteArray record = EdidFixtures::synthetic(0xC3);
    const QStringList full = cellsOf(record);
    QTest::newRow("whole record") << full << true;
    // A fully empty grid and a grid with a single empty cell are both refused.
    QTest::newRow("all empty") << QStringList(256, QString()) << false;

    QStringList oneEmpty = full;
    oneEmpty[77].clear();
    QTest::newRow("one empty cell") << oneEmpty << false;

    // Each bad text replaces the cell at offset 3: a non-hex digit, one digit, three digits, a
    // leading space and a sign are all refused.
    for (const QString bad : {"G1", "1", "ABC", " A", "+A", "-1"}) {
        QStringList cells = full;
        cells[3] = bad;
        QTest::newRow(qPrintable("bad cell '" + bad + "'")) << cells << false;
    }
    QStringList lower = full;
    // Lower-case hex is accepted on read, even though the grid writes upper case.
    lower[3] = "ff";
    QTest::newRow("lower-case digits") << lower << true;
}

void TestEdidGrid::collect()
{
    QFETCH(QStringList, cells);
    QFETCH(bool, ok);
    // Starting from a non-empty array shows that the output is replaced on success and emptied on
    // failure, never left stale.
    QByteArray out("stale");
    QCOMPARE(CollectEdidCells(cells, out), ok);
    if (ok)
        QCOMPARE(out.size(), 256);
    else
        QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestEdidGrid)
#include "tst_edidgrid.moc"
