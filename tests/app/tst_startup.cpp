// The clock text and the writable-folder check of the program's start.
#include "clocktext.h"
#include "folderwritable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void clockText_data();
    void clockText();
    void scratchNameIsPaddedTo240();
    void longFolderGetsNoLetters();
    void writableFolder();
    void missingFolderIsNotWritable();
    void longFolderWithLeftoverScratchFileStillAnswers();
};

void TestStartup::clockText_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    QTest::newRow("last minute of a year")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "2024-12-31 23:59";
    QTest::newRow("first minute of the next")
        << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)) << "2025-01-01 00:00";
    QTest::newRow("leading zeros")
        << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 30)) << "2024-03-07 09:05";
    // The year is printed as it is, not padded to four digits.
    QTest::newRow("year in plain decimal")
        << QDateTime(QDate(999, 10, 11), QTime(12, 13)) << "999-10-11 12:13";
}

void TestStartup::clockText()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QCOMPARE(ClockText(when), text);
}

void TestStartup::scratchNameIsPaddedTo240()
{
    // A fixed seed makes the letters the same on every run.
    QRandomGenerator random(7);
    const QString name = ScratchFileName(QStringLiteral("/tmp/abc"), random);
    QCOMPARE(name.size(), kScratchNameLength + 4);
    QVERIFY(name.startsWith(QLatin1String("/tmp/abc/")));
    QVERIFY(name.endsWith(QLatin1String(".tmp")));
    // The random letters sit after "/tmp/abc/", nine characters, up to the padded length; ".tmp"
    // follows them.
    const QString letters = name.mid(9, kScratchNameLength - 9);
    for (QChar c : letters)
        QVERIFY2(c >= u'A' && c <= u'Z', qPrintable(letters));
}

void TestStartup::longFolderGetsNoLetters()
{
    QRandomGenerator random(7);
    // Already longer than the padded length, so no letters fit and the name is the folder followed
    // by ".tmp".
    const QString folder =
        QLatin1Char('/') + QString(kScratchNameLength, QLatin1Char('d')) + QLatin1Char('/');
    QCOMPARE(ScratchFileName(folder, random), folder + QLatin1String(".tmp"));
}

void TestStartup::writableFolder()
{
    QTemporaryDir dir;
    QVERIFY(IsFolderWritable(dir.path()));
    // A trailing slash must give the same answer.
    QVERIFY(IsFolderWritable(dir.path() + QLatin1Char('/')));
    QVERIFY2(QDir(dir.path()).entryList(QDir::Files).isEmpty(), "the scratch file must be removed");
}

void TestStartup::missingFolderIsNotWritable()
{
    QTemporaryDir dir;
    QVERIFY(!IsFolderWritable(dir.path() + QLatin1String("/not-there")));
    // A file where the folder should be.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // An existing path that is a file, not a folder, also counts as not writable.
    QVERIFY(!IsFolderWritable(plain.fileName()));
}

void TestStartup::longFolderWithLeftoverScratchFileStillAnswers()
{
    // A folder path so long that the scratch name has no random part: a leftover file of that
    // one name must not make the check loop for ever or fail.
    QTemporaryDir dir;
    QString folder = dir.path();
    // Adds segments of at most 60 'x' until the length reaches kScratchNameLength; each segment's
    // slash makes the result one character longer than that.
    while (folder.size() < kScratchNameLength)
        folder +=
            QLatin1Char('/') +
            QString(std::min<qsizetype>(60, kScratchNameLength - folder.size()), QLatin1Char('x'));
    QVERIFY(QDir().mkpath(folder));
    QFile leftover(folder + QLatin1String("/.tmp"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QVERIFY(IsFolderWritable(folder));
    // Hidden is needed because the leftover's name starts with a dot; only that leftover may
    // remain afterwards.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
