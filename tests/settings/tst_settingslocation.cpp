// Where Settings.ini lives: beside the program unless it runs from the folder it was installed
// to. Built in a temporary prefix with the links a merged-/usr system has (bin -> usr/bin).
#include "settingslocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs SettingsLocation::Folder over a table of program folders and install folders that are all
// made inside one temporary root, so the real file system is never touched.
class TestSettingsLocation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folder_data();
    void folder();

private:
    // The root that every relative path in the table is resolved under; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir FRoot;
    // Joins a relative path to the root, giving the absolute path that Folder is called with and
    // compared against.
    QString path(const QString &relative) const { return FRoot.filePath(relative); }
};

void TestSettingsLocation::initTestCase()
{
    QVERIFY(FRoot.isValid());
    // mkpath also creates the parent folders. bin2 is created so that the case where a folder's
    // name starts alike compares a folder that really exists.
    for (const char *folder : {"prefix/usr/bin", "prefix/usr/bin2", "build/app", "home/.config"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    // prefix/bin becomes a symbolic link to prefix/usr/bin, as on a merged-/usr system; the row
    // where the program is started through /bin depends on this link.
    QVERIFY(QFile::link(path("prefix/usr/bin"), path("prefix/bin")));
    // usr-link is a second name for prefix/usr, so usr-link/bin names the install folder through a
    // link while the program path does not.
    QVERIFY(QFile::link(path("prefix/usr"), path("usr-link")));
}

void TestSettingsLocation::folder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("installedBin");
    QTest::addColumn<QString>("expected");
    // This is the answer expected whenever the program folder resolves to the install folder;
    // every other row expects the program's own folder.
    const QString config = "home/.config/matrix-controller";
    QTest::newRow("installed") << "prefix/usr/bin"
                               << "prefix/usr/bin" << config;
    QTest::newRow("installed, trailing slash") << "prefix/usr/bin/"
                                               << "prefix/usr/bin" << config;
    // The two strings differ, so this row only passes if Folder resolves links before comparing
    // the folders.
    QTest::newRow("started through /bin") << "prefix/bin"
                                          << "prefix/usr/bin" << config;
    QTest::newRow("install folder named through a link") << "prefix/usr/bin"
                                                         << "usr-link/bin" << config;
    QTest::newRow("build tree") << "build/app"
                                << "prefix/usr/bin"
                                << "build/app";
    // "prefix/usr/bin2" starts with "prefix/usr/bin" as text. A plain string-prefix test would
    // count it as installed, but the expected answer is the program folder.
    QTest::newRow("folder whose name starts alike") << "prefix/usr/bin2"
                                                    << "prefix/usr/bin"
                                                    << "prefix/usr/bin2";
    // prefix/opt/bin is never created, so the install folder cannot be resolved and the program
    // folder is kept.
    QTest::newRow("prefix not installed") << "build/app"
                                          << "prefix/opt/bin"
                                          << "build/app";
    // Neither path exists. Even though the two strings are equal, the expected result is the
    // program folder, not the config folder.
    QTest::newRow("neither exists") << "gone/bin"
                                    << "gone/bin"
                                    << "gone/bin";
}

void TestSettingsLocation::folder()
{
    QFETCH(QString, program);
    QFETCH(QString, installedBin);
    QFETCH(QString, expected);
    // All three arguments and the expected value go through path(), so the comparison is between
    // absolute paths under the same root.
    QCOMPARE(SettingsLocation::Folder(path(program), path(installedBin), path("home/.config")),
             path(expected));
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
