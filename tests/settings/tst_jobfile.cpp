// Job files as an installer meets them: broken files are refused with the line and column of the
// fault counted from 1 (never a byte offset), files too large to be a job are refused before they
// are read, and members a job does not know are listed with what became of them.
#include "jobfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
const QString kMAC = QStringLiteral("02-4D-58-00-00-01");

// A good job, one preset to a line, so that each fault below has a line a reader can count:
// line 2 version, 3 devices, 4 selectedDevice, 5 tags, 6 "presets": [, 7..14 presets 1..8,
// 15 ], 16 inputNames, 17 displayNames, 18 edid.
QByteArray Job()
{
    // The only tag set is keyed COM, so it needs no device; both of its lists hold eight texts,
    // and the seven tags row removes one of them.
    QByteArray text = "{\n"
                      "  \"version\": 1,\n"
                      "  \"devices\": [\"[Hall] - [TCP] - [192.168.0.100] - [8000] - [1.2] - "
                      "[02-4D-58-00-00-01] - [x]\"],\n"
                      "  \"selectedDevice\": \"\",\n"
                      "  \"tags\": {\"COM\": {\"inputs\": [\"DVD\",\"\",\"\",\"\",\"\",\"\",\"\","
                      "\"\"], \"outputs\": [\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}},\n"
                      "  \"presets\": [\n";
    // Every preset line but the eighth ends in a comma. All routes are 1 to 8, so a row that
    // writes 9 or 0 into one fails at that route alone.
    for (int p = 1; p <= 8; ++p)
        text += QStringLiteral("    {\"name\": \"Setting%1\", \"routes\": [1,2,3,4,5,6,7,8]}%2\n")
                    .arg(p)
                    .arg(p < 8 ? "," : "")
                    .toUtf8();
    text += "  ],\n"
            "  \"inputNames\": [\"DVD\"],\n"
            "  \"displayNames\": [],\n"
            "  \"edid\": {\"EDID mode\": \"Select EDID\"}\n"
            "}\n";
    return text;
}

// Replaces the first match only. A pattern that is not found gives an empty array, which
// brokenFilesNameLineAndColumn refuses, so that row fails instead of testing the good job.
QByteArray Replaced(const QByteArray &before, const QByteArray &after)
{
    QByteArray text = Job();
    const qsizetype at = text.indexOf(before);
    return at < 0 ? QByteArray() : text.replace(at, before.size(), after);
}

// The whole job on one line: a line number alone would point nowhere.
QByteArray OneLine(QByteArray text)
{
    return text.replace("\n", "");
}

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}

// Bytes this process has read through system calls so far.
qint64 BytesRead()
{
    // Linux only; returns -1 when the file cannot be opened or has no rchar line. The count
    // includes this function's own reads, so callers compare a difference.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
} // namespace

class TestJobFile : public QObject {
    Q_OBJECT
private slots:
    void goodJobReads();
    void brokenFilesNameLineAndColumn_data();
    void brokenFilesNameLineAndColumn();
    void unknownMembersAreListed_data();
    void unknownMembersAreListed();
    void sizeLimit();
    void hugeFileIsRefusedUnread();
    void fifoIsRefusedWithoutBlocking();
};

// The good job must give no notes, so each note in unknownMembersAreListed comes from the one
// change its row makes.
void TestJobFile::goodJobReads()
{
    const JobFile::TLoad load = JobFile::Parse(Job());
    QVERIFY2(load.job, qPrintable(load.error));
    QVERIFY(load.notes.isEmpty());
    QCOMPARE(load.job->tags.value(QStringLiteral("COM")).inputs[0], QStringLiteral("DVD"));
    QCOMPARE(load.job->presets[7].name, QStringLiteral("Setting8"));
}

void TestJobFile::brokenFilesNameLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON: a comma missing")
        << Replaced("\"selectedDevice\": \"\",", "\"selectedDevice\": \"\"")
        << "line 5, column 4: not JSON: unterminated object";
    QTest::newRow("not JSON: cut short") << Job().left(Job().indexOf("\"presets\""))
                                         << "line 6, column 3: not JSON: unterminated object";
    QTest::newRow("not one object")
        << QByteArray("\n[1, 2]\n") << "line 1, column 1: file: must hold one JSON object";
    // A faulty value points at its key: the quote that opens version follows the two-space indent,
    // at column 3.
    QTest::newRow("version") << Replaced("\"version\": 1", "\"version\": 2")
                             << "line 2, column 3: version: must be 1";
    QTest::newRow("devices not a list") << Replaced("\"devices\": [", "\"devices\": 3, \"x\": [")
                                        << "line 3, column 3: devices: must be a list of texts";
    QTest::newRow("input out of range, preset 3")
        << Replaced("\"Setting3\", \"routes\": [1,2,3,4,5", "\"Setting3\", \"routes\": [1,2,3,4,9")
        << "line 9, column 45: presets[2].routes[4]: must be an input number 1 to 8";
    // A wrong type points at the key, column 6, just after the brace. A missing member, in the
    // next row, points at the brace of its object, column 5.
    QTest::newRow("a name is a number") << Replaced("\"name\": \"Setting6\"", "\"name\": 6")
                                        << "line 12, column 6: presets[5].name: must be a text";
    QTest::newRow("a name is missing") << Replaced("\"name\": \"Setting6\", ", "")
                                       << "line 12, column 5: presets[5].name: must be a text";
    // The second replace removes the comma after the seventh preset, which would otherwise trail;
    // the fault then points at the presets key.
    QTest::newRow("seven presets")
        << Replaced("    {\"name\": \"Setting8\", \"routes\": [1,2,3,4,5,6,7,8]}\n", "")
               .replace("7,8]},\n  ]", "7,8]}\n  ]")
        << "line 6, column 3: presets: must be a list of 8 presets";
    // On the tags line the inputs key starts at column 20. In the next row Bühne is three
    // characters shorter than Setting1, which moves column 45 back to 42.
    QTest::newRow("seven tags") << Replaced("[\"DVD\",\"\",", "[\"DVD\",")
                                << "line 5, column 20: tags.COM.inputs: must hold 8 texts";
    // Columns count characters: "Bühne" is five of them in six bytes (bytes would give 43).
    QTest::newRow("column after a non-ASCII name")
        << Replaced("\"Setting1\", \"routes\": [1,2,3,4,5", "\"Bühne\", \"routes\": [1,2,3,4,0")
        << "line 7, column 42: presets[0].routes[4]: must be an input number 1 to 8";
    // The preset 3 fault again, with every newline removed, so only the column tells where it is.
    QTest::newRow("one line: the column finds it")
        << OneLine(Replaced("\"Setting3\", \"routes\": [1,2,3,4,5",
                            "\"Setting3\", \"routes\": [1,2,3,4,9"))
        << "line 1, column 399: presets[2].routes[4]: must be an input number 1 to 8";
}

// The empty check catches a Replaced pattern that no longer matches the good job.
void TestJobFile::brokenFilesNameLineAndColumn()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QVERIFY(!json.isEmpty());
    const JobFile::TLoad load = JobFile::Parse(json);
    QVERIFY(!load.job);
    QCOMPARE(load.error, error);
    QVERIFY(!load.error.contains(QStringLiteral("byte")));
}

void TestJobFile::unknownMembersAreListed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("tagsImported"); // for rows about tags: of the owner named below
    QTest::addColumn<QString>("owner");

    QTest::newRow("root member") << Replaced("  \"version\": 1,\n",
                                             "  \"version\": 1,\n  \"comment\": \"site A\",\n")
                                 << "line 3: comment: not part of a job; not imported" << false
                                 << QString();
    QTest::newRow("preset member")
        << Replaced("\"Setting4\",", "\"Setting4\", \"colour\": \"red\",")
        << "line 10: presets[3].colour: not part of a job; not imported" << false << QString();
    QTest::newRow("tag set member")
        << Replaced("{\"COM\": {", "{\"COM\": {\"font\": 12, ")
        << "line 5: tags.COM.font: not part of a job; not imported" << true << "COM";
    // A MAC address missing from devices still has its tags imported; only the note warns about
    // it.
    QTest::newRow("tags of a device not in the list")
        << Replaced("\"tags\": {", "\"tags\": {\"02-4D-58-00-00-99\": {\"inputs\": "
                                   "[\"A\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"], \"outputs\": "
                                   "[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}, ")
        << "line 5: tags.02-4D-58-00-00-99: a device not in the device list; imported anyway "
           "(its tags apply once the device is added)"
        << true << "02-4D-58-00-00-99";
    // Hall is neither COM nor a MAC address, so its whole set is dropped and tagsImported is
    // false.
    QTest::newRow("tags of no device")
        << Replaced("\"tags\": {", "\"tags\": {\"Hall\": {\"inputs\": [], \"outputs\": []}, ")
        << "line 5: tags.Hall: neither COM nor a MAC address; not imported" << false << "Hall";
    QTest::newRow("EDID key of a file path")
        << Replaced("{\"EDID mode\"", "{\"EDID file\": \"/home/a/x.bin\", \"EDID mode\"")
        << "line 18: edid.EDID file: not one of the EDID selections a job carries; not imported"
        << false << QString();
}

// Every row must still load, with exactly one note; the tags check runs only where a row names an
// owner.
void TestJobFile::unknownMembersAreListed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, note);
    QFETCH(bool, tagsImported);
    QFETCH(QString, owner);
    const JobFile::TLoad load = JobFile::Parse(json);
    QVERIFY2(load.job, qPrintable(load.error));
    QCOMPARE(load.notes, QStringList{note});
    if (!owner.isEmpty())
        QCOMPARE(load.job->tags.contains(owner), tagsImported);
    QVERIFY(!load.job->edid.contains(QStringLiteral("EDID file")));
}

void TestJobFile::sizeLimit()
{
    QTemporaryDir dir;
    // Padding is blank space, which JSON allows: the limit, not the content, decides.
    const QByteArray job = Job();
    // The job plus its padding is exactly kMaxFileSize bytes, so a file at the limit must load,
    // and one byte more is refused.
    const QByteArray fits = job + QByteArray(JobFile::kMaxFileSize - job.size(), ' ');
    const JobFile::TLoad atLimit = JobFile::Load(Write(dir, "fits.json", fits));
    QVERIFY2(atLimit.job, qPrintable(atLimit.error));

    const QString over = Write(dir, "over.json", fits + ' ');
    const JobFile::TLoad refused = JobFile::Load(over);
    QVERIFY(!refused.job);
    QCOMPARE(
        refused.error,
        QStringLiteral("%1 is larger than a job file can be (at most 1048576 bytes)").arg(over));

    const JobFile::TLoad missing = JobFile::Load(dir.filePath("none.json"));
    QCOMPARE(missing.error, QStringLiteral("Unable to read %1: No such file or directory")
                                .arg(dir.filePath("none.json")));
}

void TestJobFile::hugeFileIsRefusedUnread()
{
    constexpr qint64 kHuge = 300LL * 1024 * 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.json"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kHuge)); // sparse: no disk space taken
    }
    // Load must read fewer than kMaxFileSize bytes in all, counting the read made by the second
    // BytesRead call, so it has to refuse the file by its size before reading it.
    const qint64 before = BytesRead();
    QVERIFY(before >= 0);
    const JobFile::TLoad load = JobFile::Load(path);
    QVERIFY(!load.job);
    QVERIFY(load.error.contains(QStringLiteral("larger than a job file")));
    QVERIFY2(BytesRead() - before < JobFile::kMaxFileSize,
             qPrintable(QString::number(BytesRead() - before)));
}

void TestJobFile::fifoIsRefusedWithoutBlocking()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe.json"));
    // With no writer on the pipe, opening it for reading would wait for one, so Load has to refuse
    // the path by its file type before opening it.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const JobFile::TLoad load = JobFile::Load(path);
    QVERIFY(!load.job);
    QCOMPARE(load.error, QStringLiteral("%1 is not a regular file").arg(path));
}

QTEST_GUILESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"
