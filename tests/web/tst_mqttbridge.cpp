// matrix-web's MQTT bridge against Debian's mosquitto broker and the simulator, all on loopback:
// commands by MQTT reach the matrix byte-exact and bad ones send nothing, state follows the
// matrix, Home Assistant discovery carries what each platform needs, and the faults (broker
// restart, killed or frozen service, lost link, a flood, TLS with the wrong authority) end as
// they must. Another broker client is the other side.
#include "mosquittobroker.h"
#include "mqttprobe.h"
#include "webfixture.h"

#include <QJsonArray>
#include <QSaveFile>
#include <csignal>

using namespace WebTest;
using namespace MqttTest;

namespace {
const QHostAddress kLocal(QHostAddress::LocalHost);
// Passed to matrix-web as --poll. The tests also wait this long after a command before reading
// RouteFrames, so a frame that was going to be sent has had one poll period to reach the
// simulator.
constexpr int kPollMs = 200;
// The shortest keep-alive libmosquitto takes; the will must come within one and a half.
constexpr int kKeepAliveSeconds = 5;
// How long mosquitto may sleep between its keep-alive checks.
constexpr int kBrokerCheckMs = 5000;

// Inputs 3 and 4 share a tag and input 5 has none: the select's options stay unique.
QByteArray SettingsText(const QByteArray &input3)
{
    // With input3 "Camera", inputs 3 and 4 share a tag. That gives options "3 Camera" and "4
    // Camera", so a bare "camera" matches two inputs while "4 camera" names one option. Preset
    // Setting2 "Evening" has values 8..1, so applying it routes output 1 to input 8 and output 8
    // to input 1. The tag sections carry the same address as the device line.
    return "[Pre-Setting name]\nSetting2=Evening\n"
           "[Pre-Setting value]\nvalue2=8,7,6,5,4,3,2,1\n"
           "[TCP control device list]\n"
           "Device No.1=[Rack] - [Static IP] - [127.0.0.1] - [0.0.0.0] - "
           "[255.0.0.0] - [02-4D-58-00-00-01] - [Same Subnet]\n"
           "[Tag of Input - TCP:02-4D-58-00-00-01]\nIn2=Blu-ray\nIn3=" +
           input3 + "\nIn4=Camera\n[Tag of Output - TCP:02-4D-58-00-00-01]\nOut5=Projector\n";
}

// What Home Assistant needs of each platform's discovery config.
const QMap<QString, QStringList> kRequiredKeys{
    {QStringLiteral("select"),
     {QStringLiteral("command_topic"), QStringLiteral("options"), QStringLiteral("state_topic")}},
    {QStringLiteral("switch"),
     {QStringLiteral("command_topic"), QStringLiteral("state_topic"), QStringLiteral("payload_on"),
      QStringLiteral("payload_off"), QStringLiteral("state_on"), QStringLiteral("state_off")}},
    {QStringLiteral("button"), {QStringLiteral("command_topic"), QStringLiteral("payload_press")}},
    {QStringLiteral("binary_sensor"),
     {QStringLiteral("state_topic"), QStringLiteral("payload_on"), QStringLiteral("payload_off"),
      QStringLiteral("device_class")}},
};
// Exact tally of discovery configs per platform for one matrix. The discovery test compares its
// own count with this map, so an entity added or dropped fails it.
const QMap<QString, int> kEntityCounts{{QStringLiteral("select"), 8},
                                       {QStringLiteral("switch"), 5},
                                       {QStringLiteral("button"), 8},
                                       {QStringLiteral("binary_sensor"), 16}};
// Keys required in every discovery config whatever its platform; the check appends them to the
// platform's own list.
const QStringList kCommonKeys{QStringLiteral("name"),
                              QStringLiteral("unique_id"),
                              QStringLiteral("device"),
                              QStringLiteral("availability_topic"),
                              QStringLiteral("payload_available"),
                              QStringLiteral("payload_not_available")};
// Keys required inside the nested "device" object of every config.
const QStringList kDeviceKeys{QStringLiteral("identifiers"), QStringLiteral("name"),
                              QStringLiteral("model"), QStringLiteral("sw_version"),
                              QStringLiteral("configuration_url")};

// Device id expected when no --mqtt-device-id is given: the link's dots become underscores and the
// port follows, e.g. port 40123 gives "127_0_0_1_40123".
QString DeviceIdOf(quint16 simPort)
{
    return QStringLiteral("127_0_0_1_%1").arg(simPort);
}

// A simulator and a matrix-web in front of it with the bridge on.
struct TMatrixUnderTest {
    // Chosen once when the fixture is built. It names both the simulator's listen port and,
    // through DeviceIdOf, the topic base.
    quint16 simPort = FreePort();
    std::unique_ptr<mxsim::SimulatorThread> sim;
    std::unique_ptr<TWebProcess> web;
    quint16 webPort = 0;
    QString base; // matrix/DEVICE

    // The simulator starts first because matrix-web is pointed at its port. The method returns
    // false if either part fails to start. The caller's mqtt arguments go last, so each test picks
    // the broker URL, TLS or device id. base is always built from the derived id, so tests that
    // pass their own --mqtt-device-id write their topics out by hand.
    bool Start(const QString &settings, const QStringList &mqtt)
    {
        sim = std::make_unique<mxsim::SimulatorThread>(SimAt(simPort));
        if (!sim->start())
            return false;
        webPort = FreePort();
        web = std::make_unique<TWebProcess>();
        base = QStringLiteral("matrix/") + DeviceIdOf(simPort);
        return web->Start(
            QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(webPort),
                        QStringLiteral("--settings"), settings, QStringLiteral("--poll"),
                        QString::number(kPollMs)} +
            mqtt);
    }
    // Dereferences sim, so it is only valid after Start has created the simulator.
    mxsim::Simulator &Sim() const { return *sim->sim(); }
    // E.g. Topic("power") gives "matrix/127_0_0_1_<simPort>/power".
    QString Topic(const QString &rest) const { return base + QLatin1Char('/') + rest; }
};

// Command topics are the state topic plus "/set", e.g. ".../switch/beeper/set".
QString Set(const QString &stateTopic)
{
    return stateTopic + QStringLiteral("/set");
}

// Yields an empty object when the payload is not a JSON object, so later key lookups compare as
// unequal instead of failing hard.
QJsonObject Json(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}
} // namespace

// QtTest runs these slots in declaration order, and they share FBroker, FProbe and FMain. Each
// test therefore starts from what the one before left: routes that were set, the simulator
// restarted by lostLink, a new FProbe after the broker restart, and power switched back on at the
// end of powerSwitchesAndPresetsByMqtt.
class tst_MqttBridge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void routeByMqttReachesTheMatrixByteExact_data();
    void routeByMqttReachesTheMatrixByteExact();
    void badCommandsAreAnsweredAndSendNothing_data();
    void badCommandsAreAnsweredAndSendNothing();
    void frontPanelChangeAppearsOnTheStateTopic();
    void powerSwitchesAndPresetsByMqtt();
    void discoveryCarriesWhatHomeAssistantNeeds();
    void renamedTagRepublishesDiscovery();
    void homeAssistantOnlineRepublishes();
    void lostLinkSaysOfflineAndUnknown();
    void floodIsBoundedLatestWinsAndHttpGoesOn();
    void brokerRestartKeepsHttpAndRepublishes();
    void brokerDownAtStartIsReachedLater();
    void frozenOrKilledServiceGoesOfflineByTheWill();
    void threeMatricesOneBrokerEachGetsOnlyItsOwn();
    void tlsVerifiesTheBrokerCertificate();
    void removeClearsTheRetainedMessages();

private:
    // Broker URL plus the shortest keep-alive, so the frozen-service test ends within seconds.
    // more is appended, e.g. a device id or --mqtt-remove.
    QStringList MqttArgs(const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("--mqtt"),
                           QStringLiteral("mqtt://127.0.0.1:%1").arg(FBroker->Port()),
                           QStringLiteral("--mqtt-keepalive"), QString::number(kKeepAliveSeconds)} +
               more;
    }
    // Each probe gets a new client id (probe-1, probe-2, ...), because a broker drops an existing
    // session when another client connects with the same id. Returns null on a failed connect or
    // subscribe so the caller can QVERIFY it.
    std::unique_ptr<TMqttProbe> NewProbe(const QString &pattern)
    {
        auto probe = std::make_unique<TMqttProbe>(QStringLiteral("probe-%1").arg(++FProbes));
        if (!probe->Connect(FBroker->Port()) || !probe->Subscribe(pattern))
            return nullptr;
        return probe;
    }
    void SetRouteAndWait(int output, int input);
    // One file in FDir shared by every matrix these tests start, so rewriting it reaches all
    // running instances.
    QString Settings() const { return FDir.filePath(QStringLiteral("Settings.ini")); }
    void WriteSettings(const QByteArray &input3);

    QTemporaryDir FDir;
    // Certificates written in initTestCase; the broker is given this directory, and the TLS test
    // picks its CA files from it.
    QTemporaryDir FTls;
    std::unique_ptr<TMosquittoBroker> FBroker;
    TMatrixUnderTest FMain;
    // Subscribed to "#", so it records every topic, discovery included, and Latest() serves as the
    // broker's retained view.
    std::unique_ptr<TMqttProbe> FProbe;
    int FProbes = 0;
};

// QSaveFile writes a temporary file and renames it on commit, so a watcher sees the file replaced,
// not rewritten in place. A QVERIFY failing here returns only from this helper, but QtTest still
// records the failure.
void tst_MqttBridge::WriteSettings(const QByteArray &input3)
{
    // As the desktop program saves: a new file renamed over the old one.
    QSaveFile file(Settings());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SettingsText(input3));
    QVERIFY(file.commit());
}

// The order matters. Certificates come before the broker that loads them, and the settings file
// before matrix-web reads it. The broker starts before matrix-web so its first connect succeeds.
// The final waits make sure every test starts after the bridge is online and has published a real
// route for output 8, not the "None" placeholder.
void tst_MqttBridge::initTestCase()
{
    QVERIFY(MakeTestCertificates(FTls.path()));
    FBroker = std::make_unique<TMosquittoBroker>(FTls.path());
    QVERIFY(FBroker->Start());
    WriteSettings("Camera");
    QVERIFY(FMain.Start(Settings(), MqttArgs()));
    FProbe = NewProbe(QStringLiteral("#"));
    QVERIFY(FProbe);
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("availability")), "online"));
    QVERIFY(FProbe->WaitForMessage([&](const TMessage &m) {
        return m.topic == FMain.Topic(QStringLiteral("output/8/input")) && m.payload != "None";
    }));
}

// Changes the route at the simulator, not by MQTT, then waits for the bridge to publish it. This
// gives later commands a known starting route they really change.
void tst_MqttBridge::SetRouteAndWait(int output, int input)
{
    FMain.Sim().setRoute(output, input);
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/%1/input").arg(output)),
                            QByteArray::number(input)));
}

// Columns: the payload sent, the input the matrix must end on, and the select option published
// back. Rows cover a bare number, the exact option text, a unique tag in another case, an option
// whose tag is shared, and a number with spaces around it.
void tst_MqttBridge::routeByMqttReachesTheMatrixByteExact_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("input");
    QTest::addColumn<QByteArray>("selected");
    QTest::newRow("number") << QByteArray("3") << 3 << QByteArray("3 Camera");
    QTest::newRow("option text") << QByteArray("2 Blu-ray") << 2 << QByteArray("2 Blu-ray");
    QTest::newRow("tag in another case") << QByteArray("BLU-RAY") << 2 << QByteArray("2 Blu-ray");
    QTest::newRow("repeated tag by its option")
        << QByteArray("4 camera") << 4 << QByteArray("4 Camera");
    QTest::newRow("untagged input") << QByteArray(" 5 ") << 5 << QByteArray("5");
}

void tst_MqttBridge::routeByMqttReachesTheMatrixByteExact()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, input);
    QFETCH(QByteArray, selected);
    // Starting from input 1 makes every row's target a real change, so the wait cannot be met by
    // an old retained value.
    SetRouteAndWait(7, 1);
    // Cleared before publishing, so RouteFrames afterwards holds only what this command sent:
    // exactly one frame for the row's input to output 7.
    FMain.Sim().clearReceived();
    QVERIFY(FProbe->Publish(FMain.Topic(QStringLiteral("output/7/input/set")), payload));
    QVERIFY(
        FProbe->WaitFor(FMain.Topic(QStringLiteral("output/7/input")), QByteArray::number(input)));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/7/selected")), selected));
    QCOMPARE(RouteFrames(FMain.Sim()), QList<QByteArray>{RouteFrame(input, 7)});
}

// Each row expects a code on the result topic. "camera" matches inputs 3 and 4, an empty payload
// names nothing, a switch takes only on/off, and a preset is refused both by number ("9") and by
// an unknown name.
void tst_MqttBridge::badCommandsAreAnsweredAndSendNothing_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("code");
    const QString route = QStringLiteral("output/4/input/set");
    QTest::newRow("input 9") << route << QByteArray("9") << "out_of_range";
    QTest::newRow("input 0") << route << QByteArray("0") << "out_of_range";
    QTest::newRow("tag of two inputs") << route << QByteArray("camera") << "bad_request";
    QTest::newRow("no such tag") << route << QByteArray("Nobody") << "bad_request";
    QTest::newRow("empty") << route << QByteArray() << "bad_request";
    QTest::newRow("power maybe") << "power/set" << QByteArray("maybe") << "bad_request";
    QTest::newRow("switch 2") << "switch/ir/set" << QByteArray("2") << "bad_request";
    QTest::newRow("preset 9") << "preset/set" << QByteArray("9") << "out_of_range";
    QTest::newRow("preset by no name") << "preset/set" << QByteArray("Nope") << "no_such_preset";
}

void tst_MqttBridge::badCommandsAreAnsweredAndSendNothing()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, code);
    FMain.Sim().clearReceived();
    // Passed as the last argument of the wait so a result published for an earlier row cannot
    // match this one.
    const qsizetype seen = FProbe->Messages().size();
    const QString full = FMain.Topic(topic);
    QVERIFY(FProbe->Publish(full, payload));
    const std::optional<TMessage> result = FProbe->WaitForMessage(
        [&](const TMessage &m) {
            // The result echoes the full topic and payload, which ties the answer to this command.
            return m.topic == FMain.Topic(QStringLiteral("result")) &&
                   Json(m.payload)[QStringLiteral("topic")] == full &&
                   Json(m.payload)[QStringLiteral("payload")] == QString::fromUtf8(payload);
        },
        5000, seen);
    QVERIFY(result);
    QCOMPARE(Json(result->payload)[QStringLiteral("code")].toString(), code);
    QVERIFY(!Json(result->payload)[QStringLiteral("message")].toString().isEmpty());
    // A command that was taken would have been sent by now: the answer comes after the check.
    QTest::qWait(kPollMs);
    QVERIFY(RouteFrames(FMain.Sim()).isEmpty());
    // The refused power and switch rows must have left both on.
    const mxsim::DeviceState state = FMain.Sim().state();
    QVERIFY(state.power && state.ir);
}

// A route changed at the matrix itself must reach both the input and the selected topics. The
// power check shows the other state topics still hold their values.
void tst_MqttBridge::frontPanelChangeAppearsOnTheStateTopic()
{
    SetRouteAndWait(6, 1);
    FMain.Sim().setRoute(6, 3);
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/6/input")), "3"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/6/selected")), "3 Camera"));
    const auto latest = FProbe->Latest();
    QCOMPARE(latest.value(FMain.Topic(QStringLiteral("power"))), QByteArray("ON"));
}

// Payloads are taken in any case ("off", "evening") and states are published uppercase. The preset
// is found by name and applies Setting2's values. After power is off, a route command is refused
// with powered_off and sends no frame. Power is switched back on at the end because later tests
// route.
void tst_MqttBridge::powerSwitchesAndPresetsByMqtt()
{
    const QString beeper = FMain.Topic(QStringLiteral("switch/beeper"));
    QVERIFY(FProbe->WaitFor(beeper, "ON"));
    QVERIFY(FProbe->Publish(Set(beeper), "off"));
    QVERIFY(FProbe->WaitFor(beeper, "OFF"));
    QVERIFY(!FMain.Sim().state().beeper);

    QVERIFY(FProbe->Publish(FMain.Topic(QStringLiteral("preset/set")), "evening"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/1/input")), "8"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/8/input")), "1"));
    // routes counts from zero: routes[7] is output 8, which Evening sets to input 1.
    QCOMPARE(FMain.Sim().state().routes[7], 1);

    const QString power = FMain.Topic(QStringLiteral("power"));
    QVERIFY(FProbe->Publish(Set(power), "OFF"));
    QVERIFY(FProbe->WaitFor(power, "OFF"));
    QVERIFY(!FMain.Sim().state().power);
    // Refused as the API refuses it, and said so on the result topic.
    const qsizetype seen = FProbe->Messages().size();
    FMain.Sim().clearReceived();
    QVERIFY(FProbe->Publish(FMain.Topic(QStringLiteral("output/1/input/set")), "2"));
    const std::optional<TMessage> refused = FProbe->WaitForMessage(
        [&](const TMessage &m) { return m.topic == FMain.Topic(QStringLiteral("result")); }, 5000,
        seen);
    QVERIFY(refused);
    QCOMPARE(Json(refused->payload)[QStringLiteral("code")].toString(),
             QStringLiteral("powered_off"));
    QVERIFY(RouteFrames(FMain.Sim()).isEmpty());
    QVERIFY(FProbe->Publish(Set(power), "ON"));
    QVERIFY(FProbe->WaitFor(power, "ON"));
    QVERIFY(FMain.Sim().state().power);
}

// Goes through the latest message of every topic and keeps only the five-level
// homeassistant/<component>/<this device>/<object>/config topics. Each config is checked for its
// platform's and the common keys, a device block pointing at the web port, the shared availability
// topic, and a unique_id no other config uses. The per-platform tally must equal kEntityCounts.
void tst_MqttBridge::discoveryCarriesWhatHomeAssistantNeeds()
{
    const QString device = DeviceIdOf(FMain.simPort);
    const auto latest = FProbe->Latest();
    QMap<QString, int> counts;
    QSet<QString> uniqueIds;
    for (auto it = latest.begin(); it != latest.end(); ++it) {
        const QStringList levels = it.key().split(QLatin1Char('/'));
        if (levels.size() != 5 || levels[0] != QStringLiteral("homeassistant") ||
            levels[2] != device || levels[4] != QStringLiteral("config"))
            continue;
        const QString component = levels[1];
        const QJsonObject config = Json(it.value());
        // A platform missing from kRequiredKeys fails here instead of being skipped silently.
        QVERIFY2(kRequiredKeys.contains(component), qPrintable(component));
        ++counts[component];
        for (const QString &key : kRequiredKeys[component] + kCommonKeys)
            QVERIFY2(config.contains(key), qPrintable(it.key() + QStringLiteral(": ") + key));
        const QJsonObject block = config[QStringLiteral("device")].toObject();
        for (const QString &key : kDeviceKeys)
            QVERIFY2(block.contains(key), qPrintable(it.key() + QStringLiteral(": device.") + key));
        QCOMPARE(block[QStringLiteral("sw_version")].toString().isEmpty(), false);
        QCOMPARE(block[QStringLiteral("configuration_url")].toString(),
                 QStringLiteral("http://127.0.0.1:%1/").arg(FMain.webPort));
        QCOMPARE(config[QStringLiteral("availability_topic")].toString(),
                 FMain.Topic(QStringLiteral("availability")));
        QVERIFY(!uniqueIds.contains(config[QStringLiteral("unique_id")].toString()));
        uniqueIds.insert(config[QStringLiteral("unique_id")].toString());
        // Every state topic named holds a retained state the platform understands.
        const QString state = config[QStringLiteral("state_topic")].toString();
        // Configs without a state_topic, such as buttons, have nothing to check here.
        if (!state.isEmpty())
            QVERIFY2(latest.contains(state), qPrintable(state));
        if (component == QStringLiteral("select")) {
            QStringList options;
            for (const QJsonValue &option : config[QStringLiteral("options")].toArray())
                options << option.toString();
            // Options in input order. Tagged inputs read "N tag", untagged ones just "N", so the
            // shared tag still gives two distinct options.
            QCOMPARE(options,
                     (QStringList{"1", "2 Blu-ray", "3 Camera", "4 Camera", "5", "6", "7", "8"}));
            // The select's current state must be one of its own options.
            QVERIFY2(options.contains(QString::fromUtf8(latest.value(state))),
                     latest.value(state).constData());
        }
    }
    QCOMPARE(counts, kEntityCounts);
}

// Renames input 3 to Studio, then back to Camera so later tests still see "3 Camera". Both waits
// start at seen, so each config has to be published after the first rewrite.
void tst_MqttBridge::renamedTagRepublishesDiscovery()
{
    const QString select =
        QStringLiteral("homeassistant/select/%1/output_1/config").arg(DeviceIdOf(FMain.simPort));
    const auto hasOption = [&](const QString &option) {
        // option is captured by copy because it is a parameter of hasOption and dies when
        // hasOption returns. select lives for the whole test and can be captured by reference.
        return [&, option](const TMessage &m) {
            return m.topic == select &&
                   Json(m.payload)[QStringLiteral("options")].toArray().contains(option);
        };
    };
    const qsizetype seen = FProbe->Messages().size();
    WriteSettings("Studio");
    QVERIFY(FProbe->WaitForMessage(hasOption(QStringLiteral("3 Studio")), 5000, seen));
    WriteSettings("Camera");
    QVERIFY(FProbe->WaitForMessage(hasOption(QStringLiteral("3 Camera")), 5000, seen));

    // SIGHUP (systemctl reload) reads the file again; it does not end the service.
    ::kill(pid_t(FMain.web->Process().processId()), SIGHUP);
    QTest::qWait(kPollMs);
    QCOMPARE(FMain.web->Process().state(), QProcess::Running);
    QCOMPARE(THttpClient(kLocal, FMain.webPort).Request("GET", "/api/v1/status").status, 200);
}

// The probe announces Home Assistant as online. Both a discovery config and the power state must
// then be published again after seen; copies delivered earlier do not count.
void tst_MqttBridge::homeAssistantOnlineRepublishes()
{
    const QString power = FMain.Topic(QStringLiteral("power"));
    const QString config =
        QStringLiteral("homeassistant/switch/%1/power/config").arg(DeviceIdOf(FMain.simPort));
    const qsizetype seen = FProbe->Messages().size();
    QVERIFY(FProbe->Publish(QStringLiteral("homeassistant/status"), "online"));
    QVERIFY(
        FProbe->WaitForMessage([&](const TMessage &m) { return m.topic == config; }, 5000, seen));
    QVERIFY(
        FProbe->WaitForMessage([&](const TMessage &m) { return m.topic == power; }, 5000, seen));
}

// With the matrix gone, availability turns offline and every state topic checked turns "None"
// instead of keeping a stale value. After the restart the bridge gets 15 s to come back. The last
// wait, as in initTestCase, makes the next test start from real state.
void tst_MqttBridge::lostLinkSaysOfflineAndUnknown()
{
    FMain.Sim().stop();
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("availability")), "offline"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/3/input")), "None"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/3/selected")), "None"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("power")), "None"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("input/1/signal")), "None"));
    QVERIFY(FMain.Sim().start());
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("availability")), "online", 15000));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("power")), "ON"));
    QVERIFY(FProbe->WaitForMessage([&](const TMessage &m) {
        return m.topic == FMain.Topic(QStringLiteral("output/8/input")) && m.payload != "None";
    }));
}

void tst_MqttBridge::floodIsBoundedLatestWinsAndHttpGoesOn()
{
    // Inputs cycle k % 7 + 1, i.e. 1..7. Every 4th step also sends a malformed "x" (750 in all),
    // and a status request goes out at k = 0, 500, ..., 2500, six in total.
    constexpr int kFlood = 3000;
    SetRouteAndWait(2, 1);
    // Every route takes a while at the matrix, so the flood must wait somewhere.
    QVERIFY(FMain.Sim().addFault(QStringLiteral("02:03=delay:20")));
    FMain.Sim().clearReceived();
    const QString set = FMain.Topic(QStringLiteral("output/2/input/set"));
    const QString malformed = FMain.Topic(QStringLiteral("output/3/input/set"));
    const qsizetype seen = FProbe->Messages().size();
    THttpClient http(kLocal, FMain.webPort);
    QElapsedTimer clock;
    clock.start();
    qint64 slowest = 0;
    for (int k = 0; k < kFlood; ++k) {
        QVERIFY(FProbe->Publish(set, QByteArray::number(k % 7 + 1), false, 0));
        if (k % 4 == 0)
            QVERIFY(FProbe->Publish(malformed, "x", false, 0));
        if (k % 500 == 0) {
            QElapsedTimer request;
            request.start();
            QCOMPARE(http.Request("GET", "/api/v1/status").status, 200);
            slowest = std::max(slowest, request.elapsed());
        }
    }
    // The last command is "6", so the final route shows whether the newest command won.
    QVERIFY(FProbe->Publish(set, "6"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/2/input")), "6", 30000));
    // Lets any command still in flight land before frames are counted. clearFaults then keeps
    // later tests from being slowed.
    QTest::qWait(500);
    FMain.Sim().clearFaults();
    QCOMPARE(FMain.Sim().state().routes[1], 6);
    // Input 6 to output 2 must be the last frame sent.
    QCOMPARE(RouteFrames(FMain.Sim()).last(), RouteFrame(6, 2));
    // Waiting commands were replaced, not queued one by one.
    QVERIFY2(RouteFrames(FMain.Sim()).size() < kFlood / 10,
             QByteArray::number(RouteFrames(FMain.Sim()).size()).constData());
    // The HTTP side answered during the flood: each status came before the 10 s of the client.
    qInfo() << "slowest status during the flood:" << slowest << "ms";
    // Refusals of the malformed ones were rate-limited to a few a second.
    qsizetype results = 0;
    for (const TMessage &m : FProbe->Messages().mid(seen))
        results += m.topic == FMain.Topic(QStringLiteral("result"));
    // Elapsed seconds rounded up, e.g. 4200 ms gives 5 and a limit of 5 * 6 = 30 results. At least
    // one refusal must have been published.
    const qint64 seconds = clock.elapsed() / 1000 + 1;
    QVERIFY2(results >= 1 && results <= 5 * (seconds + 1), QByteArray::number(results).constData());
}

// While the broker is down, HTTP must keep answering and routing: the PUT sets output 5 to input 2
// (routes[4]). After the restart a new probe is needed because the old connection is gone, and the
// route made meanwhile must be published.
void tst_MqttBridge::brokerRestartKeepsHttpAndRepublishes()
{
    FBroker->Stop();
    THttpClient http(kLocal, FMain.webPort);
    QCOMPARE(http.Request("GET", "/api/v1/status").status, 200);
    QCOMPARE(http.Request("PUT", "/api/v1/outputs/5/input", "{\"input\":2}").status, 200);
    QCOMPARE(FMain.Sim().state().routes[4], 2);
    QVERIFY(FBroker->Start());
    // The broker kept nothing: everything it holds now the bridge published again.
    FProbe = NewProbe(QStringLiteral("#"));
    QVERIFY(FProbe);
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("availability")), "online", 15000));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/5/input")), "2"));
    QVERIFY(FProbe->WaitFor(
        QStringLiteral("homeassistant/select/%1/output_5/config").arg(DeviceIdOf(FMain.simPort)),
        FProbe->Latest().value(QStringLiteral("homeassistant/select/%1/output_5/config")
                                   .arg(DeviceIdOf(FMain.simPort)))));
    // And it takes commands again.
    QVERIFY(FProbe->Publish(FMain.Topic(QStringLiteral("output/5/input/set")), "7"));
    QVERIFY(FProbe->WaitFor(FMain.Topic(QStringLiteral("output/5/input")), "7"));
}

// late is built but not started, so nothing listens on its port when matrix-web starts. The
// service must still come up and route over HTTP. Once the broker starts, it must connect within
// 15 s and publish the route set while the broker was down. The probe here subscribes only to this
// matrix's topics.
void tst_MqttBridge::brokerDownAtStartIsReachedLater()
{
    TMosquittoBroker late;
    TMatrixUnderTest matrix;
    QVERIFY(matrix.Start(Settings(), {QStringLiteral("--mqtt"),
                                      QStringLiteral("mqtt://127.0.0.1:%1").arg(late.Port())}));
    THttpClient http(kLocal, matrix.webPort);
    QCOMPARE(http.Request("PUT", "/api/v1/outputs/1/input", "{\"input\":4}").status, 200);
    QVERIFY(late.Start());
    TMqttProbe probe(QStringLiteral("late-probe"));
    QVERIFY(probe.Connect(late.Port()));
    QVERIFY(probe.Subscribe(matrix.base + QStringLiteral("/#")));
    QVERIFY(probe.WaitFor(matrix.Topic(QStringLiteral("availability")), "online", 15000));
    QVERIFY(probe.WaitFor(matrix.Topic(QStringLiteral("output/1/input")), "4"));
}

// Worked bound: 5 s × 1500 = 7500 ms, plus 5000 ms between broker checks, plus 1000 ms slack,
// gives 13500 ms. After SIGCONT the same process must come back online.
void tst_MqttBridge::frozenOrKilledServiceGoesOfflineByTheWill()
{
    TMatrixUnderTest other;
    QVERIFY(other.Start(Settings(), MqttArgs()));
    const QString availability = other.Topic(QStringLiteral("availability"));
    QVERIFY(FProbe->WaitFor(availability, "online"));

    // A frozen service says nothing; the broker gives up on it after 1.5 keep-alives, which it
    // checks every 5 s at most while nothing else wakes it.
    const qint64 pid = other.web->Process().processId();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(pid), SIGSTOP);
    QVERIFY(FProbe->WaitFor(availability, "offline", 20000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took <= kKeepAliveSeconds * 1500 + kBrokerCheckMs + 1000,
             QByteArray::number(took).constData());
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(FProbe->WaitFor(availability, "online", 20000));

    // A killed one closes its socket: the will is published at once.
    clock.restart();
    // A kill must bring offline within 2 s, far sooner than the keep-alive bound above.
    other.web->Process().kill();
    QVERIFY(FProbe->WaitFor(availability, "offline", 5000));
    QVERIFY2(clock.elapsed() < 2000, QByteArray::number(clock.elapsed()).constData());
}

// Two more matrices share the broker and the settings. Each has its own simulator port and so its
// own device id. Each target in turn routes output 3 to input 2, 3 or 4. After a poll period, only
// that target's simulator may hold a frame, exactly one.
void tst_MqttBridge::threeMatricesOneBrokerEachGetsOnlyItsOwn()
{
    std::array<TMatrixUnderTest, 2> more;
    for (TMatrixUnderTest &matrix : more) {
        QVERIFY(matrix.Start(Settings(), MqttArgs()));
        QVERIFY(FProbe->WaitFor(matrix.Topic(QStringLiteral("availability")), "online"));
        QVERIFY(FProbe->WaitForMessage([&](const TMessage &m) {
            return m.topic == matrix.Topic(QStringLiteral("output/8/input")) && m.payload != "None";
        }));
    }
    const std::array<const TMatrixUnderTest *, 3> all{&FMain, &more[0], &more[1]};
    for (size_t target = 0; target < all.size(); ++target) {
        for (const TMatrixUnderTest *matrix : all)
            matrix->Sim().clearReceived();
        const int input = int(target) + 2;
        QVERIFY(FProbe->Publish(all[target]->Topic(QStringLiteral("output/3/input/set")),
                                QByteArray::number(input)));
        QVERIFY(FProbe->WaitFor(all[target]->Topic(QStringLiteral("output/3/input")),
                                QByteArray::number(input)));
        QTest::qWait(kPollMs);
        for (size_t k = 0; k < all.size(); ++k)
            QCOMPARE(RouteFrames(all[k]->Sim()),
                     k == target ? QList<QByteArray>{RouteFrame(input, 3)} : QList<QByteArray>{});
    }
}

// Connects over mqtts with a chosen CA and a fixed device id, so topics are known names. The
// matrix trusting ca.pem must go online and carry out a command. The one given other.pem must
// publish nothing under its prefix within 3 s, while its HTTP side still answers.
void tst_MqttBridge::tlsVerifiesTheBrokerCertificate()
{
    const auto tlsArgs = [&](const QString &ca, const QString &device) {
        return QStringList{QStringLiteral("--mqtt"),
                           QStringLiteral("mqtts://127.0.0.1:%1").arg(FBroker->TlsPort()),
                           QStringLiteral("--mqtt-ca"),
                           QDir(FTls.path()).filePath(ca),
                           QStringLiteral("--mqtt-device-id"),
                           device};
    };
    TMatrixUnderTest trusted;
    QVERIFY(trusted.Start(Settings(), tlsArgs(QStringLiteral("ca.pem"), QStringLiteral("tls-ok"))));
    QVERIFY(FProbe->WaitFor(QStringLiteral("matrix/tls-ok/availability"), "online"));
    QVERIFY(FProbe->Publish(QStringLiteral("matrix/tls-ok/output/2/input/set"), "4"));
    QVERIFY(FProbe->WaitFor(QStringLiteral("matrix/tls-ok/output/2/input"), "4"));

    // Signed by another authority: the bridge never gets as far as publishing.
    TMatrixUnderTest stranger;
    QVERIFY(stranger.Start(Settings(),
                           tlsArgs(QStringLiteral("other.pem"), QStringLiteral("tls-bad"))));
    QVERIFY(!FProbe->WaitForMessage(
        [](const TMessage &m) { return m.topic.startsWith(QStringLiteral("matrix/tls-bad/")); },
        3000));
    QVERIFY(THttpClient(kLocal, stranger.webPort).Request("GET", "/api/v1/status").status == 200);
}

// Starts a matrix under the id "leaving" and waits for one of its discovery configs. Then it drops
// the service and runs the program once with --mqtt-remove and the same id, which must exit with 0
// within 15 s.
void tst_MqttBridge::removeClearsTheRetainedMessages()
{
    const QString device = QStringLiteral("leaving");
    const QStringList id{QStringLiteral("--mqtt-device-id"), device};
    TMatrixUnderTest leaving;
    QVERIFY(leaving.Start(Settings(), MqttArgs(id)));
    const QString button = QStringLiteral("homeassistant/button/leaving/preset_8/config");
    QVERIFY(FProbe->WaitForMessage([&](const TMessage &m) { return m.topic == button; }));
    leaving.web.reset();

    QProcess remove;
    remove.start(WebProgram(), QStringList{QStringLiteral("--tcp"),
                                           QStringLiteral("127.0.0.1:%1").arg(leaving.simPort),
                                           QStringLiteral("--settings"), Settings()} +
                                   MqttArgs(id + QStringList{QStringLiteral("--mqtt-remove")}));
    QVERIFY(remove.waitForFinished(15000));
    QCOMPARE(remove.exitCode(), 0);
    // Retained messages come before anything published after the subscription: a marker that
    // arrives alone shows the broker holds nothing of the device.
    for (const QString &pattern :
         {QStringLiteral("homeassistant/+/leaving/#"), QStringLiteral("matrix/leaving/#")}) {
        auto fresh = NewProbe(pattern);
        QVERIFY(fresh);
        // Copies pattern before replace, which would otherwise change it in place. This gives e.g.
        // "homeassistant/marker/leaving/end" and "matrix/leaving/end", each inside its own
        // subscription.
        const QString marker = QString(pattern)
                                   .replace(QStringLiteral("#"), QStringLiteral("end"))
                                   .replace(QStringLiteral("+"), QStringLiteral("marker"));
        QVERIFY(fresh->Publish(marker, "end"));
        QVERIFY(fresh->WaitFor(marker, "end"));
        // Only the marker arrived, so no retained message under the pattern survived.
        QCOMPARE(fresh->Messages().size(), 1);
    }
}

// Runs the slots in order under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_MqttBridge)
#include "tst_mqttbridge.moc"
