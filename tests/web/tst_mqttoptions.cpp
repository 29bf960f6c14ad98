// The bridge's command line and the device id it derives from the link.
#include "weboptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks ParseWebOptions on MQTT arguments, and MqttOptions::DeviceIdFor on serial by-id links and
// on network links.
class tst_MqttOptions : public QObject {
    Q_OBJECT
private slots:
    void acceptedCommandLines_data();
    void acceptedCommandLines();
    void refusedCommandLines_data();
    void refusedCommandLines();
    void deviceIdComesFromTheLink();
};

namespace {
// Prepends a program name and a fixed --tcp link so only the MQTT part of the command line varies.
// The help text is ignored.
bool Parse(const QStringList &mqtt, TWebOptions *options, QString *error)
{
    QString help;
    return ParseWebOptions(QStringList{QStringLiteral("matrix-web"), QStringLiteral("--tcp"),
                                       QStringLiteral("127.0.0.1")} +
                               mqtt,
                           options, error, &help);
}
} // namespace

// Without --mqtt the host stays empty and the port stays 1883. mqtts defaults to 8883 with tls
// set. An IPv6 host loses its brackets, a trailing slash is accepted, and the space and slash in
// "rack 2/left" become underscores.
void tst_MqttOptions::acceptedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("off") << QStringList{} << "" << 1883 << false << "";
    QTest::newRow("default port") << QStringList{"--mqtt", "mqtt://127.0.0.1"} << "127.0.0.1"
                                  << 1883 << false << "";
    QTest::newRow("tls default port")
        << QStringList{"--mqtt", "mqtts://broker.lan"} << "broker.lan" << 8883 << true << "";
    QTest::newRow("port and cleaned id")
        << QStringList{"--mqtt", "mqtt://[::1]:1999/", "--mqtt-device-id", "rack 2/left"} << "::1"
        << 1999 << false << "rack_2_left";
}

void tst_MqttOptions::acceptedCommandLines()
{
    QFETCH(QStringList, arguments);
    TWebOptions options;
    QString error;
    QVERIFY2(Parse(arguments, &options, &error), qPrintable(error));
    QTEST(options.mqtt.host, "host");
    QTEST(int(options.mqtt.port), "port");
    QTEST(options.mqtt.tls, "tls");
    QTEST(options.mqtt.deviceId, "deviceId");
}

// Each row must fail with a non-empty error. A keep-alive of 4 is one below the bridge test's 5. A
// CA is refused on plain mqtt even when the path exists, and MQTT options are refused without
// --mqtt.
void tst_MqttOptions::refusedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("other scheme") << QStringList{"--mqtt", "http://127.0.0.1"};
    QTest::newRow("no host") << QStringList{"--mqtt", "mqtt://"};
    QTest::newRow("password in the url") << QStringList{"--mqtt", "mqtt://u:p@127.0.0.1"};
    QTest::newRow("a path") << QStringList{"--mqtt", "mqtt://127.0.0.1/x"};
    QTest::newRow("ca without tls")
        << QStringList{"--mqtt", "mqtt://127.0.0.1", "--mqtt-ca", "/etc/hostname"};
    QTest::newRow("missing ca") << QStringList{"--mqtt", "mqtts://127.0.0.1", "--mqtt-ca",
                                               "/nonexistent/ca.pem"};
    QTest::newRow("keep-alive too short")
        << QStringList{"--mqtt", "mqtt://127.0.0.1", "--mqtt-keepalive", "4"};
    QTest::newRow("wildcard prefix")
        << QStringList{"--mqtt", "mqtt://127.0.0.1", "--mqtt-topic-prefix", "a/#"};
    QTest::newRow("empty level") << QStringList{"--mqtt", "mqtt://127.0.0.1",
                                                "--mqtt-discovery-prefix", "a//b"};
    QTest::newRow("option without --mqtt") << QStringList{"--mqtt-device-id", "x"};
    QTest::newRow("missing credentials")
        << QStringList{"--mqtt", "mqtt://127.0.0.1", "--mqtt-credentials", "/nonexistent"};
}

void tst_MqttOptions::refusedCommandLines()
{
    QFETCH(QStringList, arguments);
    TWebOptions options;
    QString error;
    QVERIFY(!Parse(arguments, &options, &error));
    QVERIFY(!error.isEmpty());
}

// Builds a by-id directory holding a link to a file named ttyUSB0. The link's ':' and '.' become
// '_'. Naming the file itself finds the same link, and a file with no link keeps its own name,
// ttyS3. For network links, dots and colons become '_' and the port follows, e.g. fe80::1 on 8000
// gives fe80_1_8000.
void tst_MqttOptions::deviceIdComesFromTheLink()
{
    QTemporaryDir dir;
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QDir().mkpath(byId));
    const QString tty = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile device(tty);
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    const QString link = QDir(byId).filePath(QStringLiteral("usb-FTDI_Serial:1.0-port0"));
    QVERIFY(QFile::link(tty, link));

    QCOMPARE(MqttOptions::DeviceIdFor(link, {}, 0, byId),
             QStringLiteral("usb-FTDI_Serial_1_0-port0"));
    // The kernel's name for the same device finds its by-id link.
    QCOMPARE(MqttOptions::DeviceIdFor(tty, {}, 0, byId),
             QStringLiteral("usb-FTDI_Serial_1_0-port0"));
    QCOMPARE(MqttOptions::DeviceIdFor(dir.filePath(QStringLiteral("ttyS3")), {}, 0, byId),
             QStringLiteral("ttyS3"));
    QCOMPARE(MqttOptions::DeviceIdFor({}, QStringLiteral("192.0.2.7"), 8000, byId),
             QStringLiteral("192_0_2_7_8000"));
    QCOMPARE(MqttOptions::DeviceIdFor({}, QStringLiteral("fe80::1"), 8000, byId),
             QStringLiteral("fe80_1_8000"));
}

QTEST_GUILESS_MAIN(tst_MqttOptions)
#include "tst_mqttoptions.moc"
