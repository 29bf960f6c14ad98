// Packages that must never half-upgrade a matrix, each driven through the upgrade procedure into
// the simulated matrix: a package with any fault is refused before its first frame, so no part
// of it is flashed; a part of an unknown type is announced and skipped, and the rest goes on.
#include "fwsimfixture.h"

#include "commandsession.h"
#include "fwupgrade.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// The reboot line grows while the matrix is down; log() cuts every line that starts with this text
// back to it.
const QString kMoving = QStringLiteral("System rebooting, please wait ...");
const QString kBad = QStringLiteral("Bad FW file!");
// Cutting part 2 here leaves its whole header and only 100 of its image bytes.
constexpr int kCut = Fw::kPartHeaderSize + 100;

// With announcedLength different from the image size, the header states a wrong length while its
// checksum still sums to zero.
QByteArray Part(Fw::TPartType type, uint16_t index, const QByteArray &image,
                uint32_t announcedLength)
{
    return TPartHeader::Make(type, index, 1, 0, announcedLength).toByteArray() +
           ScrambleImage(image);
}

QByteArray Part(Fw::TPartType type, uint16_t index, const QByteArray &image)
{
    return Part(type, index, image, uint32_t(image.size()));
}

// Two sound Slave parts, indexes 1 and 2, of 300 and 500 bytes.
const QByteArray kFirst = Part(Fw::TPartType::Slave, 1, TestImage(300, 1));
const QByteArray kSecond = Part(Fw::TPartType::Slave, 2, TestImage(500, 2));

// The log as the view shows it, the moving reboot line as one line.
class TRecordingView : public TUpgradeView {
public:
    void AddLine(const QString &line) override { lines << line; }
    // value gives an empty string when nothing has been logged yet.
    QString LastLine() const override { return lines.value(lines.size() - 1); }
    void ReplaceLastLine(const QString &line) override { lines.last() = line; }
    void SetGauge(const QString &, int) override {}
    void SetCaretVisible(bool) override {}
    void SetUpgradeEnabled(bool) override {}

    QStringList log() const
    {
        // A copy, so the recorded lines themselves are left as shown.
        QStringList shown = lines;
        for (QString &line : shown)
            if (line.startsWith(kMoving))
                line = kMoving;
        return shown;
    }
    QStringList lines;
};

// "CC SS PP" of each frame: command, sub-command and the low byte of P1.
QStringList Announced(const QList<QByteArray> &frames)
{
    // Bytes 2 to 4 of each frame, as upper-case hex separated by spaces.
    QStringList found;
    for (const QByteArray &f : frames)
        found << QString::fromLatin1(f.mid(2, 3).toHex(' ').toUpper());
    return found;
}
} // namespace

class TestFwPackageCheck : public QObject {
    Q_OBJECT
private slots:
    void packages_data();
    void packages();
};

void TestFwPackageCheck::packages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<qint64>("fileSize"); // grown sparse to this size when not 0
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<QStringList>("log");

    // Every faulty package gets this one line, with no frame, block or reboot.
    const QStringList refused{kBad};
    QTest::newRow("cut in part 2")
        << kFirst + kSecond.left(kCut) << qint64(0) << QStringList() << 0 << false << refused;
    // The header holds (its checksum was made with the wrong length), the image is too short.
    QTest::newRow("bad length in part 2")
        << kFirst + Part(Fw::TPartType::Slave, 2, TestImage(500, 2), 5000) << qint64(0)
        << QStringList() << 0 << false << refused;
    QTest::newRow("trailing bytes") << kFirst + kSecond + QByteArray("\r\n\x1A", 3) << qint64(0)
                                    << QStringList() << 0 << false << refused;
    QTest::newRow("zero-length image") << kFirst + Part(Fw::TPartType::Slave, 2, QByteArray())
                                       << qint64(0) << QStringList() << 0 << false << refused;
    // The file is grown past kMaxPackageSize, so it is refused by size before it is read.
    QTest::newRow("oversize") << kFirst + kSecond << qint64(Fw::kMaxPackageSize + 1)
                              << QStringList() << 0 << false << refused;
    // 300 bytes go as two blocks, 500 as two.
    QTest::newRow("unknown type in the middle")
        << kFirst + Part(Fw::TPartType(3), 1, TestImage(200, 3)) + kSecond << qint64(0)
        << QStringList{"20 02 01", "20 02 02", "80 02 0F", "01 01 00"} << 4 << true
        << QStringList{"Upgrading Part_2.1.1.0 ...",
                       "Part_2.1.1.0 upgrading complete",
                       "Upgrading Part_3.1.1.0 ...",
                       "Upgrading Part_2.2.1.0 ...",
                       "Part_2.2.1.0 upgrading complete",
                       kMoving,
                       "System reboot ok",
                       "Firmware upgrade successfully!"};
    QTest::newRow("sound package")
        << kFirst + kSecond << qint64(0)
        << QStringList{"20 02 01", "20 02 02", "80 02 0F", "01 01 00"} << 4 << true
        << QStringList{"Upgrading Part_2.1.1.0 ...",
                       "Part_2.1.1.0 upgrading complete",
                       "Upgrading Part_2.2.1.0 ...",
                       "Part_2.2.1.0 upgrading complete",
                       kMoving,
                       "System reboot ok",
                       "Firmware upgrade successfully!"};
}

void TestFwPackageCheck::packages()
{
    QFETCH(QByteArray, package);
    QFETCH(qint64, fileSize);
    QFETCH(QStringList, frames);
    QFETCH(int, blocks);
    QFETCH(bool, reboot);
    QFETCH(QStringList, log);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.fw"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
        // Resizing after the write keeps the real bytes at the front; the rest of the file is
        // sparse zeros.
        if (fileSize > 0)
            QVERIFY(file.resize(fileSize));
    }
    TFwSimFixture sim(TSimWire::Tcp);
    TCommandSession session(sim.link, sim.flags);
    TRecordingView view;
    TFirmwareUpgrade upgrade(sim.link, sim.flags, session, view);
    // Link messages reach the upgrade only through this connection.
    QObject::connect(&sim.link, &TCOMControl::message, &sim.link,
                     [&upgrade](int number, int wParam, int lParam, const QString &text) {
                         upgrade.OnLinkMessage(number, wParam, lParam, text);
                     });

    const TFirmwareUpgrade::TOutcome outcome = upgrade.Run(path);

    QCOMPARE(Announced(sim.sim->receivedFrames()), frames);
    QCOMPARE(sim.blocks().size(), blocks);
    // A frame with command 0x80 and sub-command 0x02 is expected exactly when a reboot is. Only
    // then is the outcome Succeeded.
    QCOMPARE(!sim.framesWith(0x80, 0x02).isEmpty(), reboot);
    QCOMPARE(view.log(), log);
    QCOMPARE(outcome,
             reboot ? TFirmwareUpgrade::TOutcome::Succeeded : TFirmwareUpgrade::TOutcome::Failed);
    // CommandIdle is back to true after every run, whether it was refused or went through.
    QVERIFY(sim.flags.CommandIdle);
}

QTEST_GUILESS_MAIN(TestFwPackageCheck)
#include "tst_fwpackagecheck.moc"
