// What matrixctl tells a script when the matrix refuses (status FF), stays silent or is off:
// stdout, stderr and exit status of each command line, as a separate process against the
// simulator with faults injected; with --json every outcome is one object of a fixed shape.
#include "matrixctlrun.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A matrix that answers nothing at all, and the status-FF refusals of the matrix.
const QString kSilent = QStringLiteral("any=drop");
// Used by the route rows; the expected messages show every one of the 5 attempts being refused.
const QString kRefusesRoutes = QStringLiteral("02:03=status:FF");
// Input 3's connection query is the third to fifth... of its kind: inputs 1 and 2 take one each.
const QString kRefusesInput3 = QStringLiteral("01:04@3-7=status:FF");

// Rewrites matrixctl's JSON as one compact line so indentation does not matter. QJsonObject keeps
// its keys sorted, so the expected strings list their members alphabetically, e.g. "error", "ok",
// "results".
QString Compact(const QString &json)
{
    return QString::fromUtf8(QJsonDocument::fromJson(json.toUtf8()).toJson(QJsonDocument::Compact));
}

// This is the start of a powered, healthy matrix's status report; the refused-query row appends
// the input, output and switch lines to it.
const QString kOnStatus =
    QStringLiteral("power: on\ntype: HDMI Matrix\nsize: 8x8\nversion: 1.10\n");
} // namespace

// initTestCase writes the settings and job files once into FDir, and every row shares them; init
// starts a fresh simulator on a free TCP port for each test, and cleanup destroys it.
class TestMatrixctlOutcomes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { FSim.reset(); }
    void eachOutcome_data();
    void eachOutcome();
    void timeLimitEndsASilentCommand();
    void addressForms();

private:
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    // This port has a loopback listener only for the duration of init. Once the probe is gone,
    // connecting to it is expected to be refused, which is what the "no link" rows need.
    quint16 FClosedPort = 0;
    QTemporaryDir FDir;
};

// Settings.ini holds, in CRLF lines, a preset named Broken whose second entry is not a number. The
// preset rows and the job-import rows use it.
void TestMatrixctlOutcomes::initTestCase()
{
    QFile settings(FDir.filePath("Settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Pre-Setting name]\r\nSetting2=Broken\r\n"
                   "[Pre-Setting value]\r\nvalue2=3,x,3,3,3,3,3,3\r\n");
    settings.close();
    // A job exported from a fresh settings file, then given a member no job has.
    QVERIFY(RunMatrixctl({"--settings", FDir.filePath("fresh.ini"), "job-export",
                          FDir.filePath("site.json")})
                .code == 0);
    QFile job(FDir.filePath("site.json"));
    QVERIFY(job.open(QIODevice::ReadOnly));
    const QByteArray text = job.readAll().insert(2, "    \"comment\": \"site A\",\n");
    QFile edited(FDir.filePath("edited.json"));
    QVERIFY(edited.open(QIODevice::WriteOnly));
    edited.write(text);
    QFile broken(FDir.filePath("broken.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(text.left(text.indexOf("\"presets\"")));
}

void TestMatrixctlOutcomes::init()
{
    mxsim::SimOptions options;
    // Port 0 lets the system choose a free port; each test reads it back through tcpPort().
    options.tcpPort = 0;
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    FClosedPort = probe.serverPort();
}

void TestMatrixctlOutcomes::eachOutcome_data()
{
    QTest::addColumn<QString>("device"); // "off", a fault rule, or "" for a healthy matrix
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // compared as compact JSON when it starts with {
    QTest::addColumn<QString>("err");
    // The exit statuses across the rows are: 0 on success or when status merely reports power off,
    // 1 when the matrix refuses, stays silent or a preset entry is bad, 2 for usage errors, and 3
    // when no link can be opened.
    QTest::addColumn<int>("code");
    // The same sentence must appear on stderr and as the JSON message, so the text and JSON
    // channels have to agree word for word.
    const QString refusedRoute =
        "route input 3 to output 5: refused by the matrix (status FF) on all 5 attempts";
    const QString offText = "System is power off, please turn it on first.";
    // The placeholder @port is replaced with the simulator's port by expand, so the hint names the
    // link exactly as it was given.
    const QString standby = offText + "\nthe matrix is in standby; switch it on with: matrixctl "
                                      "--tcp 127.0.0.1:@port power on\n";

    QTest::newRow("route refused") << kRefusesRoutes << QStringList{"route", "3", "5"} << ""
                                   << "Send data failed!\n" + refusedRoute + "\n"
                                   << 1;
    // With outputs 5 and 6, the first output fails after its refusals and the second is reported
    // as "skipped" rather than attempted. stderr is unchanged by --json.
    QTest::newRow("route refused, json")
        << kRefusesRoutes << QStringList{"--json", "route", "3", "5,6"}
        << R"({"error":{"code":"refused","message":")" + refusedRoute +
               R"("},"ok":false,"results":[{"input":3,"output":5,"result":"failed"},)"
               R"({"input":3,"output":6,"result":"skipped"}]})"
        << "Send data failed!\n" + refusedRoute + "\n"
        << 1;
    QTest::newRow("route ok, json")
        << "" << QStringList{"route", "3", "5", "--json"}
        << R"({"error":null,"ok":true,"results":[{"input":3,"output":5,"result":"ok"}]})"
        << "" << 0;

    // In text form, only input 3 reads "refused"; in JSON, that input becomes null in the inputs
    // array, while the rest of the report is still filled in and ok is false.
    QString refusedStatus = kOnStatus;
    for (int n = 1; n <= 8; ++n)
        refusedStatus +=
            QStringLiteral("input%1: %2\n").arg(n).arg(n == 3 ? "refused" : "connected");
    for (int n = 1; n <= 8; ++n)
        refusedStatus += QStringLiteral("output%1: connected\n").arg(n);
    refusedStatus += "ir: on\nkeys: on\nbeeper: on\napm: off\n";
    const QString refusedInput = "Send data failed!\nGetting Input3 connection: refused by the "
                                 "matrix (status FF) on all 5 attempts\n";
    QTest::newRow("status, a query refused")
        << kRefusesInput3 << QStringList{"status"} << refusedStatus << refusedInput << 1;
    QTest::newRow("status, a query refused, json")
        << kRefusesInput3 << QStringList{"--json", "status"}
        << R"({"connections":{"inputs":[true,true,null,true,true,true,true,true],)"
           R"("outputs":[true,true,true,true,true,true,true,true]},)"
           R"("device":{"inputs":8,"outputs":8,"type":"HDMI Matrix","typeCode":1,)"
           R"("version":"1.10"},"error":{"code":"refused","message":"Getting Input3 connection: )"
           R"(refused by the matrix (status FF) on all 5 attempts"},"link":"online","ok":false,)"
           R"("power":true,"switches":{"apm":false,"beeper":true,"ir":true,"keys":true}})"
        << refusedInput << 1;

    // While the matrix is off, route is not attempted and exits 1 with a switch-on hint. A plain
    // status, by contrast, exits 0 and prints only "power: off".
    QTest::newRow("route while off")
        << "off" << QStringList{"route", "3", "5"} << "" << standby << 1;
    QTest::newRow("route while off, json")
        << "off" << QStringList{"--json", "route", "3", "5"}
        << R"({"error":{"code":"powered_off","message":")" + offText +
               R"("},"ok":false,"results":[{"input":3,"output":5,"result":"failed"}]})"
        << standby << 1;
    QTest::newRow("status while off") << "off" << QStringList{"status"} << "power: off\n"
                                      << "" << 0;

    // With --timeout 300 against a silent matrix, the command gives up at attempt 1 instead of
    // waiting out all 5. Text output still prints "power: no answer" on stdout.
    const QString silentPower =
        "Getting Power status: no answer within --timeout 300 ms (stopped at attempt 1 of 5)\n";
    QTest::newRow("silent") << kSilent << QStringList{"--timeout", "300", "power"}
                            << "power: no answer\n"
                            << silentPower << 1;
    QTest::newRow("silent, json") << kSilent << QStringList{"--timeout", "300", "--json", "power"}
                                  << R"({"error":{"code":"timeout","message":")" +
                                         silentPower.trimmed() + R"("},"ok":false,"power":null})"
                                  << silentPower << 1;
    QTest::newRow("silent, status")
        << kSilent << QStringList{"--timeout", "300", "status"} << "power: no answer\n"
        << silentPower << 1;
    // Here only the route exchange goes unanswered, so the message names the route and the 400 ms
    // limit.
    QTest::newRow("silent route")
        << "02:03=drop" << QStringList{"--timeout", "400", "route", "3", "5"} << ""
        << "route input 3 to output 5: no answer within --timeout 400 ms (stopped at attempt 1 "
           "of 5)\n"
        << 1;

    const QString noLink = "Connect 127.0.0.1 failed\ncannot connect to 127.0.0.1:@closed: "
                           "connection refused\n";
    // With no link, the exit status is 3; in JSON, routes holds one null per output, 8 in all.
    QTest::newRow("no link") << "" << QStringList{"--tcp", "127.0.0.1:@closed", "routes"} << ""
                             << noLink << 3;
    QTest::newRow("no link, json")
        << "" << QStringList{"--json", "--tcp", "127.0.0.1:@closed", "routes"}
        << R"({"error":{"code":"offline","message":"cannot connect to )"
           R"(127.0.0.1:@closed: connection refused"},"ok":false,)"
           R"("routes":[null,null,null,null,null,null,null,null]})"
        << noLink << 3;

    const QString badInput = "matrixctl: route: IN must be a port number 1 to 8, not '9'\n"
                             "usage: matrixctl [OPTIONS] route IN OUT[,OUT...]|all\n";
    // The usage text has two lines; in the JSON message its newline appears escaped as \n, which
    // the replace call mirrors.
    QTest::newRow("usage, json") << "" << QStringList{"--json", "route", "9", "1"}
                                 << R"({"error":{"code":"bad_request","message":")" +
                                        QString(badInput.trimmed()).replace("\n", "\\n") +
                                        R"("},"ok":false})"
                                 << badInput << 2;
    // Applying the preset stops at its first bad entry: output 1 has already been routed from
    // input 3, and nothing after the 'x' is attempted.
    QTest::newRow("preset stops at an entry, json")
        << "" << QStringList{"--json", "--settings", "@settings", "preset", "apply", "Broken"}
        << R"({"error":{"code":"bad_preset","message":"'x' is not a valid integer value"},)"
           R"("name":"Broken","ok":false,"results":[{"input":3,"output":1,"result":"ok"}]})"
        << "'x' is not a valid integer value\n"
        << 1;
    // Without --yes, job-import only reports: ok is true but imported is false. The unknown member
    // becomes a note rather than an error, and the preset that would change is listed.
    QTest::newRow("job file with an unknown member, json")
        << "" << QStringList{"--json", "--settings", "@settings", "job-import", "@dir/edited.json"}
        << R"({"changes":["Preset 2: \"Broken\" 3,0,3,3,3,3,3,3 -> \"Setting2\" 1,2,3,4,5,6,7,8"],)"
           R"("error":null,"imported":false,)"
           R"("notes":["line 2: comment: not part of a job; not imported"],"ok":true})"
        << "" << 0;
    QTest::newRow("job file cut short")
        << "" << QStringList{"--settings", "@settings", "job-import", "--yes", "@dir/broken.json"}
        << ""
        << "job file refused, nothing imported: line 17, column 5: not JSON: unterminated object\n"
        << 1;
    // A port of 65536 is rejected as a usage error before any connection is tried. The row gives
    // its own --tcp, so no default link is added.
    QTest::newRow("port out of range")
        << "" << QStringList{"--tcp", "[::1]:65536", "status"} << ""
        << "matrixctl: --tcp: port '65536' is not a number 1 to 65535\ntry: matrixctl --help\n"
        << 2;
}

void TestMatrixctlOutcomes::eachOutcome()
{
    QFETCH(QString, device);
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, code);
    mxsim::Simulator &sim = *FSim->sim();
    // "off" powers the simulator down, any other non-empty value is added as a fault rule, and an
    // empty value leaves the matrix healthy.
    if (device == "off")
        sim.setPower(false);
    else if (!device.isEmpty())
        QVERIFY(sim.addFault(device));
    const QString port = QString::number(sim.tcpPort());
    // Ports and the temporary directory are known only at run time, so placeholders in the
    // arguments and in both expected outputs are filled in here.
    const auto expand = [&](QString text) {
        return text.replace("@port", port)
            .replace("@closed", QString::number(FClosedPort))
            .replace("@settings", FDir.filePath("Settings.ini"))
            .replace("@dir", FDir.path());
    };
    // Rows without their own --tcp are aimed at the simulator; the "no link" and "port out of
    // range" rows keep the address they give.
    if (!args.contains("--tcp"))
        args = QStringList{"--tcp", "127.0.0.1:" + port} + args;
    for (QString &arg : args)
        arg = expand(arg);

    const TMatrixctlRun r = RunMatrixctl(args);
    QCOMPARE(r.err, expand(err));
    // Only output that looks like JSON is normalized through Compact; plain text must match
    // exactly, newlines included.
    if (out.startsWith('{'))
        QCOMPARE(Compact(r.out), expand(out));
    else
        QCOMPARE(r.out, expand(out));
    QCOMPARE(r.code, code);
}

// A silent matrix with a 200 ms limit must end with status 1 after the first attempt, well inside
// the wall-clock bound checked below.
void TestMatrixctlOutcomes::timeLimitEndsASilentCommand()
{
    QVERIFY(FSim->sim()->addFault(kSilent));
    QElapsedTimer clock;
    clock.start();
    const TMatrixctlRun r =
        RunMatrixctl({"--timeout", "200", "--tcp",
                      QStringLiteral("127.0.0.1:%1").arg(FSim->sim()->tcpPort()), "status"});
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("within --timeout 200 ms (stopped at attempt 1 of 5)"),
             qPrintable(r.err));
    // A test bound only, well above the limit for a loaded machine; timeout_bench measures it.
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

// A second simulator listens on the IPv6 loopback and lives only for the duration of this test;
// FSim stays on IPv4 for the host-name case.
void TestMatrixctlOutcomes::addressForms()
{
    mxsim::SimOptions options;
    options.tcpPort = 0;
    options.tcpAddress = QHostAddress(QHostAddress::LocalHostIPv6);
    mxsim::SimulatorThread v6(options);
    QString error;
    QVERIFY2(v6.start(&error), qPrintable(error));
    const QString port = QString::number(v6.sim()->tcpPort());
    const TMatrixctlRun bracketed = RunMatrixctl({"--tcp", "[::1]:" + port, "power"});
    QCOMPARE(bracketed.err, QString());
    QCOMPARE(bracketed.out, QStringLiteral("power: on\n"));
    // A host name is looked up when the link connects.
    const TMatrixctlRun named = RunMatrixctl(
        {"--tcp", QStringLiteral("localhost:%1").arg(FSim->sim()->tcpPort()), "power"});
    QCOMPARE(named.err, QString());
    QCOMPARE(named.code, 0);
    // The refusal names the link as given, brackets included.
    v6.sim()->setPower(false);
    // Powering the IPv6 simulator off makes route print its switch-on hint, which must repeat the
    // bracketed address and port.
    const TMatrixctlRun off = RunMatrixctl({"--tcp", "[::1]:" + port, "route", "1", "1"});
    QVERIFY2(off.err.contains("matrixctl --tcp [::1]:" + port + " power on"), qPrintable(off.err));
}

QTEST_GUILESS_MAIN(TestMatrixctlOutcomes)
#include "tst_matrixctl_outcomes.moc"
