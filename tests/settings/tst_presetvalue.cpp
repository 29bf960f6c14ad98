/*
 * Checks the text form of a preset value. ParsePresetValue splits the stored text into entries and
 * pads short lists to eight without checking that entries are numbers. FormatPresetValue writes
 * entries as text that parses back to the same list. Both rely on one shared set of rules: blanks
 * and commas separate entries, double quotes group text, and a doubled quote inside quotes stands
 * for one quote.
 */
#include "presetvalue.h"

#include <QTest>

class TestPresetValue : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void formatRoundTrips_data();
    void formatRoundTrips();
};

void TestPresetValue::parse_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("eight") << "8,7,6,5,4,3,2,1"
                           << QStringList{"8", "7", "6", "5", "4", "3", "2", "1"};
    // Padding counts from 1 for the missing slots rather than repeating their positions: three
    // given entries get "1" to "5" appended, not "4" to "8".
    QTest::newRow("short list padded from 1")
        << "3,3,3" << QStringList{"3", "3", "3", "1", "2", "3", "4", "5"};
    QTest::newRow("two entries") << "2,2" << QStringList{"2", "2", "1", "2", "3", "4", "5", "6"};
    QTest::newRow("empty") << "" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("only blanks") << "   " << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("ninth kept") << "1,2,3,4,5,6,7,8,1"
                                << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "1"};
    // Blanks, tabs and commas all separate entries, and a blank beside a comma adds no empty
    // entry, so "1 2, 3 ,4\t5" gives five entries.
    QTest::newRow("blanks separate")
        << "1 2, 3 ,4\t5" << QStringList{"1", "2", "3", "4", "5", "1", "2", "3"};
    QTest::newRow("quoted") << R"x("4","a b",")",7)x"
                            << QStringList{"4", "a b", ")", "7", "1", "2", "3", "4"};
    QTest::newRow("doubled quote")
        << R"x("say ""hi""",2)x" << QStringList{R"x(say "hi")x", "2", "1", "2", "3", "4", "5", "6"};
    // An unterminated quote runs to the end of the value and swallows the comma, giving "2,3" as
    // one entry.
    QTest::newRow("unterminated quote")
        << R"x(1,"2,3)x" << QStringList{"1", "2,3", "1", "2", "3", "4", "5", "6"};
    // An empty entry between two commas is kept, unlike a run of blanks.
    QTest::newRow("empty between commas")
        << "1,,3" << QStringList{"1", "", "3", "1", "2", "3", "4", "5"};
    QTest::newRow("trailing comma") << "1,2," << QStringList{"1", "2", "", "1", "2", "3", "4", "5"};
    QTest::newRow("not numbers kept")
        << "x,9,0" << QStringList{"x", "9", "0", "1", "2", "3", "4", "5"};
}

void TestPresetValue::parse()
{
    QFETCH(QString, value);
    QFETCH(QStringList, entries);
    QCOMPARE(ParsePresetValue(value), entries);
}

void TestPresetValue::formatRoundTrips_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain numbers")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "1,2,3,4,5,6,7,8";
    QTest::newRow("ninth entry") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "1"}
                                 << "1,2,3,4,5,6,7,8,1";
    QTest::newRow("empty entry") << QStringList{"1", "", "3", "4", "5", "6", "7", "8"}
                                 << "1,,3,4,5,6,7,8";
    // Only entries that parsing would otherwise split or unquote are quoted. A leading quote is
    // doubled inside quotes, while a quote in the middle of an entry stays bare.
    QTest::newRow("entries the parser would split")
        << QStringList{"a b", "c,d", R"x("q)x", R"x(mid"dle)x", "5", "6", "7", "8"}
        << R"x("a b","c,d","""q",mid"dle,5,6,7,8)x";
}

void TestPresetValue::formatRoundTrips()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QCOMPARE(FormatPresetValue(entries), text);
    // Both directions are checked, so the written text is exactly what parses back.
    QCOMPARE(ParsePresetValue(text), entries);
}

QTEST_GUILESS_MAIN(TestPresetValue)
#include "tst_presetvalue.moc"
