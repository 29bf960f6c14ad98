// Job files through the window: export from a set-up window, import into a window in an empty
// folder gives the same settings; bad files are refused with a message naming the field and leave
// Settings.ini as it was, byte for byte.
#include "formfixture.h"

#include "jobfile.h"
#include "profilefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {
// The device key of the job's tag set: it names the input tag section below, keys the JSON "tags"
// object and appears in the "seven tags" error path.
const QString kMAC = QStringLiteral("02-4D-58-00-00-01");

// The fixture's TCP settings plus one filled value per carried section, so that each part of a job
// has something to check. In3=DVD becomes inputs[2] and Setting2=Lecture becomes presets[1], both
// counted from zero.
QString SetUpSettings()
{
    return TFormFixture::tcpSettings() +
           QStringLiteral(
               "[Tag of Input - TCP:%1]\nIn1=\nIn2=\nIn3=DVD\nIn4=\nIn5=\nIn6=\nIn7=\nIn8=\n"
               "[Tag of Output - COM]\nOut1=Wall\nOut2=\nOut3=\nOut4=\nOut5=\nOut6=\n"
               "Out7=\nOut8=\n"
               "[Pre-Setting name]\nSetting2=Lecture\n"
               "[Pre-Setting value]\nvalue2=5,5,5,5,1,2,3,4\n"
               "[In device name]\nDevice1=DVD\nDevice2=Camera\n"
               "[Out display name]\nDisplay1=Wall\n"
               "[EDID setting]\nEDID mode=Select EDID\n")
               .arg(kMAC);
}

QByteArray FileBytes(const QString &path)
{
    // Returns the whole file, or an empty array if it cannot be opened; used for the byte-for-byte
    // comparison of Settings.ini.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks a form button found by its object name, as the operator would, instead of calling the
// slot.
void Click(TFormFixture &f, const char *name)
{
    QTest::mouseClick(f.form->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

// The parts of the settings a job carries, as the file holds them.
TJob Carried(const QString &path)
{
    // Reads only the parts a job carries from the settings file, so comparisons ignore everything
    // else in it.
    const TProfileFile file(path);
    return JobFile::Read(file);
}
} // namespace

class TestJobFileForm : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportIntoAnEmptyFolder();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void unknownMembersAreNamedBeforeImport();
};

// Round trip from one window to another: the target folder starts with no settings of its own, and
// the import's confirmation must list the preset change it is about to make.
void TestJobFileForm::exportThenImportIntoAnEmptyFolder()
{
    QTemporaryDir jobs;
    const QString job = jobs.filePath(QStringLiteral("site.json"));
    TFormFixture source;
    QVERIFY(source.startAll(SetUpSettings()));
    source.dialogs.answerFile(job);
    Click(source, "btnJobExport");
    QVERIFY(QFile::exists(job));
    // Taken from the source's Settings.ini rather than from the job file, so the later equality
    // covers export, import and the target's own writing.
    const TJob exported = Carried(source.settingsPath());
    QCOMPARE(exported.tags.value(kMAC).inputs[2], QStringLiteral("DVD"));
    QCOMPARE(exported.presets[1].name, QStringLiteral("Lecture"));

    TFormFixture target;
    QVERIFY(target.startAll(QString()));
    target.dialogs.answerFile(job);
    target.dialogs.answerConfirm(true);
    Click(target, "btnJobImport");
    // Every dialog the window raised, in the order it raised them.
    const auto shown = target.dialogs.shown();
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const auto &s) {
        return s.kind == TScriptedDialogs::TKind::Confirm &&
               s.text.contains(QStringLiteral("Preset 2: \"Setting2\" 1,2,3,4,5,6,7,8 -> "
                                              "\"Lecture\" 5,5,5,5,1,2,3,4"));
    }));
    // Checked twice: once after the import and again after close, since closing writes the
    // window's settings back.
    QCOMPARE(Carried(target.settingsPath()), exported);
    // The window shows what it imported, and writes it back the same way.
    QVERIFY(target.form->close());
    QCOMPARE(Carried(target.settingsPath()), exported);
}

// Each row pairs a job file with a fragment of the error it must raise. Every row except "not
// JSON" starts from a valid job made from SetUpSettings and changes one field.
void TestJobFileForm::badFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    // The scratch folder is gone when this function returns; only the JSON built from it, held by
    // value in the rows, outlives it.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("Settings.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SetUpSettings().toLatin1());
    }
    const QJsonObject good = QJsonDocument::fromJson(JobFile::ToJson(Carried(path))).object();
    // Copies the good job, applies one edit and serialises the result, so each row differs from a
    // valid file in one place only.
    const auto changed = [&good](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject root = good;
        edit(root);
        return QJsonDocument(root).toJson();
    };

    // Cut off after the first member; the message must give the parse position.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << "line 1, column 15: not JSON";
    QTest::newRow("devices not a list")
        << changed([](QJsonObject &r) { r["devices"] = 3; }) << "devices: must be a list of texts";
    QTest::newRow("preset name a number") << changed([](QJsonObject &r) {
        QJsonArray presets = r["presets"].toArray();
        QJsonObject p = presets[0].toObject();
        p["name"] = 12;
        presets[0] = p;
        r["presets"] = presets;
    }) << ": presets[0].name: must be a text";
    QTest::newRow("route out of range") << changed([](QJsonObject &r) {
        QJsonArray presets = r["presets"].toArray();
        QJsonObject p = presets[2].toObject();
        QJsonArray routes = p["routes"].toArray();
        // Route 9 is one past the eight inputs.
        routes[4] = 9;
        p["routes"] = routes;
        presets[2] = p;
        r["presets"] = presets;
    }) << "presets[2].routes[4]: must be an input number 1 to 8";
    QTest::newRow("seven tags") << changed([](QJsonObject &r) {
        QJsonObject tags = r["tags"].toObject();
        QJsonObject set = tags[kMAC].toObject();
        QJsonArray inputs = set["inputs"].toArray();
        // Leaves seven input tags where eight are needed.
        inputs.removeLast();
        set["inputs"] = inputs;
        tags[kMAC] = set;
        r["tags"] = tags;
    }) << "tags.02-4D-58-00-00-01.inputs: must hold 8 texts";
    QTest::newRow("wrong version")
        << changed([](QJsonObject &r) { r["version"] = 2; }) << "version: must be 1";
}

// Members a job does not know are listed in the confirmation: a top-level comment, which is
// dropped, and a tag set for a device not in the device list, which is kept.
void TestJobFileForm::unknownMembersAreNamedBeforeImport()
{
    TFormFixture f;
    QVERIFY(f.startAll(SetUpSettings()));
    QJsonObject root = QJsonDocument::fromJson(JobFile::ToJson(Carried(f.settingsPath()))).object();
    root["comment"] = "site A";
    QJsonObject tags = root["tags"].toObject();
    // A copy of the known device's tags, so its In3 is also DVD, as checked at the end.
    tags["02-4D-58-00-00-99"] = tags[kMAC];
    root["tags"] = tags;
    const QString job = f.dir.filePath(QStringLiteral("site.json"));
    {
        QFile file(job);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
    }
    f.dialogs.answerFile(job);
    f.dialogs.answerConfirm(true);
    Click(f, "btnJobImport");
    const auto shown = f.dialogs.shown();
    // The first confirmation among the dialogs; the test fails if none was shown.
    const auto confirm = std::find_if(shown.begin(), shown.end(), [](const auto &s) {
        return s.kind == TScriptedDialogs::TKind::Confirm;
    });
    QVERIFY(confirm != shown.end());
    QVERIFY2(confirm->text.contains(QStringLiteral("In the job file:\nline 2: comment: not part "
                                                   "of a job; not imported")),
             qPrintable(confirm->text));
    QVERIFY2(confirm->text.contains(QStringLiteral("tags.02-4D-58-00-00-99: a device not in the "
                                                   "device list; imported anyway")),
             qPrintable(confirm->text));
    // What was imported anyway is in the file, under the device's own section name.
    const TProfileFile ini(f.settingsPath());
    QCOMPARE(ini.ReadString(QStringLiteral("Tag of Input - TCP:02-4D-58-00-00-99"),
                            QStringLiteral("In3")),
             QStringLiteral("DVD"));
}

void TestJobFileForm::badFilesChangeNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    TFormFixture f;
    QVERIFY(f.startAll(SetUpSettings()));
    const QString job = f.dir.filePath(QStringLiteral("bad.json"));
    {
        QFile file(job);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // The snapshot is taken before the click, so any write by a refused import shows as a
    // difference.
    const QByteArray before = FileBytes(f.settingsPath());
    f.dialogs.answerFile(job);
    f.dialogs.answerConfirm(true);
    Click(f, "btnJobImport");

    // Exactly two dialogs, the second an error: no confirmation is reached for a bad file.
    QCOMPARE(f.dialogs.shown().size(), size_t(2));
    QCOMPARE(f.dialogs.shown()[1].kind, TScriptedDialogs::TKind::Error);
    QVERIFY2(f.dialogs.shown()[1].text.contains(message), qPrintable(f.dialogs.shown()[1].text));
    QCOMPARE(FileBytes(f.settingsPath()), before);
}

QTEST_MAIN(TestJobFileForm)
#include "tst_jobfile_form.moc"
