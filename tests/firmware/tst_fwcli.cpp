// matrixctl's firmware commands as scripts use them: a separate process, judged by its output,
// its exit status and what the simulated matrix received.
#include "fwmerge.h"
#include "fwpackage.h"
#include "matrixctlrun.h"
#include "simulator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Writes data as name inside dir and returns the path. A file that cannot be fully written stops
// the whole test run through qFatal.
QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Deterministic bytes: byte i is (13·i + seed) mod 256, so seed 1 gives 1, 14, 27, …. Different
// seeds give different images of the same size.
QByteArray Image(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + seed) & 0xFF);
    return data;
}
} // namespace

class TestFwCli : public QObject {
    Q_OBJECT
private slots:
    void mergeThenInfo();
    void infoFindsBadHeader();
    void upgradeOverThePty();
    void badPackageSendsNothing();
    void fifoPathsAreRefusedAtOnce_data();
    void fifoPathsAreRefusedAtOnce();
};

void TestFwCli::mergeThenInfo()
{
    QTemporaryDir dir;
    const QString main = Write(dir, "main.bin", Image(1000, 1));
    const QString slave = Write(dir, "slave.bin", Image(300, 2));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    const TMatrixctlRun merged = RunMatrixctl(
        {"fw-merge", "--main", main + ":2.0", "--slave1", slave + ":1.4", "--out-dir", out});
    QCOMPARE(merged.code, 0);
    // The package name is built from the versions given after the colons: main 2.0 gives MM2.0,
    // slave1 1.4 gives MS1.4.
    const QString package = out + "/Quorvale_MM2.0_MS1.4.fw";
    QCOMPARE(merged.lines(), (QStringList{"Main MCU firmware: " + main + " loaded",
                                          "Main MCU firmware merged, ver2.0",
                                          "Slave MCU1 firmware: " + slave + " loaded",
                                          "Slave MCU1 firmware merged, ver1.4",
                                          "Firmware merged complete, save to file: " + package}));

    // Without --force and without a terminal to ask, an existing package is kept.
    const TMatrixctlRun again = RunMatrixctl(
        {"fw-merge", "--main", main + ":2.0", "--slave1", slave + ":1.4", "--out-dir", out});
    QCOMPARE(again.code, 1);
    QCOMPARE(again.lines().last(), QString("Save canceled"));
    // The question goes to stderr, while the "Save canceled" line goes to stdout.
    QVERIFY(again.err.contains("exists, overwrite it?"));

    const TMatrixctlRun info = RunMatrixctl({"fw-info", package});
    QCOMPARE(info.code, 0);
    const QStringList parts = info.lines();
    QCOMPARE(parts.size(), 2);
    QVERIFY(
        parts[0].startsWith("offset 0: Part_1.1.2.0  type 1  index 1  version 2.0  length 1000"));
    // Offset 1143 is the 143-byte header plus the 1000-byte main image: the second part starts
    // right after the first part's image.
    QVERIFY(
        parts[1].startsWith("offset 1143: Part_2.1.1.4  type 2  index 1  version 1.4  length 300"));
    QVERIFY(parts[1].endsWith("ok"));

    const TMatrixctlRun json = RunMatrixctl({"--json", "fw-info", package});
    QCOMPARE(json.code, 0);
    // With --json, stdout is one JSON document whose "parts" array carries the same fields as the
    // text lines.
    const QJsonArray listed = QJsonDocument::fromJson(json.out.toUtf8())["parts"].toArray();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[1]["offset"].toInt(), 1143);
    QCOMPARE(listed[1]["version"].toString(), QStringLiteral("1.4"));
    QCOMPARE(listed[1]["length"].toInt(), 300);
    QCOMPARE(listed[1]["status"].toString(), QStringLiteral("ok"));
}

void TestFwCli::infoFindsBadHeader()
{
    QTemporaryDir dir;
    // Two Slave parts with 10-byte images. The second gets only its header, so the file ends right
    // after it.
    QByteArray package = TPartHeader::Make(Fw::TPartType::Slave, 1, 1, 0, 10).toByteArray() +
                         ScrambleImage(Image(10, 3));
    package += TPartHeader::Make(Fw::TPartType::Slave, 2, 1, 0, 10).toByteArray();
    package[153 + 130] = 7; // index of the second part, checksum left as it was
    // The changed byte leaves the second header's sum off zero. fw-info still lists both parts but
    // exits 1.
    const TMatrixctlRun info = RunMatrixctl({"fw-info", Write(dir, "bad.fw", package)});
    QCOMPARE(info.code, 1);
    const QStringList parts = info.lines();
    QCOMPARE(parts.size(), 2);
    QVERIFY(parts[1].contains("BAD"));
}

void TestFwCli::upgradeOverThePty()
{
    // The simulator listens only on a pseudo-terminal, and its reboot silence is cut to 200 ms.
    mxsim::SimOptions options;
    options.tcp = false;
    options.pty = true;
    options.config.rebootSilenceMs = 200;
    mxsim::SimulatorThread sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));

    QTemporaryDir dir;
    const QByteArray image = Image(700, 4);
    const QByteArray package =
        TPartHeader::Make(Fw::TPartType::Slave, 1, 1, 4, 700).toByteArray() + ScrambleImage(image);
    // The shipped reboot grace (10 s) runs: the command line keeps the program's timings.
    const TMatrixctlRun run =
        RunMatrixctl({"--serial", sim.sim()->ptyPath(), "fw-upgrade", Write(dir, "s.fw", package)});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.lines(),
             (QStringList{"Upgrading Part_2.1.1.4 ...", "Part_2.1.1.4 upgrading complete",
                          "System rebooting, please wait .../", "System reboot ok",
                          "Firmware upgrade successfully!"}));
    // Progress goes to stderr; only the step lines go to stdout.
    QVERIFY(run.err.contains("Upgrading Part_2.1 100%"));
    const auto parts = sim.sim()->state().firmwareParts;
    QCOMPARE(parts.size(), 1);
    // The matrix ends up holding the original image, not the scrambled bytes stored in the
    // package.
    QCOMPARE(parts[0].image, image);
    QCOMPARE(sim.sim()->state().reboots, 1);
}

void TestFwCli::badPackageSendsNothing()
{
    mxsim::SimOptions options;
    // Port 0 lets the simulator take a free port, read back through tcpPort().
    options.tcpPort = 0;
    mxsim::SimulatorThread sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QTemporaryDir dir;
    const TMatrixctlRun run =
        RunMatrixctl({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.sim()->tcpPort()),
                      "fw-upgrade", Write(dir, "bad.fw", QByteArray(200, 'x'))});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.lines(), QStringList{"Bad FW file!"});
    QVERIFY(!run.err.isEmpty());
    // The package is refused before any frame reaches the matrix.
    QVERIFY(sim.sim()->receivedFrames().isEmpty());
}

void TestFwCli::fifoPathsAreRefusedAtOnce_data()
{
    QTest::addColumn<QStringList>("args"); // "FIFO" stands for the FIFO's path
    QTest::newRow("fw-info") << QStringList{"fw-info", "FIFO"};
    QTest::newRow("fw-upgrade") << QStringList{"fw-upgrade", "FIFO"};
    QTest::newRow("fw-merge") << QStringList{"fw-merge", "--main", "FIFO", "--out-dir", "."};
    QTest::newRow("edid-download") << QStringList{"edid-download", "1", "FIFO"};
}

void TestFwCli::fifoPathsAreRefusedAtOnce()
{
    QFETCH(QStringList, args);
    // A run that blocked on the FIFO would not finish. This value is what RunMatrixctl is given
    // for this run.
    constexpr int kPromptMs = 10000;
    QTemporaryDir dir;
    // Nobody ever writes to it: an ordinary open would wait for a writer for ever.
    const QString fifo = dir.filePath("pipe.bin");
    // The FIFO is made with mode 0600; mkfifo returns 0 on success.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Whole-argument patterns replace only the placeholders. The "." becomes the temporary folder,
    // so fw-merge's --out-dir exists.
    args.replaceInStrings(QRegularExpression("^FIFO$"), fifo);
    args.replaceInStrings(QRegularExpression("^\\.$"), dir.path());
    // Nothing listens on the discard port: no command may get as far as the link.
    const TMatrixctlRun run = RunMatrixctl(QStringList{"--tcp", "127.0.0.1:9"} + args, kPromptMs);
    QCOMPARE(run.code, 1);
    // The refusal may appear on either stream, so both are searched; on failure both are shown.
    QVERIFY2((run.out + run.err).contains(fifo + " is not a regular file"),
             qPrintable(run.out + run.err));
}

QTEST_GUILESS_MAIN(TestFwCli)
#include "tst_fwcli.moc"
