// matrix-sim as a process: the stdout lines scripts parse, the options, --log and --state.
#include "simclient.h"
#include "simframes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace mxsim;

// Starts matrix-sim as a separate program and checks its help text, its exit codes, its stdout
// lines, its pty link, and the log and state files it writes.
class TstSimProcess : public QObject {
    Q_OBJECT
private slots:
    void help()
    {
        QProcess p;
        // MATRIX_SIM is a build-time macro holding the program path.
        p.start(QStringLiteral(MATRIX_SIM), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Each option and fault keyword listed here must appear in the help text.
        for (const char *word : {"--tcp", "--pty-link", "--udp-bind", "--fault", "--display-edid",
                                 "--state", "--log", "--baud", "edid-block", "split:N"})
            QVERIFY2(text.contains(QLatin1String(word)), word);
        // The same QProcess is started again after the first run has finished. An unknown fault
        // action must end the program with exit code 2.
        p.start(QStringLiteral(MATRIX_SIM),
                {QStringLiteral("--fault"), QStringLiteral("02:03=explode")});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
    }

    void run()
    {
        QTemporaryDir dir;
        // The pty link, the log and the state file all live in a temporary folder that is removed
        // when the test ends.
        const QString link = dir.filePath(QStringLiteral("ttyMX")),
                      log = dir.filePath(QStringLiteral("rx.log")),
                      state = dir.filePath(QStringLiteral("state.txt"));
        QProcess p;
        // Port 0 lets the system choose a free port. --routes gives one input per output,
        // --input-state sets input 3's connection, and the fault drops the first 02:03 frame.
        p.start(QStringLiteral(MATRIX_SIM),
                {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                 QStringLiteral("--pty-link"), link, QStringLiteral("--log"), log,
                 QStringLiteral("--state"), state, QStringLiteral("--routes"),
                 QStringLiteral("8,7,6,5,4,3,2,1"), QStringLiteral("--input-state"),
                 QStringLiteral("3=01"), QStringLiteral("--fault"),
                 QStringLiteral("02:03@1=drop")});
        QVERIFY(p.waitForStarted(5000));
        QString out;
        // Stdout is collected until the "ready" line. If the program stays silent for 5 s the loop
        // ends and the regex checks below fail with the output shown.
        while (!out.contains(QLatin1String("ready\n")) && p.waitForReadyRead(5000))
            out += QString::fromUtf8(p.readAllStandardOutput());
        // The port actually bound appears only in this line, so the client connects to the port
        // captured here.
        const auto tcp = QRegularExpression(QStringLiteral("^tcp: 127\\.0\\.0\\.1:(\\d+)$"),
                                            QRegularExpression::MultilineOption)
                             .match(out);
        QVERIFY2(tcp.hasMatch(), qPrintable(out));
        const auto pty = QRegularExpression(QStringLiteral("^pty: (/dev/pts/\\d+)$"),
                                            QRegularExpression::MultilineOption)
                             .match(out);
        QVERIFY2(pty.hasMatch(), qPrintable(out));
        // The --pty-link path must be a symbolic link to the pty that was announced.
        QCOMPARE(QFileInfo(link).symLinkTarget(), pty.captured(1));

        RawClient c;
        QVERIFY(c.connectTo(quint16(tcp.captured(1).toUInt())));
        // Output 1 reads 8, the first entry of --routes. Input 3 reads 1, from --input-state.
        QCOMPARE(byteAt(c.exchange(makeFrame(0x02, 0x01, 1), 13), 6), uint8_t(8));
        QCOMPARE(byteAt(c.exchange(makeFrame(0x01, 0x04, 3), 13), 6), uint8_t(1));
        const QByteArray route = makeFrame(0x02, 0x03, 4, 1);
        // A 300 ms wait is enough when no answer is expected.
        QVERIFY(c.exchange(route, 13, 300).isEmpty()); // the fault: first one dropped
        // The rule fires only on the first 02:03, so the repeated frame is answered.
        QCOMPARE(c.exchange(route, 13).size(), 13);

        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromLatin1(logFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Every received frame is logged, the dropped one included, as four lines of upper-case
        // hex. The first checksum is FC because 0xA5+0x5B+02+01+01 = 0x104.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("A5 5B 02 01 01 00 00 00 00 00 00 00 FC"));
        QCOMPARE(lines[3], hexUpper(route));
        QFile stateFile(state);
        QVERIFY(stateFile.open(QIODevice::ReadOnly));
        const QString st = QString::fromLatin1(stateFile.readAll());
        // route.1=4 comes from the answered 02:03 (input 4 to output 1), and route.2=7 comes from
        // --routes.
        QVERIFY2(st.contains(QLatin1String("\nroute.1=4\n")) &&
                     st.contains(QLatin1String("\nroute.2=7\n")),
                 qPrintable(st));
        QVERIFY(st.contains(QLatin1String("\ninput.3.connection=01\n")));

        // On terminate the program must exit normally with code 0 and remove its link.
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // exists follows the link, so isSymLink is checked too, which also catches a dangling link
        // left behind.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TstSimProcess)
#include "tst_simprocess.moc"
