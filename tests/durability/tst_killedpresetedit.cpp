// A preset edit and the "Display tag" option are in Settings.ini the moment they are made: the
// window killed right after them (SIGKILL, no close, no save on exit) leaves them in the file,
// each in its own line's place, every other line as it was.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kStepMs = 20000;

QStringList Lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
}

bool WaitForWord(QProcess &process, const QByteArray &word)
{
    while (process.state() == QProcess::Running) {
        if (process.canReadLine())
            return process.readLine().trimmed() == word;
        process.waitForReadyRead(kStepMs);
    }
    return false;
}
} // namespace

class TestKilledPresetEdit : public QObject {
    Q_OBJECT
private slots:
    void editSurvivesAKill();
};

void TestKilledPresetEdit::editSurvivesAKill()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Settings.ini"));
    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(QStringLiteral(MX_PRESET_EDITOR), {dir.path()});
    QVERIFY(editor.waitForStarted(kStepMs));
    QVERIFY2(WaitForWord(editor, "shown"), "the window did not come up");
    const QStringList before = Lines(settings);
    QVERIFY(before.contains(QStringLiteral("Setting3=Setting3")));
    QVERIFY(before.contains(QStringLiteral("value3=1,2,3,4,5,6,7,8")));

    editor.write("edit\n");
    QVERIFY2(WaitForWord(editor, "edited"), "the edit did not finish");
    editor.kill();
    QVERIFY(editor.waitForFinished(kStepMs));
    QCOMPARE(editor.exitStatus(), QProcess::CrashExit);

    QStringList expected = before;
    expected[expected.indexOf(QStringLiteral("Setting3=Setting3"))] =
        QStringLiteral("Setting3=Killed mid-show");
    expected[expected.indexOf(QStringLiteral("value3=1,2,3,4,5,6,7,8"))] =
        QStringLiteral("value3=4,4,4,4,4,4,4,4");
    const qsizetype option = expected.indexOf(QStringLiteral("[Display tag]")) + 1;
    QCOMPARE(expected.value(option), QStringLiteral("Value=0"));
    expected[option] = QStringLiteral("Value=1");
    QCOMPARE(Lines(settings), expected);
}

QTEST_GUILESS_MAIN(TestKilledPresetEdit)
#include "tst_killedpresetedit.moc"
