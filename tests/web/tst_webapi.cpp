// matrix-web's API over real HTTP and WebSocket against the simulator: every endpoint, every
// error (and that an error sends nothing), the queue, the token, link loss and 50 clients at once.
#include "webfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>

using namespace WebTest;

namespace {
const QHostAddress kLocal(QHostAddress::LocalHost);
// Passed to the service as --poll. Waits for the poll to notice a change made in the simulator are
// sized in intervals: five intervals is 1000 ms and ten is 2000 ms.
constexpr int kPollMs = 200;

// Presets 2 and 3 are named; preset 3 stops at its second entry. Input 2 and output 5 are
// tagged for the device the service talks to (found by its address in the device list).
const char *const kSettings = "[Pre-Setting name]\nSetting2=Evening\nSetting3=Broken\n"
                              "Setting4=Stage/Foyer\nSetting5=42\n"
                              "[Pre-Setting value]\nvalue2=8,7,6,5,4,3,2,1\nvalue3=4,x,1\n"
                              "value4=1,1,1,1,1,1,1,1\nvalue5=2,2,2,2,2,2,2,2\n"
                              "[TCP control device list]\n"
                              "Device No.1=[Rack] - [Static IP] - [127.0.0.1] - [0.0.0.0] - "
                              "[255.0.0.0] - [02-4D-58-00-00-01] - [Same Subnet]\n"
                              "[Tag of Input - TCP:02-4D-58-00-00-01]\nIn2=Blu-ray\n"
                              "[Tag of Output - TCP:02-4D-58-00-00-01]\nOut5=Projector\n";

// If the value is not an array, toArray gives an empty one, so the list comes back empty. An
// element that is not a number becomes 0.
QList<int> Ints(const QJsonValue &array)
{
    QList<int> list;
    for (const QJsonValue &v : array.toArray())
        list << v.toInt();
    return list;
}

} // namespace

// One simulator thread and one matrix-web process are shared by all test functions. initTestCase
// starts them once and init resets the simulator before each test. Tests that need another
// configuration (a short queue, a token, another listen address) start their own service and let
// it go at the end of the function.
class tst_WebApi : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs these private slots in declaration order. It calls initTestCase once, then init
    // before each of the others.
    void initTestCase();
    void init();
    void statusHasTheDocumentedShape();
    void routeSendsTheExactFrame();
    void badRequestsAnswerAndSendNothing_data();
    void badRequestsAnswerAndSendNothing();
    void salvoRunsInOrderAndStopsAtTheFirstFailure();
    void presetsListAndApplyInOrder();
    void presetNamesReachEveryPreset_data();
    void presetNamesReachEveryPreset();
    void relayedRequestsAreJudgedAsTheClientMadeThem();
    void presetEntryThatIsNoInputStopsThere();
    void tagsComeFromTheSettingsFile();
    void poweredOffMatrixRefusesAndSendsNoRoute();
    void powerAndSwitchesChangeTheMatrix();
    void eventsPushRoutesAndFrontPanelChanges();
    void linkLossIsOfflineAtOnceAndComesBack();
    void fiftyClientsEachRouteExactlyOnceInOrder();
    void fullQueueAnswers503AndSendsNothing();
    void tokenGuardsChangesOffLoopback();
    void openApiIsServed();

private:
    // Goes through FClient as it is now. badRequestsAnswerAndSendNothing replaces FClient after a
    // 413, so later calls here use the new connection.
    THttpAnswer Get(const QByteArray &path) { return FClient->Request("GET", path); }
    // Retries /api/v1/status until Settled accepts its JSON, for up to 10 s. It is called at
    // start-up and again after the link comes back, before any request that needs the service
    // connected.
    void WaitForOnline();

    // Holds Settings.ini and the token file for the whole run.
    QTemporaryDir FDir;
    // Zero until initTestCase picks free ports with FreePort.
    quint16 FSimPort = 0;
    quint16 FWebPort = 0;
    // Members are destroyed in reverse order: the client first, then the web process, then the
    // simulator, then the directory with its files.
    std::unique_ptr<mxsim::SimulatorThread> FSim;
    std::unique_ptr<TWebProcess> FWeb;
    std::unique_ptr<THttpClient> FClient;
};

void tst_WebApi::initTestCase()
{
    // Deletes any transcript left from an earlier run, so this run's transcript starts empty.
    QFile::remove(qEnvironmentVariable("MX_API_TRANSCRIPT"));
    QFile settings(FDir.filePath(QStringLiteral("Settings.ini")));
    // A failing QVERIFY in initTestCase returns from it, and QtTest then runs none of the other
    // tests.
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(kSettings);
    settings.close();
    // The simulator's port is chosen and the simulator started first, because the service is
    // pointed at that port with --tcp.
    FSimPort = FreePort();
    FSim = std::make_unique<mxsim::SimulatorThread>(SimAt(FSimPort));
    QVERIFY(FSim->start());
    FWebPort = FreePort();
    FWeb = std::make_unique<TWebProcess>();
    // On failure, the service's error output becomes the test's message.
    QVERIFY2(FWeb->Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(FSimPort),
                          QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(FWebPort),
                          QStringLiteral("--settings"), settings.fileName(),
                          QStringLiteral("--poll"), QString::number(kPollMs)}),
             FWeb->Errors().constData());
    FClient = std::make_unique<THttpClient>(kLocal, FWebPort);
    // Tests start only once the service reports a settled status.
    WaitForOnline();
}

void tst_WebApi::WaitForOnline()
{
    QTRY_VERIFY_WITH_TIMEOUT(Settled(Get("/api/v1/status").json()), 10000);
}

void tst_WebApi::init()
{
    // Undoes what earlier tests leave behind: injected faults, power off, changed routes. Each
    // output n goes back to input n, and the received log is cleared last, so RouteFrames shows
    // only the frames the current test caused.
    mxsim::Simulator *sim = FSim->sim();
    sim->clearFaults();
    sim->setPower(true);
    for (int n = 1; n <= 8; ++n)
        sim->setRoute(n, n);
    sim->clearReceived();
}

void tst_WebApi::statusHasTheDocumentedShape()
{
    const THttpAnswer answer = Get("/api/v1/status");
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.head.toLower().contains("content-type: application/json"));
    const QJsonObject status = answer.json();
    QCOMPARE(status[QStringLiteral("link")].toString(), QStringLiteral("online"));
    QCOMPARE(status[QStringLiteral("power")].toBool(), true);
    QCOMPARE(status[QStringLiteral("routes")].toArray().size(), 8);
    QCOMPARE(status[QStringLiteral("connections")][QStringLiteral("inputs")].toArray().size(), 8);
    QCOMPARE(status[QStringLiteral("connections")][QStringLiteral("outputs")].toArray().size(), 8);
    // toBool(true) defaults to true, so a missing or non-boolean "apm" fails the comparison
    // instead of passing as false.
    QCOMPARE(status[QStringLiteral("switches")][QStringLiteral("apm")].toBool(true), false);
    const QJsonObject device = status[QStringLiteral("device")].toObject();
    QCOMPARE(device[QStringLiteral("type")].toString(), QStringLiteral("HDMI Matrix"));
    QCOMPARE(device[QStringLiteral("version")].toString(), QStringLiteral("1.10"));
    QCOMPARE(Get("/api/v1/link").json()[QStringLiteral("link")].toString(),
             QStringLiteral("online"));
    // The device endpoint must give exactly the object nested under "device" in the status answer.
    QCOMPARE(Get("/api/v1/device").json()[QStringLiteral("device")], status["device"]);
}

void tst_WebApi::routeSendsTheExactFrame()
{
    // Pins the frame builder to a fixed byte string before the comparisons below rely on it.
    QCOMPARE(RouteFrame(1, 1), QByteArray::fromHex("A55B02030100010000000000F9"));
    const THttpAnswer answer = FClient->Request("PUT", "/api/v1/outputs/5/input", Route(3));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json()[QStringLiteral("input")].toInt(), 3);
    // RouteFrame takes the input first and the output second. Exactly one frame means a single PUT
    // sends nothing else to the matrix.
    QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(3, 5)});
    // Routes are indexed from zero, so element 4 is output 5.
    QCOMPARE(FSim->sim()->state().routes[4], 3);
    QCOMPARE(Get("/api/v1/status").json()[QStringLiteral("routes")].toArray()[4].toInt(), 3);
    // The outer parentheses keep the commas of the braced list from splitting the QCOMPARE macro
    // arguments.
    QCOMPARE(Ints(Get("/api/v1/routes").json()[QStringLiteral("routes")]),
             (QList<int>{1, 2, 3, 4, 3, 6, 7, 8}));
}

// Each row is a request that must be refused with the given status and error code. An empty origin
// means no Origin header is sent.
void tst_WebApi::badRequestsAnswerAndSendNothing_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QByteArray put = "PUT", post = "POST", get = "GET", out = "/api/v1/outputs/2/input";
    QTest::newRow("malformed JSON")
        << put << out << QByteArray("{\"input\":3") << QByteArray() << 400 << "bad_json";
    QTest::newRow("body not an object")
        << put << out << QByteArray("[3]") << QByteArray() << 400 << "bad_json";
    QTest::newRow("no input") << put << out << QByteArray("{}") << QByteArray() << 400
                              << "bad_request";
    // An input given as text is bad_request. Below, 0, 9 and 2.5 are numbers outside whole inputs
    // 1 to 8, so they are out_of_range instead.
    QTest::newRow("input as text")
        << put << out << QByteArray("{\"input\":\"3\"}") << QByteArray() << 400 << "bad_request";
    QTest::newRow("input 9") << put << out << Route(9) << QByteArray() << 400 << "out_of_range";
    QTest::newRow("input 0") << put << out << Route(0) << QByteArray() << 400 << "out_of_range";
    QTest::newRow("input 2.5") << put << out << QByteArray("{\"input\":2.5}") << QByteArray() << 400
                               << "out_of_range";
    QTest::newRow("output 9") << put << QByteArray("/api/v1/outputs/9/input") << Route(1)
                              << QByteArray() << 400 << "out_of_range";
    // The first route is valid, but the second names output 0. The whole salvo is refused and the
    // test checks that not even the first route was sent.
    QTest::newRow("salvo with one bad route")
        << post << QByteArray("/api/v1/salvo")
        << QByteArray("{\"routes\":[{\"output\":1,\"input\":2},{\"output\":0,\"input\":1}]}")
        << QByteArray() << 400 << "out_of_range";
    QTest::newRow("empty salvo") << post << QByteArray("/api/v1/salvo")
                                 << QByteArray("{\"routes\":[]}") << QByteArray() << 400
                                 << "bad_request";
    QTest::newRow("cross-origin") << put << out << Route(3) << QByteArray("http://evil.example")
                                  << 403 << "cross_origin";
    // The loopback host on a different port still counts as another origin.
    QTest::newRow("cross-origin other port")
        << put << out << Route(3) << QByteArray("http://127.0.0.1:1") << 403 << "cross_origin";
    QTest::newRow("unknown path") << get << QByteArray("/api/v1/nothing") << QByteArray()
                                  << QByteArray() << 404 << "not_found";
    // POST on a path that only accepts PUT.
    QTest::newRow("wrong method") << post << out << Route(3) << QByteArray() << 405
                                  << "method_not_allowed";
    // A body of more than 20000 bytes. This is the one row after which the service closes the
    // connection.
    QTest::newRow("body too large")
        << put << out << QByteArray("{\"input\":3,\"pad\":\"" + QByteArray(20000, 'x') + "\"}")
        << QByteArray() << 413 << "body_too_large";
    QTest::newRow("preset 9") << post << QByteArray("/api/v1/presets/9/apply") << QByteArray()
                              << QByteArray() << 400 << "out_of_range";
    // A key that is not all digits is looked up as a preset name, so an unknown one gives 404, not
    // the 400 that a number out of range gives.
    QTest::newRow("preset name unknown") << post << QByteArray("/api/v1/presets/Nope/apply")
                                         << QByteArray() << QByteArray() << 404 << "no_such_preset";
    QTest::newRow("switch unknown")
        << put << QByteArray("/api/v1/switches/fan") << QByteArray("{\"on\":true}") << QByteArray()
        << 404 << "not_found";
    // "on" must be a JSON boolean; the number 1 is refused.
    QTest::newRow("power without on")
        << post << QByteArray("/api/v1/power") << QByteArray("{\"on\":1}") << QByteArray() << 400
        << "bad_request";
}

void tst_WebApi::badRequestsAnswerAndSendNothing()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, origin);
    QFETCH(int, status);
    QFETCH(QString, code);
    THeaderList headers;
    if (!origin.isEmpty())
        headers.append({"Origin", origin});
    const THttpAnswer answer = FClient->Request(method, path, body, headers);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.code(), code);
    // Every error answer carries a non-empty message next to its code.
    QVERIFY(!answer.message().isEmpty());
    // No route frame reached the simulator for any refused row, including the salvo whose first
    // route was valid.
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
    // The connection stays usable after an error, except after a body too large to be read,
    // which ends it.
    if (status == 413) {
        QVERIFY(answer.head.toLower().contains("connection: close"));
        // The old connection is closed, so the client is replaced for the check below and for
        // every later test that uses Get.
        FClient = std::make_unique<THttpClient>(kLocal, FWebPort);
    }
    // The service still answers after each refusal.
    QCOMPARE(Get("/api/v1/link").status, 200);
}

void tst_WebApi::salvoRunsInOrderAndStopsAtTheFirstFailure()
{
    const QByteArray salvo = "{\"routes\":[{\"output\":3,\"input\":1},{\"output\":1,\"input\":4},"
                             "{\"output\":2,\"input\":2}]}";
    THttpAnswer answer = FClient->Request("POST", "/api/v1/salvo", salvo);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json()[QStringLiteral("ok")].toBool(), true);
    // Frames reach the matrix in the order the routes appear in the salvo body.
    QCOMPARE(RouteFrames(*FSim->sim()),
             (QList<QByteArray>{RouteFrame(1, 3), RouteFrame(4, 1), RouteFrame(2, 2)}));

    // The matrix refuses every route from the second on: the first stays, the third is not sent.
    FSim->sim()->clearReceived();
    QVERIFY(FSim->sim()->addFault(QStringLiteral("02:03@2+=status:FF")));
    answer = FClient->Request("POST", "/api/v1/salvo", salvo);
    QCOMPARE(answer.status, 502);
    QCOMPARE(answer.code(), QStringLiteral("device_failed"));
    QCOMPARE(answer.message(), QStringLiteral("Send data failed!"));
    // One result per requested route, in request order: ok, then failed, then skipped for the
    // route never tried.
    const QJsonArray results = answer.json()[QStringLiteral("results")].toArray();
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[0][QStringLiteral("result")].toString(), QStringLiteral("ok"));
    QCOMPARE(results[1][QStringLiteral("result")].toString(), QStringLiteral("failed"));
    QCOMPARE(results[2][QStringLiteral("result")].toString(), QStringLiteral("skipped"));
    const QList<QByteArray> frames = RouteFrames(*FSim->sim());
    // The first frame is the route that succeeded before the fault began to apply.
    QCOMPARE(frames.first(), RouteFrame(1, 3));
    QVERIFY(!frames.contains(RouteFrame(2, 2)));
    // Every frame after the first is the refused route of input 4 to output 1. It may appear more
    // than once, but no other frame follows it; in particular the third route is absent.
    QVERIFY(frames.mid(1).count(RouteFrame(4, 1)) == frames.size() - 1);
}

void tst_WebApi::presetsListAndApplyInOrder()
{
    const QJsonArray presets = Get("/api/v1/presets").json()[QStringLiteral("presets")].toArray();
    // All eight presets are listed. One without a name in the settings file appears under its
    // default name, as preset 1 shows.
    QCOMPARE(presets.size(), 8);
    QCOMPARE(presets[0][QStringLiteral("name")].toString(), QStringLiteral("Setting1"));
    QCOMPARE(presets[1][QStringLiteral("name")].toString(), QStringLiteral("Evening"));
    QCOMPARE(Ints(presets[1][QStringLiteral("routes")]), (QList<int>{8, 7, 6, 5, 4, 3, 2, 1}));

    // Preset 2 is applied once by number and once by name. "evening" in lower case still finds
    // "Evening", so name lookup ignores case.
    for (const QByteArray &key : {QByteArray("2"), QByteArray("evening")}) {
        FSim->sim()->clearReceived();
        const THttpAnswer answer = FClient->Request("POST", "/api/v1/presets/" + key + "/apply");
        QCOMPARE(answer.status, 200);
        QList<QByteArray> expected;
        for (int k = 1; k <= 8; ++k)
            expected << RouteFrame(9 - k, k);
        QCOMPARE(RouteFrames(*FSim->sim()), expected);
    }
}

// Preset 4 is named "Stage/Foyer" and routes every output to input 1. Preset 5 is named "42" and
// routes every output to input 2. %2F keeps the slash inside one segment. An all-digit key such as
// 42 is taken as a number, and preset 42 is beyond 8. The by-name form reaches the preset named
// "42", which is preset 5.
void tst_WebApi::presetNamesReachEveryPreset_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("input"); // every output routed to it; 0: refused
    QTest::newRow("name with a slash") << QByteArray("/api/v1/presets/stage%2Ffoyer/apply") << 1;
    QTest::newRow("by name, with a slash")
        << QByteArray("/api/v1/presets/by-name/Stage%2FFoyer/apply") << 1;
    QTest::newRow("all digits is a number") << QByteArray("/api/v1/presets/5/apply") << 2;
    QTest::newRow("all digits, numbered beyond") << QByteArray("/api/v1/presets/42/apply") << 0;
    QTest::newRow("an all-digit name by name")
        << QByteArray("/api/v1/presets/by-name/42/apply") << 2;
}

void tst_WebApi::presetNamesReachEveryPreset()
{
    QFETCH(QByteArray, path);
    QFETCH(int, input);
    const THttpAnswer answer = FClient->Request("POST", path);
    QList<QByteArray> expected;
    // When input is 0, the loop condition fails at once and expected stays empty: a refused preset
    // sends nothing.
    for (int output = 1; input > 0 && output <= 8; ++output)
        expected << RouteFrame(input, output);
    // Refusals here are the numbered-but-out-of-range case, which answers 400.
    QCOMPARE(answer.status, input > 0 ? 200 : 400);
    QCOMPARE(RouteFrames(*FSim->sim()), expected);
}

void tst_WebApi::relayedRequestsAreJudgedAsTheClientMadeThem()
{
    // A proxy on this machine relays a page served over https on the default port: the origin
    // is that of the page, not of the proxy's connection.
    const THeaderList page{{"Origin", "https://matrix.example"},
                           {"X-Forwarded-Proto", "https"},
                           {"X-Forwarded-Host", "matrix.example"},
                           {"X-Forwarded-For", "192.0.2.7"}};
    // The Origin agrees with the forwarded scheme and host, so the read is accepted as
    // same-origin.
    QCOMPARE(FClient->Request("GET", "/api/v1/status", {}, page).status, 200);
    // The same Origin without the forwarded headers is compared with the direct connection itself,
    // so it is refused.
    QCOMPARE(FClient->Request("GET", "/api/v1/status", {}, {page[0]}).code(),
             QStringLiteral("cross_origin"));
    // A relayed change needs the token, though the proxy's own address is 127.0.0.1 (and this
    // service, on 127.0.0.1, has none).
    const THttpAnswer relayed = FClient->Request("PUT", "/api/v1/outputs/1/input", Route(4), page);
    QCOMPARE(relayed.status, 401);
    // The refusal carries a Bearer challenge, telling the client which kind of credential to send.
    QVERIFY(relayed.head.toLower().contains("www-authenticate: bearer"));
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
}

void tst_WebApi::presetEntryThatIsNoInputStopsThere()
{
    const THttpAnswer answer = FClient->Request("POST", "/api/v1/presets/3/apply");
    // Preset 3's list is 4,x,1. Output 1 is routed to input 4, then the entry x stops the preset
    // with 422, and the third entry is never sent.
    QCOMPARE(answer.status, 422);
    QCOMPARE(answer.code(), QStringLiteral("bad_preset"));
    QCOMPARE(answer.message(), QStringLiteral("'x' is not a valid integer value"));
    // The one frame is from the first entry, which ran before the bad one was met.
    QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(4, 1)});
}

void tst_WebApi::tagsComeFromTheSettingsFile()
{
    const QJsonObject tags = Get("/api/v1/tags").json();
    // Arrays are indexed from zero: inputs[1] is In2 and outputs[4] is Out5 from the section
    // tagged with the device's hardware address. Input 1 has no tag and comes back as an empty
    // string.
    QCOMPARE(tags[QStringLiteral("inputs")].toArray()[1].toString(), QStringLiteral("Blu-ray"));
    QCOMPARE(tags[QStringLiteral("outputs")].toArray()[4].toString(), QStringLiteral("Projector"));
    QCOMPARE(tags[QStringLiteral("inputs")].toArray()[0].toString(), QString());
}

void tst_WebApi::poweredOffMatrixRefusesAndSendsNoRoute()
{
    // The power change is made in the simulator, not through the API, so the service learns of it
    // only from its poll.
    FSim->sim()->setPower(false);
    // The poll learns of it within its interval.
    QTRY_VERIFY_WITH_TIMEOUT(!Get("/api/v1/status").json()[QStringLiteral("power")].toBool(),
                             kPollMs * 10);
    // Cleared right before the refused requests, so only they could add frames.
    FSim->sim()->clearReceived();
    const THttpAnswer answer = FClient->Request("PUT", "/api/v1/outputs/1/input", Route(2));
    QCOMPARE(answer.status, 409);
    QCOMPARE(answer.code(), QStringLiteral("powered_off"));
    QCOMPARE(answer.message(), QStringLiteral("System is power off, please turn it on first."));
    // Applying a preset is refused the same way while the matrix is off.
    const THttpAnswer preset = FClient->Request("POST", "/api/v1/presets/1/apply");
    QCOMPARE(preset.status, 409);
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
}

void tst_WebApi::powerAndSwitchesChangeTheMatrix()
{
    THttpAnswer answer = FClient->Request("POST", "/api/v1/power", "{\"on\":false}");
    QCOMPARE(answer.status, 200);
    // The default of true makes a missing "power" fail instead of reading as off.
    QCOMPARE(answer.json()[QStringLiteral("power")].toBool(true), false);
    // The change must reach the simulator, not only appear in the answer.
    QVERIFY(!FSim->sim()->state().power);
    answer = FClient->Request("POST", "/api/v1/power", "{\"on\":true}");
    QCOMPARE(answer.status, 200);
    QVERIFY(FSim->sim()->state().power);
    QCOMPARE(answer.json()[QStringLiteral("power")].toBool(), true);

    answer = FClient->Request("PUT", "/api/v1/switches/beeper", "{\"on\":false}");
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json()[QStringLiteral("beeper")].toBool(true), false);
    // The beeper is switched back on, so the following reads, and later tests, see it on again.
    QCOMPARE(FClient->Request("PUT", "/api/v1/switches/beeper", "{\"on\":true}").status, 200);
    QCOMPARE(Get("/api/v1/switches").json()[QStringLiteral("beeper")].toBool(), true);
    QCOMPARE(FClient->Request("POST", "/api/v1/device/refresh").status, 200);
}

void tst_WebApi::eventsPushRoutesAndFrontPanelChanges()
{
    QWebSocket socket;
    QStringList messages;
    // Keeps every text frame for the checks below, and passes each one to TranscribeEvent.
    connect(&socket, &QWebSocket::textMessageReceived, this, [&messages](const QString &text) {
        messages << text;
        TranscribeEvent(text);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(FWebPort)));
    // A message arrives without any request. The first one is a status snapshot showing the link
    // online.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    const QJsonObject first = QJsonDocument::fromJson(messages.first().toUtf8()).object();
    QCOMPARE(first[QStringLiteral("event")].toString(), QStringLiteral("status"));
    QCOMPARE(first[QStringLiteral("status")][QStringLiteral("link")].toString(),
             QStringLiteral("online"));

    // Compares parsed objects, so key order and spacing in the pushed JSON don't matter. Any
    // message received so far can match.
    const auto saw = [&messages](const QByteArray &json) {
        const QJsonObject wanted = QJsonDocument::fromJson(json).object();
        for (const QString &m : messages)
            if (QJsonDocument::fromJson(m.toUtf8()).object() == wanted)
                return true;
        return false;
    };
    // A change through the API, from another client.
    THttpClient other(kLocal, FWebPort);
    // The change is made by a different connection, yet it is pushed to this socket.
    QCOMPARE(other.Request("PUT", "/api/v1/outputs/6/input", Route(8)).status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(saw("{\"event\":\"route\",\"output\":6,\"input\":8}"), 2000);
    // A change at the front panel, seen by the poll.
    FSim->sim()->setRoute(7, 2);
    // Five poll intervals, 1000 ms, for the poll to see a route changed in the simulator.
    QTRY_VERIFY_WITH_TIMEOUT(saw("{\"event\":\"route\",\"output\":7,\"input\":2}"), kPollMs * 5);
    FSim->sim()->setPower(false);
    // The pushed power event says known:true, which separates a known off from an unknown state.
    QTRY_VERIFY_WITH_TIMEOUT(saw("{\"event\":\"power\",\"on\":false,\"known\":true}"), kPollMs * 5);

    // A page from another site may not listen.
    QWebSocket foreign(QStringLiteral("http://evil.example"));
    QSignalSpy closed(&foreign, &QWebSocket::disconnected);
    QStringList foreignMessages;
    connect(&foreign, &QWebSocket::textMessageReceived, this,
            [&foreignMessages](const QString &text) { foreignMessages << text; });
    foreign.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(FWebPort)));
    // The service ends the connection, and not one message, not even the opening status, is
    // received.
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 5000);
    QVERIFY(foreignMessages.isEmpty());
}

void tst_WebApi::linkLossIsOfflineAtOnceAndComesBack()
{
    QWebSocket socket;
    QStringList messages;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&messages](const QString &text) {
        messages << text;
        TranscribeEvent(text);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(FWebPort)));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);

    // The simulator is stopped while the service is connected to it.
    FSim->sim()->stop();
    // At once: no poll and no command is needed to notice a closed connection.
    QTRY_VERIFY_WITH_TIMEOUT(
        messages.contains(QStringLiteral("{\"event\":\"link\",\"link\":\"offline\"}")), 1000);
    // The link endpoint agrees with the pushed event.
    QCOMPARE(Get("/api/v1/link").json()[QStringLiteral("link")].toString(),
             QStringLiteral("offline"));
    // What is not known is null, never a guess; reads still answer, from the known state.
    const QJsonObject status = Get("/api/v1/status").json();
    QCOMPARE(status[QStringLiteral("link")].toString(), QStringLiteral("offline"));
    // Power is null while offline, both in the status and on the power endpoint.
    QVERIFY(status[QStringLiteral("power")].isNull());
    QVERIFY(Get("/api/v1/power").json()[QStringLiteral("on")].isNull());
    QCOMPARE(Get("/api/v1/routes").status, 200);
    const THttpAnswer answer = FClient->Request("PUT", "/api/v1/outputs/1/input", Route(2));
    // Reads still answer, but a change is refused with 503 and the code offline while the link is
    // down.
    QCOMPARE(answer.status, 503);
    QCOMPARE(answer.code(), QStringLiteral("offline"));

    // Started again on the same port.
    QVERIFY(FSim->sim()->start());
    QTRY_VERIFY_WITH_TIMEOUT(
        messages.contains(QStringLiteral("{\"event\":\"link\",\"link\":\"online\"}")), 15000);
    // Waits for a settled status before changing anything.
    WaitForOnline();
    QCOMPARE(FClient->Request("PUT", "/api/v1/outputs/1/input", Route(2)).status, 200);
}

void tst_WebApi::fiftyClientsEachRouteExactlyOnceInOrder()
{
    // 50 clients with three routes each make 150 route frames in all.
    constexpr int kClients = 50;
    // Client c owns output c % 8 + 1 and routes it to three inputs in turn; the first of the
    // three is an input no other client of that output uses first.
    std::vector<std::unique_ptr<TSequentialClient>> clients;
    QList<QByteArray> expected;
    for (int c = 0; c < kClients; ++c) {
        // Worked case: client 0 owns output 1 and sends inputs 1, 4, 6. Client 9 owns output 2 and
        // sends inputs 2, 5, 7. c / 8 + 1 runs from 1 to 7 for c below 50, so clients that share
        // an output each have a different first input.
        const int output = c % 8 + 1;
        const QList<int> inputs{c / 8 + 1, (c + 3) % 8 + 1, (c + 5) % 8 + 1};
        QList<QByteArray> requests;
        for (int input : inputs) {
            // Each request is prepared as raw bytes and handed to the client with the other two.
            requests << RequestBytes(kLocal, FWebPort, "PUT",
                                     "/api/v1/outputs/" + QByteArray::number(output) + "/input",
                                     Route(input));
            expected << RouteFrame(input, output);
        }
        clients.push_back(std::make_unique<TSequentialClient>(FWebPort, requests));
    }
    // Waits up to 60 s for every client to finish its three requests.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                         [](const auto &client) { return client->Done(); }),
                             60000);
    for (const auto &client : clients)
        QCOMPARE(client->statuses, (QList<int>{200, 200, 200}));

    // Exactly the frames asked for, each once: nothing lost, nothing sent twice.
    QList<QByteArray> received = RouteFrames(*FSim->sim());
    // Comparing sizes before sorting catches a frame sent twice. After sorting, the two lists must
    // hold the same frames the same number of times.
    QCOMPARE(received.size(), expected.size());
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(received, expected);
    // In order per client: each client's routes arrive in the order it sent them.
    const QList<QByteArray> log = RouteFrames(*FSim->sim());
    for (int c = 0; c < kClients; ++c) {
        const int output = c % 8 + 1;
        // A client's first input is unique among the clients of its output, so this finds that
        // client's own first frame. The next two searches start just after the frame found before
        // them.
        const qsizetype first = log.indexOf(RouteFrame(c / 8 + 1, output));
        QVERIFY(first >= 0);
        const qsizetype second = log.indexOf(RouteFrame((c + 3) % 8 + 1, output), first + 1);
        QVERIFY2(second > first, qPrintable(QStringLiteral("client %1").arg(c)));
        QVERIFY(log.indexOf(RouteFrame((c + 5) % 8 + 1, output), second + 1) > second);
    }
}

void tst_WebApi::fullQueueAnswers503AndSendsNothing()
{
    // A second service with room for two waiting requests, over a matrix that answers routes
    // slowly: one request runs, two wait, the rest are refused at once.
    constexpr int kRoom = 2;
    // The service is given room for 2 waiting requests. With one running, that makes 3 accepted
    // out of 6.
    constexpr int kRequests = 6;
    const quint16 simPort = FreePort();
    mxsim::SimulatorThread slow(SimAt(simPort));
    QVERIFY(slow.start());
    // A simulator fault rule that makes the matrix answer route commands slowly, so the first
    // route is still running while the others arrive.
    QVERIFY(slow.sim()->addFault(QStringLiteral("02:03=delay:400")));
    const quint16 webPort = FreePort();
    TWebProcess web;
    QVERIFY(web.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(webPort),
                       QStringLiteral("--poll"), QStringLiteral("0"), QStringLiteral("--queue"),
                       QString::number(kRoom)}));
    THttpClient probe(kLocal, webPort);
    // Waits up to 10 s for this second service to report a settled status.
    QTRY_VERIFY_WITH_TIMEOUT(Settled(probe.Request("GET", "/api/v1/status").json()), 10000);
    // Cleared so that only the six PUTs below can add frames.
    slow.sim()->clearReceived();

    std::vector<std::unique_ptr<THttpClient>> clients;
    for (int i = 0; i < kRequests; ++i) {
        clients.push_back(std::make_unique<THttpClient>(kLocal, webPort));
        // Sends without waiting for an answer, so all six requests are in flight together. Client
        // i asks for output i + 1 to be routed to input 8.
        clients.back()->Send("PUT", "/api/v1/outputs/" + QByteArray::number(i + 1) + "/input",
                             Route(8));
        // Arrival order is the order of sending.
        QTest::qWait(20);
    }
    QList<int> statuses;
    QString refusal;
    for (auto &client : clients) {
        // Answers are read in the order of sending, each with a 10 s limit.
        const THttpAnswer answer = client->Receive(10000);
        statuses << answer.status;
        if (answer.status == 503)
            refusal = answer.code();
    }
    // The first request runs, the next two wait, and the last three are refused at once.
    QCOMPARE(statuses, (QList<int>{200, 200, 200, 503, 503, 503}));
    QCOMPARE(refusal, QStringLiteral("queue_full"));
    // Only the three accepted routes reach the matrix, in arrival order.
    QCOMPARE(RouteFrames(*slow.sim()),
             (QList<QByteArray>{RouteFrame(8, 1), RouteFrame(8, 2), RouteFrame(8, 3)}));
}

void tst_WebApi::tokenGuardsChangesOffLoopback()
{
    // 127.0.0.2 is not 127.0.0.1: a token is made and kept only for this user. The output names
    // the file, never the token: under a service manager it goes to the system log.
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    const QString tokenPath = FDir.filePath(QStringLiteral("token"));
    // A port that is free on the second loopback address.
    const quint16 webPort = FreePort(second);
    TWebProcess web;
    // This service connects to the shared simulator, so frames it sends show up in FSim's log.
    QVERIFY(web.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(FSimPort),
                       QStringLiteral("--listen"), QStringLiteral("127.0.0.2:%1").arg(webPort),
                       QStringLiteral("--token-file"), tokenPath, QStringLiteral("--poll"),
                       QStringLiteral("0")}));
    QFile file(tokenPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray token = file.readAll().trimmed();
    // The token is read with surrounding whitespace trimmed and must be at least 24 bytes long.
    QVERIFY(token.size() >= 24);
    // No read or write bit is set for the group or for others. The owner's bits are not checked.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(!web.Output().contains(token));
    QVERIFY(web.Output().contains(tokenPath.toUtf8()));

    THttpClient client(second, webPort);
    // Waits up to 10 s for this service to report a settled status.
    QTRY_VERIFY_WITH_TIMEOUT(Settled(client.Request("GET", "/api/v1/status").json()), 10000);
    FSim->sim()->clearReceived();
    for (const QByteArray &authorization :
         {QByteArray(), QByteArray("Bearer wrong"), QByteArray("Basic " + token)}) {
        THeaderList headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const THttpAnswer answer =
            client.Request("PUT", "/api/v1/outputs/4/input", Route(6), headers);
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.code(), QStringLiteral("unauthorized"));
    }
    // None of the three refused requests sent a frame.
    QVERIFY(RouteFrames(*FSim->sim()).isEmpty());
    const THttpAnswer allowed = client.Request("PUT", "/api/v1/outputs/4/input", Route(6),
                                               {{"Authorization", "Bearer " + token}});
    QCOMPARE(allowed.status, 200);
    // The accepted request routes output 4 to input 6, and that is the only frame sent.
    QCOMPARE(RouteFrames(*FSim->sim()), QList<QByteArray>{RouteFrame(6, 4)});

    // The same file is read, not replaced, on the next start.
    TWebProcess again;
    // A second start on a fresh port with the same token file.
    QVERIFY(again.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(FSimPort),
                         QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.2:%1").arg(FreePort(second)),
                         QStringLiteral("--token-file"), tokenPath}));
    QVERIFY(!again.Output().contains(token));
    QFile reread(tokenPath);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    // The file still holds the token from the first start.
    QCOMPARE(reread.readAll().trimmed(), token);
}

void tst_WebApi::openApiIsServed()
{
    const THttpAnswer answer = Get("/api/v1/openapi.json");
    QCOMPARE(answer.status, 200);
    const QJsonObject paths = answer.json()[QStringLiteral("paths")].toObject();
    // Each of these paths must appear under "paths" in the served document.
    for (const char *path :
         {"/api/v1/status", "/api/v1/outputs/{n}/input", "/api/v1/salvo", "/api/v1/power",
          "/api/v1/presets", "/api/v1/presets/{preset}/apply", "/api/v1/events"})
        QVERIFY2(paths.contains(QLatin1String(path)), path);
    const THttpAnswer page = Get("/");
    QCOMPARE(page.status, 200);
    // Served at the root, the page refers to panel.js.
    QVERIFY(page.body.contains("panel.js"));
    // The page's text contains no absolute http or https address.
    QVERIFY(!page.body.contains("http://") && !page.body.contains("https://"));
}

// Runs the tests with a QCoreApplication. Its event loop is what QTRY_ macros and QTest::qWait
// spin while they wait for signals and answers.
QTEST_GUILESS_MAIN(tst_WebApi)
#include "tst_webapi.moc"
