// API route paths matched a segment at a time: what each kind of variable segment takes, and
// that a path matches whole or not at all.
#include "pathpattern.h"

#include <QTest>

class tst_PathPattern : public QObject {
    Q_OBJECT
private slots:
    void match_data();
    void match();
};

void tst_PathPattern::match_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QByteArrayList>("captures");
    // Three route patterns, one per kind of variable: {digits} after outputs, {lower} after
    // switches and {segment} between presets and apply. Each row below pairs one of them with a
    // path.
    const QByteArray status = "/api/v1/status", output = "/api/v1/outputs/{digits}/input",
                     toggle = "/api/v1/switches/{lower}", apply = "/api/v1/presets/{segment}/apply";
    // Rows that must not match still fill the captures column. match compares captures only when
    // Match found something, so this empty list is never compared for those rows.
    const QByteArrayList none;
    QTest::newRow("literal") << status << status << true << none;
    QTest::newRow("literals are case-sensitive")
        << status << QByteArray("/API/v1/status") << false << none;
    // Only the whole path counts. A trailing slash, a shorter path or a longer path is each a
    // miss, not a partial match.
    QTest::newRow("trailing slash") << status << QByteArray("/api/v1/status/") << false << none;
    QTest::newRow("a prefix of the pattern") << status << QByteArray("/api/v1") << false << none;
    QTest::newRow("longer than the pattern")
        << status << QByteArray("/api/v1/status/x") << false << none;
    // A default QByteArray has no bytes, so no segment of the pattern can be met.
    QTest::newRow("empty path") << status << QByteArray() << false << none;
    QTest::newRow("no leading slash") << status << QByteArray("api/v1/status") << false << none;
    QTest::newRow("digits") << output << QByteArray("/api/v1/outputs/12/input") << true
                            << QByteArrayList{"12"};
    QTest::newRow("digits take no letter")
        << output << QByteArray("/api/v1/outputs/1a/input") << false << none;
    QTest::newRow("digits take no sign")
        << output << QByteArray("/api/v1/outputs/-1/input") << false << none;
    QTest::newRow("an empty variable segment")
        << output << QByteArray("/api/v1/outputs//input") << false << none;
    QTest::newRow("lower") << toggle << QByteArray("/api/v1/switches/ir") << true
                           << QByteArrayList{"ir"};
    QTest::newRow("lower takes no capital")
        << toggle << QByteArray("/api/v1/switches/IR") << false << none;
    QTest::newRow("lower takes no digit")
        << toggle << QByteArray("/api/v1/switches/ir2") << false << none;
    // Captures are the raw bytes of the path. %20 is not decoded to a space here, and %2F in the
    // last row stays inside its one segment instead of splitting it.
    QTest::newRow("a segment stays percent-encoded")
        << apply << QByteArray("/api/v1/presets/Movie%20night/apply") << true
        << QByteArrayList{"Movie%20night"};
    QTest::newRow("a segment never spans a slash")
        << apply << QByteArray("/api/v1/presets/a/b/apply") << false << none;
    // One capture per variable, listed in the order the variables appear in the pattern.
    QTest::newRow("every variable, in order")
        << QByteArray("/{lower}/{digits}/{segment}") << QByteArray("/ab/12/x%2Fy") << true
        << QByteArrayList{"ab", "12", "x%2Fy"};
}

void tst_PathPattern::match()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, path);
    QFETCH(bool, matches);
    QFETCH(QByteArrayList, captures);
    // Match gives nullopt for a miss; otherwise it gives the captured segments.
    const std::optional<QByteArrayList> found = TPathPattern(pattern).Match(path);
    QCOMPARE(found.has_value(), matches);
    // A failed QCOMPARE returns from the test function, so a row with the wrong match result never
    // reaches this capture comparison.
    if (found)
        QCOMPARE(*found, captures);
}

QTEST_GUILESS_MAIN(tst_PathPattern)
#include "tst_pathpattern.moc"
