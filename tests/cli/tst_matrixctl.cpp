// matrixctl as scripts use it: a separate process against the simulator, judged by its output
// and exit status.
#include "matrixctlrun.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

class TestMatrixctl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { FSim.reset(); }
    void routeThenReadBackOverTcp();
    void routeOverThePty();
    void statusListsEveryFact();
    void stoppedMatrixFailsWithTheConnectText();
    void badUsageExitsTwo_data();
    void badUsageExitsTwo();
    void refusedCommandExitsOne();
    void nullAddressIsRefused();

private:
    QStringList tcp() const
    {
        return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim->sim()->tcpPort())};
    }

    std::unique_ptr<mxsim::SimulatorThread> FSim;
};

void TestMatrixctl::init()
{
    mxsim::SimOptions options;
    options.tcpPort = 0;
    options.pty = true;
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

void TestMatrixctl::routeThenReadBackOverTcp()
{
    const TMatrixctlRun routed = RunMatrixctl(tcp() << "route"
                                                    << "3"
                                                    << "5");
    QCOMPARE(routed.code, 0);
    QCOMPARE(routed.out, QStringLiteral("output5: 3\n"));
    QCOMPARE(FSim->sim()->state().routes[4], uint8_t(3));

    const TMatrixctlRun read = RunMatrixctl(tcp() << "routes");
    QCOMPARE(read.code, 0);
    QCOMPARE(read.lines(), QStringList({"output1: 1", "output2: 2", "output3: 3", "output4: 4",
                                        "output5: 3", "output6: 6", "output7: 7", "output8: 8"}));
}

void TestMatrixctl::routeOverThePty()
{
    const TMatrixctlRun routed =
        RunMatrixctl({"--serial", FSim->sim()->ptyPath(), "route", "8", "1"});
    QCOMPARE(routed.code, 0);
    QCOMPARE(FSim->sim()->state().routes[0], uint8_t(8));
}

void TestMatrixctl::statusListsEveryFact()
{
    FSim->sim()->setOutputConnection(3, 0xFF);
    const TMatrixctlRun status = RunMatrixctl(tcp() << "status");
    QCOMPARE(status.code, 0);
    const QStringList lines = status.lines();
    QCOMPARE(lines.size(), 4 + 16);
    QCOMPARE(lines.mid(0, 4),
             QStringList({"power: on", "type: HDMI Matrix", "size: 8x8", "version: 1.10"}));
    QVERIFY(lines.contains("input1: connected"));
    QVERIFY(lines.contains("output3: not connected"));
}

void TestMatrixctl::stoppedMatrixFailsWithTheConnectText()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QElapsedTimer clock;
    clock.start();
    const TMatrixctlRun r = RunMatrixctl({"--tcp", address, "routes"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("Connect 127.0.0.1 failed"));
    QVERIFY(clock.elapsed() < 3500);
}

// 0.0.0.0 is "nothing chosen"; Linux would take it for this computer, where the simulator
// listens on the same port.
void TestMatrixctl::nullAddressIsRefused()
{
    const TMatrixctlRun r = RunMatrixctl(
        {"--tcp", QStringLiteral("0.0.0.0:%1").arg(FSim->sim()->tcpPort()), "route", "2", "2"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("Connect 0.0.0.0 failed"));
    QVERIFY(FSim->sim()->receivedFrames().isEmpty());
}

void TestMatrixctl::badUsageExitsTwo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no link") << QStringList{"routes"};
    QTest::newRow("port out of range") << QStringList{"--tcp", "127.0.0.1:1", "route", "9", "1"};
    QTest::newRow("unknown command") << QStringList{"--tcp", "127.0.0.1:1", "teleport"};
    QTest::newRow("switch without state") << QStringList{"--tcp", "127.0.0.1:1", "switch", "ir"};
    QTest::newRow("raw not hex") << QStringList{"--tcp", "127.0.0.1:1", "raw", "zz"};
}

void TestMatrixctl::badUsageExitsTwo()
{
    QFETCH(QStringList, args);
    QCOMPARE(RunMatrixctl(args).code, 2);
}

void TestMatrixctl::refusedCommandExitsOne()
{
    // Routing while the matrix is off is refused with 0xFF every time: five invalid replies.
    FSim->sim()->setPower(false);
    const TMatrixctlRun r = RunMatrixctl(tcp() << "raw"
                                               << "02 03 01 00 01 00");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("Send data failed!"));
    QVERIFY(r.out.startsWith("A5 5B 02 03 FF"));
}

QTEST_GUILESS_MAIN(TestMatrixctl)
#include "tst_matrixctl.moc"
