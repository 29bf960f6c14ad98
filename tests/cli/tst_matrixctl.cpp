// matrixctl as scripts use it: a separate process against the simulator, judged by its output
// and exit status.
#include "matrixctlrun.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Two named presets in the CRLF form of the settings file. value2 has 'x' in its third place, so
// applying preset 2 routes outputs 1 and 2 and then stops at output 3. Preset 3 and above have no
// entries here; the list test expects them as "SettingN" with routes 1 to 8.
const QByteArray kSettings = "[Pre-Setting name]\r\nSetting1=Stage\r\nSetting2=Broken\r\n"
                             "[Pre-Setting value]\r\nvalue1=2,2,2,2,5,5,5,5\r\n"
                             "value2=3,3,x,3,3,3,3,3\r\n";

// Parses matrixctl's stdout. Text that is not valid JSON, or not a JSON object, gives an empty
// object, so a later contains() or value() check fails instead of crashing.
QJsonObject jsonOf(const QString &out)
{
    return QJsonDocument::fromJson(out.toUtf8()).object();
}
} // namespace

// init builds a fresh simulator for every test slot and cleanup destroys it, so each test starts
// from the defaults: power on, and output N showing input N. Routes set by one test never carry
// over into the next.
class TestMatrixctl : public QObject {
    Q_OBJECT
private slots:
    // Port 0 lets the system choose a free TCP port. The pty is used only by routeOverThePty. If
    // start fails, the test stops with the simulator's own error text.
    void init();
    // Destroys the simulator after every test, so the next init starts again from its defaults.
    void cleanup() { FSim.reset(); }
    void routeThenReadBackOverTcp();
    void routeOverThePty();
    void routeSeveralOutputs_data();
    void routeSeveralOutputs();
    void routesReportsAnInputOutOfRange();
    void statusListsEveryFact();
    void readingsAsJson_data();
    void readingsAsJson();
    void powerOnFromStandby();
    void presetsFromTheSettingsFile();
    void presetApplyStopsAtTheFirstFailure();
    void stoppedMatrixFailsWithTheConnectText();
    void badUsageExitsTwo_data();
    void badUsageExitsTwo();
    void refusedCommandExitsOne();
    void nullAddressIsRefused();
    void helpAndVersion();

private:
    // Reads the port that was actually bound after start, so this is valid only between init and
    // cleanup.
    QStringList tcp() const
    {
        return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim->sim()->tcpPort())};
    }

    // Rewrites the scratch Settings.ini from kSettings and returns its path.
    QString settings();

    std::unique_ptr<mxsim::SimulatorThread> FSim;
    // One scratch folder for the whole test object. Each call to settings() overwrites the same
    // file in it.
    QTemporaryDir FDir;
};

// Returns the path even when the file cannot be opened. A failed write then shows up as matrixctl
// being unable to read the settings.
QString TestMatrixctl::settings()
{
    QFile file(FDir.filePath("Settings.ini"));
    if (file.open(QIODevice::WriteOnly))
        file.write(kSettings);
    return file.fileName();
}

void TestMatrixctl::init()
{
    mxsim::SimOptions options;
    options.tcpPort = 0;
    options.pty = true;
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

// "route 3 5" sends input 3 to output 5. The readback must then show all eight outputs, with only
// output 5 changed.
void TestMatrixctl::routeThenReadBackOverTcp()
{
    const TMatrixctlRun routed = RunMatrixctl(tcp() << "route"
                                                    << "3"
                                                    << "5");
    QCOMPARE(routed.code, 0);
    QCOMPARE(routed.out, QStringLiteral("output5: 3\n"));
    // The simulator's routes are indexed from zero, so output 5 is routes[4].
    QCOMPARE(FSim->sim()->state().routes[4], uint8_t(3));

    const TMatrixctlRun read = RunMatrixctl(tcp() << "routes");
    QCOMPARE(read.code, 0);
    QCOMPARE(read.lines(), QStringList({"output1: 1", "output2: 2", "output3: 3", "output4: 4",
                                        "output5: 3", "output6: 6", "output7: 7", "output8: 8"}));
}

// The same route command over the simulator's pty instead of TCP. "route 8 1" must leave output 1,
// which is routes[0], showing input 8.
void TestMatrixctl::routeOverThePty()
{
    const TMatrixctlRun routed =
        RunMatrixctl({"--serial", FSim->sim()->ptyPath(), "route", "8", "1"});
    QCOMPARE(routed.code, 0);
    QCOMPARE(FSim->sim()->state().routes[0], uint8_t(8));
}

// The "list" row keeps its given order (2,7,4, not sorted), and the output lines must follow that
// order. "all" stands for outputs 1 to 8.
void TestMatrixctl::routeSeveralOutputs_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QList<int>>("routed");
    QTest::newRow("list") << "2,7,4" << QList<int>{2, 7, 4};
    QTest::newRow("all") << "all" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
}

void TestMatrixctl::routeSeveralOutputs()
{
    QFETCH(QString, outputs);
    QFETCH(QList<int>, routed);
    const TMatrixctlRun r = RunMatrixctl(tcp() << "route"
                                               << "6" << outputs);
    QCOMPARE(r.code, 0);
    QStringList expected;
    // Builds one line per routed output, in the order the row lists them.
    for (int output : routed)
        expected << QStringLiteral("output%1: 6").arg(output);
    QCOMPARE(r.lines(), expected);
    const auto routes = FSim->sim()->state().routes;
    // Each output that is not in the list must keep its default input. With "2,7,4", output 3
    // stays on 3 and output 7 becomes 6.
    for (int output = 1; output <= 8; ++output)
        QCOMPARE(routes[size_t(output - 1)], uint8_t(routed.contains(output) ? 6 : output));
}

// Input 0 is outside 1..8. matrixctl names output 3 on stderr and exits 1, but it still reads and
// prints the other seven outputs.
void TestMatrixctl::routesReportsAnInputOutOfRange()
{
    FSim->sim()->setRoute(3, 0);
    const TMatrixctlRun r = RunMatrixctl(tcp() << "routes");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Output3 reports input 0\n"));
    // The other outputs are still read and shown, as the window does.
    QCOMPARE(r.lines(), QStringList({"output1: 1", "output2: 2", "output4: 4", "output5: 5",
                                     "output6: 6", "output7: 7", "output8: 8"}));
}

// Marking output 3 with 0xFF must make status print "output3: not connected". Every input stays
// connected.
void TestMatrixctl::statusListsEveryFact()
{
    FSim->sim()->setOutputConnection(3, 0xFF);
    const TMatrixctlRun status = RunMatrixctl(tcp() << "status");
    QCOMPARE(status.code, 0);
    const QStringList lines = status.lines();
    // 4 device lines, then 16 connection lines (8 inputs and 8 outputs), then 4 switch lines. That
    // gives 24, so lines.mid(20) is the switch block.
    QCOMPARE(lines.size(), 4 + 16 + 4);
    QCOMPARE(lines.mid(0, 4),
             QStringList({"power: on", "type: HDMI Matrix", "size: 8x8", "version: 1.10"}));
    QVERIFY(lines.contains("input1: connected"));
    QVERIFY(lines.contains("output3: not connected"));
    QCOMPARE(lines.mid(20), QStringList({"ir: on", "keys: on", "beeper: on", "apm: off"}));
}

// Each value is only a prefix of the member's compact JSON and is checked with startsWith. Long
// members are therefore cut short: connections checks only up to output 3, which is false because
// readingsAsJson sets it to 0xFF, and the modes row checks only the first entry.
void TestMatrixctl::readingsAsJson_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // compact JSON of the member
    // The members and forms of matrix-web's API: booleans, arrays, null where not known.
    QTest::newRow("status")
        << QStringList{"status"} << "connections"
        << R"({"inputs":[true,true,true,true,true,true,true,true],"outputs":[true,true,false,)";
    QTest::newRow("routes") << QStringList{"routes"} << "routes"
                            << "[1,2,3,4,5,6,7,8]";
    QTest::newRow("power") << QStringList{"power"} << "power"
                           << "true";
    QTest::newRow("switch state") << QStringList{"switch", "state"} << "beeper"
                                  << "true";
    QTest::newRow("edid modes") << QStringList{"edid-mode", "--list"} << "modes"
                                << "[" +
                                       QString(R"({"name":"1080i, Stereo Audio 2.0","number":1})");
}

void TestMatrixctl::readingsAsJson()
{
    QFETCH(QStringList, args);
    QFETCH(QString, key);
    QFETCH(QString, value);
    FSim->sim()->setOutputConnection(3, 0xFF);
    // --json comes before the link options, as a global option.
    const TMatrixctlRun r = RunMatrixctl(QStringList{"--json"} + tcp() + args);
    QCOMPARE(r.code, 0);
    const QJsonObject object = jsonOf(r.out);
    QVERIFY2(object.contains(key), qPrintable(r.out));
    const QJsonValue member = object.value(key);
    // Arrays and objects are written out directly. A scalar cannot be the top level of a
    // QJsonDocument, so it is wrapped in a one-element array and the brackets are cut off: true
    // gives "[true]", which gives "true".
    const QString compact =
        member.isArray()
            ? QString::fromUtf8(QJsonDocument(member.toArray()).toJson(QJsonDocument::Compact))
        : member.isObject()
            ? QString::fromUtf8(QJsonDocument(member.toObject()).toJson(QJsonDocument::Compact))
            : QString::fromUtf8(QJsonDocument(QJsonArray{member}).toJson(QJsonDocument::Compact))
                  .mid(1)
                  .chopped(1);
    QVERIFY2(compact.startsWith(value), qPrintable(compact));
    // Every JSON reply must also carry ok:true and error:null next to the member being checked.
    QCOMPARE(object.value("ok"), QJsonValue(true));
    QCOMPARE(object.value("error"), QJsonValue(QJsonValue::Null));
}

// In standby, status prints only the power line. After "power on", a route must succeed, which
// shows the device really came out of standby.
void TestMatrixctl::powerOnFromStandby()
{
    FSim->sim()->setPower(false);
    const TMatrixctlRun off = RunMatrixctl(tcp() << "status");
    QCOMPARE(off.code, 0);
    QCOMPARE(off.out, QStringLiteral("power: off\n"));
    const TMatrixctlRun on = RunMatrixctl(tcp() << "power"
                                                << "on");
    QCOMPARE(on.code, 0);
    QCOMPARE(on.out, QStringLiteral("power: on\n"));
    QCOMPARE(RunMatrixctl(tcp() << "route"
                                << "2"
                                << "1")
                 .code,
             0);
}

// In the text list each preset gives a name line and a routes line, with 'x' kept as written.
// Presets that have no entry fall back to "SettingN" and routes 1..8.
void TestMatrixctl::presetsFromTheSettingsFile()
{
    const QStringList withSettings{"--settings", settings()};
    const TMatrixctlRun listed = RunMatrixctl(withSettings + QStringList{"preset", "list"});
    QCOMPARE(listed.code, 0);
    QCOMPARE(listed.lines().mid(0, 6),
             QStringList({"preset1 name: Stage", "preset1 routes: 2,2,2,2,5,5,5,5",
                          "preset2 name: Broken", "preset2 routes: 3,3,x,3,3,3,3,3",
                          "preset3 name: Setting3", "preset3 routes: 1,2,3,4,5,6,7,8"}));

    const TMatrixctlRun json =
        RunMatrixctl(QStringList{"--json"} + withSettings + QStringList{"preset", "list"});
    // The JSON list has all 8 preset slots. Routes stay strings, so the 'x' of preset 2 survives.
    const QJsonArray presets = jsonOf(json.out).value("presets").toArray();
    QCOMPARE(presets.size(), 8);
    QCOMPARE(presets[0].toObject().value("name").toString(), QStringLiteral("Stage"));
    QCOMPARE(presets[1].toObject().value("routes").toArray()[2].toString(), QStringLiteral("x"));

    // The name is given as "stage" while the file says "Stage", and the test expects it to match.
    // Apply prints one line per output, so 8 lines.
    const TMatrixctlRun applied =
        RunMatrixctl(withSettings + tcp() + QStringList{"preset", "apply", "stage"});
    QCOMPARE(applied.code, 0);
    QCOMPARE(applied.lines().size(), 8);
    const auto routes = FSim->sim()->state().routes;
    QCOMPARE(QList<uint8_t>(routes.begin(), routes.end()),
             (QList<uint8_t>{2, 2, 2, 2, 5, 5, 5, 5}));
}

// Preset 2 is 3,3,x,...: outputs 1 and 2 are routed, then 'x' fails to parse. Outputs 3 to 8 keep
// their defaults, so the state is 3,3,3,4,5,6,7,8, and output 3 is 3 only because that is its
// default.
void TestMatrixctl::presetApplyStopsAtTheFirstFailure()
{
    const TMatrixctlRun r = RunMatrixctl(QStringList{"--settings", settings()} + tcp() +
                                         QStringList{"preset", "apply", "2"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.lines(), QStringList({"output1: 3", "output2: 3"}));
    QCOMPARE(r.err, QStringLiteral("'x' is not a valid integer value\n"));
    const auto routes = FSim->sim()->state().routes;
    QCOMPARE(QList<uint8_t>(routes.begin(), routes.end()),
             (QList<uint8_t>{3, 3, 3, 4, 5, 6, 7, 8}));
}

// A port is bound and then closed, so a connection to it is refused. matrixctl must exit 3 within
// 3.5 s, which means the refusal is reported without waiting out a connect timeout.
void TestMatrixctl::stoppedMatrixFailsWithTheConnectText()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QElapsedTimer clock;
    clock.start();
    const TMatrixctlRun r = RunMatrixctl({"--tcp", address, "routes"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.err.split('\n').first(), QStringLiteral("Connect 127.0.0.1 failed"));
    QVERIFY(clock.elapsed() < 3500);
}

// 0.0.0.0 is "nothing chosen"; Linux would take it for this computer, where the simulator
// listens on the same port.
void TestMatrixctl::nullAddressIsRefused()
{
    // The simulator's real port is used, so any connection that did get made would show up as
    // received frames. The empty list proves no frame reached it.
    const TMatrixctlRun r = RunMatrixctl(
        {"--tcp", QStringLiteral("0.0.0.0:%1").arg(FSim->sim()->tcpPort()), "route", "2", "2"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.err.trimmed(), QStringLiteral("Connect 0.0.0.0 failed"));
    QVERIFY(FSim->sim()->receivedFrames().isEmpty());
}

void TestMatrixctl::badUsageExitsTwo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no link") << QStringList{"routes"};
    // Input 9 is outside the matrix's ports 1..8.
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
    // The whole frame is one argument, hex bytes separated by spaces. stderr must carry the
    // device's text and then a summary of all five attempts, and stdout must begin with the reply
    // bytes in hex.
    const TMatrixctlRun r = RunMatrixctl(tcp() << "raw"
                                               << "02 03 01 00 01 00");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Send data failed!\nraw 02 03 01 00 01 00: refused by the "
                                   "matrix (status FF) on all 5 attempts\n"));
    QVERIFY(r.out.startsWith("A5 5B 02 03 FF"));
}

// Both spellings must print help on stdout, with nothing on stderr and exit 0.
void TestMatrixctl::helpAndVersion()
{
    for (const char *option : {"-h", "--help"}) {
        const TMatrixctlRun help = RunMatrixctl({option});
        QCOMPARE(help.code, 0);
        QVERIFY(help.err.isEmpty());
        // A form and its summary are apart by at least two blanks, or the summary is on a
        // line of its own below the form.
        const QStringList lines = help.out.split('\n');
        // Stops one line early so that lines[i + 1] always exists.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString &line = lines[i];
            // Only lines indented by exactly two blanks are command forms. Section headers and
            // lines indented by four are skipped.
            if (!line.startsWith("  ") || line.at(2) == ' ')
                continue;
            // The form needs a gap of two blanks before its summary on the same line, or else the
            // next line must be indented by four.
            QVERIFY2(line.indexOf("  ", 2) > 2 || lines[i + 1].startsWith("    "),
                     qPrintable(line));
        }
        // Checks the route form as it is printed, with the two-blank gap after it.
        QVERIFY(help.out.contains("\n  route IN OUT[,OUT...]|all  "));
    }
    const TMatrixctlRun version = RunMatrixctl({"--version"});
    QCOMPARE(version.code, 0);
    // --version begins with the program's name.
    QVERIFY(version.out.startsWith("matrixctl "));
}

// Runs without a GUI; the event loop is the one the QTest macros use.
QTEST_GUILESS_MAIN(TestMatrixctl)
#include "tst_matrixctl.moc"
