// matrixctl's EDID commands as a script runs them: a real process against the simulator.
#include "edidfixtures.h"
#include "matrixctlrun.h"
#include "simulator.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns bytes 2 to 9 as spaced upper-case hex, such as "03 08 F0 00 00 00 00 00". A frame's
// first two bytes take no part in any comparison.
QString head(const QByteArray &frame)
{
    return QString::fromLatin1(frame.mid(2, 8).toHex(' ').toUpper());
}
} // namespace

class TestEdidCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readWritesTheDisplaysEdid_data();
    void readWritesTheDisplaysEdid();
    void downloadStoresTheFile();
    void downloadRefusesABadFile();
    void modeFrames_data();
    void modeFrames();
    void copyFrames();
    void copyFromOutputWithoutDisplay();
    void poweredOffMatrixIsRefused();
    void usageMistakes_data();
    void usageMistakes();

private:
    TMatrixctlRun run(const QStringList &args, bool pty = false);
    QStringList sentAfterPowerQuery() const;

    std::unique_ptr<mxsim::Simulator> FSim;
    // One directory for the test object's whole life, so files from earlier test functions remain.
    // Each test writes under its own file name.
    QTemporaryDir FDir;
};

void TestEdidCli::init()
{
    mxsim::SimOptions options;
    // Port 0 lets the system choose a free port, which tcpPort reports. The pty is opened too, so
    // one simulator serves both kinds of link.
    options.tcpPort = 0;
    options.pty = true;
    FSim = std::make_unique<mxsim::Simulator>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

void TestEdidCli::cleanup()
{
    // Drops the simulator, so the next init starts one with no recorded frames and unchanged
    // state.
    FSim.reset();
}

TMatrixctlRun TestEdidCli::run(const QStringList &args, bool pty)
{
    // Uses --serial with the simulator's pty path, or --tcp with the loopback port it listens on.
    const QStringList link =
        pty ? QStringList{"--serial", FSim->ptyPath()}
            : QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim->tcpPort())};
    return RunMatrixctl(link + args);
}

QStringList TestEdidCli::sentAfterPowerQuery() const
{
    QStringList out;
    for (const QByteArray &f : FSim->receivedFrames())
        out << head(f);
    // Only the first frame is dropped, and only when it starts with 10 01. A second such frame
    // stays in the list and would fail the comparisons.
    if (!out.isEmpty() && out.first().startsWith("10 01"))
        out.removeFirst();
    return out;
}

void TestEdidCli::readWritesTheDisplaysEdid_data()
{
    QTest::addColumn<bool>("pty");
    QTest::newRow("tcp") << false;
    QTest::newRow("pty") << true;
}

void TestEdidCli::readWritesTheDisplaysEdid()
{
    QFETCH(bool, pty);
    const QByteArray display = EdidFixtures::real("vizio-viz0050.bin");
    // Output 2's display carries a real fixture. The written file must equal it byte for byte, and
    // the standard output must contain both strings checked below.
    FSim->setDisplayEdid(2, display);
    const QString path = FDir.filePath("read.bin");
    const TMatrixctlRun r = run({"edid-read", "2", path}, pty);
    QCOMPARE(r.code, 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), display);
    QVERIFY(r.out.contains("VO370M"));
    QVERIFY(r.out.contains("1920x1080 @ 59.934 Hz"));
}

void TestEdidCli::downloadStoresTheFile()
{
    const TMatrixctlRun r =
        run({"edid-download", "user2", EdidFixtures::dir() + "/acer-acr0000.bin"});
    QCOMPARE(r.code, 0);
    // user2 ends up in the simulator's user memory at index 1.
    QCOMPARE(sentAfterPowerQuery(),
             (QStringList{"03 08 F0 00 00 00 00 00", "03 07 00 F2 00 00 00 00"}));
    QCOMPARE(FSim->state().userMemory[1], EdidFixtures::real("acer-acr0000.bin"));

    // A 257-byte file sends its 256 record bytes.
    const QString path = FDir.filePath("257.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The fixture plus a newline makes 257 bytes. The extra byte must not be stored, so the input
    // memory at index 4 must equal the fixture alone.
    f.write(EdidFixtures::real("lg-gsm0001.bin") + '\n');
    f.close();
    QCOMPARE(run({"edid-download", "all", path}).code, 0);
    QCOMPARE(FSim->state().inputEdid[4].memory, EdidFixtures::real("lg-gsm0001.bin"));
}

void TestEdidCli::downloadRefusesABadFile()
{
    const TMatrixctlRun r = run({"edid-download", "1", EdidFixtures::dir() + "/benq-bnq7685.bin"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("EDID content error."));
    // Refused with exit 1 before any frame, not even the power query, so the file is checked
    // before the link is used.
    QVERIFY(FSim->receivedFrames().isEmpty());
}

void TestEdidCli::modeFrames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("frame");
    // Each row gives the edid-mode arguments and the second frame expected. The first two rows
    // show that a mode's text and its number send the same frame.
    QTest::newRow("by text") << QStringList{"4", "1080p, HD Audio 7.1"}
                             << "03 02 06 F0 04 00 00 00";
    QTest::newRow("by number") << QStringList{"4", "6"} << "03 02 06 F0 04 00 00 00";
    QTest::newRow("user2 on all") << QStringList{"all", "User2"} << "03 01 00 F2 00 00 00 00";
    QTest::newRow("default on 7") << QStringList{"7", "default"} << "03 0A 07 00 00 00 00 00";
    QTest::newRow("default on all")
        << QStringList{"all", "Default EDID"} << "03 09 FE 00 00 00 00 00";
}

void TestEdidCli::modeFrames()
{
    QFETCH(QStringList, args);
    QFETCH(QString, frame);
    const TMatrixctlRun r = run(QStringList{"edid-mode"} + args);
    QCOMPARE(r.code, 0);
    // Every mode change sends the same 03 08 frame first, right after the power query.
    QCOMPARE(sentAfterPowerQuery(), (QStringList{"03 08 F0 00 00 00 00 00", frame}));
}

void TestEdidCli::copyFrames()
{
    const TMatrixctlRun r = run({"edid-copy", "2", "5"});
    QCOMPARE(r.code, 0);
    // Copying sends a 01 05 frame naming the source output first. The next test shows the command
    // stopping after that frame when the output has no display.
    QCOMPARE(sentAfterPowerQuery(),
             (QStringList{"01 05 02 00 00 00 00 00", "03 08 F0 00 00 00 00 00",
                          "03 04 02 00 05 00 00 00"}));
}

void TestEdidCli::copyFromOutputWithoutDisplay()
{
    // Output 3 is set to report no display. The run must end with exit 1 after the single 01 05 03
    // frame.
    FSim->setOutputConnection(3, 0xFF);
    const TMatrixctlRun r = run({"edid-copy", "3", "all"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("EDID can not be read because output not connected. Output3"));
    QCOMPARE(sentAfterPowerQuery(), QStringList{"01 05 03 00 00 00 00 00"});
}

void TestEdidCli::poweredOffMatrixIsRefused()
{
    FSim->setPower(false);
    const TMatrixctlRun r = run({"edid-mode", "1", "3"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("System is power off, please turn it on first."));
    // With the power off, nothing is sent beyond the power query, which sentAfterPowerQuery
    // removes.
    QCOMPARE(sentAfterPowerQuery(), QStringList());
}

void TestEdidCli::usageMistakes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read: output 9") << QStringList{"edid-read", "9", "x.bin"};
    QTest::newRow("read: no file") << QStringList{"edid-read", "1"};
    QTest::newRow("download: user3") << QStringList{"edid-download", "user3", "x.bin"};
    QTest::newRow("mode: user memory") << QStringList{"edid-mode", "user1", "3"};
    QTest::newRow("mode: unknown") << QStringList{"edid-mode", "1", "Auto EDID"};
    QTest::newRow("copy: to user memory") << QStringList{"edid-copy", "1", "user1"};
}

void TestEdidCli::usageMistakes()
{
    QFETCH(QStringList, args);
    const TMatrixctlRun r = run(args);
    // Exit 2 marks a usage mistake, apart from the 1 of a refused command. No frame at all may be
    // sent, so arguments are checked before the link is used.
    QCOMPARE(r.code, 2);
    QVERIFY(FSim->receivedFrames().isEmpty());
}

// No GUI application object is needed: the tests only start processes and a simulator.
QTEST_GUILESS_MAIN(TestEdidCli)
#include "tst_edidcli.moc"
