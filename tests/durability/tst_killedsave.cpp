// A program killed at any moment of a save leaves the settings file either as it was before the
// save or as the save meant it, never a mix or a part of one.
#include "profilefile.h"
#include "settingscontent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {
constexpr int kKills = 50;
// Kills fall at random within this many saves' time, so that they land at every point of a save
// and after an even or odd number of whole ones, however fast this build and machine save.
constexpr int kSavesPerKillRange = 4;
constexpr int kMinRunMicroseconds = 15000;
constexpr int kProcessWaitMs = 10000;

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Which content a freshly opened file reads as, key by key; nothing when it reads as neither.
std::optional<TContent> ReadContent(const QString &path)
{
    TProfileFile file(path);
    QStringList sections = file.ReadSections();
    QStringList expected = SettingsSections();
    sections.sort();
    expected.sort();
    if (sections != expected)
        return std::nullopt;
    for (TContent content : {TContent::A, TContent::B}) {
        bool all = true;
        for (const TSettingValue &v : SettingsValues(content))
            all =
                all && file.ReadString(v.section, v.key, QStringLiteral("\x01missing")) == v.value;
        if (all)
            return content;
    }
    return std::nullopt;
}
} // namespace

class TestKilledSave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedSaveLeavesOldOrNewFile();

private:
    QByteArray FBytesA;
    QByteArray FBytesB;
    int FMaxRunMicroseconds = kMinRunMicroseconds;
};

void TestKilledSave::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(MX_SETTINGS_WRITER)));
    // The exact bytes of both contents as the save leaves them once the lists have moved to the
    // end of the file, where every later save keeps them.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("Settings.ini"));
    QVERIFY(SaveSettingsContent(path, TContent::A));
    QVERIFY(SaveSettingsContent(path, TContent::B));
    FBytesB = ReadBytes(path);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(SaveSettingsContent(path, TContent::A));
    const auto saveMicroseconds = int(clock.nsecsElapsed() / 1000);
    FMaxRunMicroseconds = std::max(kMinRunMicroseconds, kSavesPerKillRange * saveMicroseconds);
    FBytesA = ReadBytes(path);
    QVERIFY(SaveSettingsContent(path, TContent::B));
    QCOMPARE(ReadBytes(path), FBytesB);
    QVERIFY(FBytesA != FBytesB);
    QCOMPARE(SettingsValues(TContent::A).size(), 98);
}

void TestKilledSave::killedSaveLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.ini"));
    WriteBytes(path, FBytesA);

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u, kills within %d us", seed, FMaxRunMicroseconds);
    QRandomGenerator random(seed);
    int seen[2] = {0, 0};
    for (int kill = 1; kill <= kKills; ++kill) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(MX_SETTINGS_WRITER), {path});
        QVERIFY(writer.waitForStarted(kProcessWaitMs));
        QVERIFY(writer.waitForReadyRead(kProcessWaitMs));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(FMaxRunMicroseconds)));
        writer.kill();
        QVERIFY(writer.waitForFinished(kProcessWaitMs));
        // A writer that stopped on its own had a save refused: that is a failure, not a kill.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray bytes = ReadBytes(path);
        QVERIFY2(bytes == FBytesA || bytes == FBytesB,
                 qPrintable(QStringLiteral("kill %1: %2 bytes, neither content (A %3, B %4 bytes)")
                                .arg(kill)
                                .arg(bytes.size())
                                .arg(FBytesA.size())
                                .arg(FBytesB.size())));
        const auto content = ReadContent(path);
        QVERIFY2(content,
                 qPrintable(QStringLiteral("kill %1: does not read as either content").arg(kill)));
        QCOMPARE(bytes == FBytesA, *content == TContent::A);
        ++seen[int(*content)];
    }

    // Each kill that cut a save short leaves that save's temporary file behind. None of them is
    // named like the settings file, so no later open takes one for it.
    const QRegularExpression temporary(QStringLiteral("^Settings\\.ini\\.[A-Za-z0-9]{6}$"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    int leftovers = 0;
    for (const QString &name : files) {
        if (name == QLatin1String("Settings.ini"))
            continue;
        QVERIFY2(temporary.match(name).hasMatch(), qPrintable(name));
        ++leftovers;
    }
    qInfo("%d kills: %d left A, %d left B, %d left a temporary file", kKills, seen[0], seen[1],
          leftovers);
    // Both contents turning up shows the kills fell at different points of the saves.
    QVERIFY(seen[0] > 0 && seen[1] > 0);

    // And the next save goes through as if nothing had happened.
    QVERIFY(SaveSettingsContent(path, TContent::B));
    QCOMPARE(ReadBytes(path), FBytesB);
    QCOMPARE(ReadContent(path), std::optional<TContent>(TContent::B));
}

QTEST_GUILESS_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
