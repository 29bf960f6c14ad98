/*
 * Declares the --mqtt family of command-line options and reads them into TMqttOptions. Read checks
 * each value and stops at the first error, writing *options only when all of them pass. CleanId
 * and DeviceIdFor derive the topic level that names the matrix: either from a serial device, where
 * a stable by-id link name is preferred, or from a network host and port.
 */
#include "mqttoptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {
constexpr quint16 kMqttPort = 1883;
constexpr quint16 kMqttsPort = 8883;
// libmosquitto refuses shorter keep-alives; MQTT's field holds no longer one.
constexpr int kMinKeepAlive = 5;
constexpr int kMaxKeepAlive = 65535;

// Names without dashes; error messages show them as "--%1".
const QString kUrl = QStringLiteral("mqtt");
const QString kCredentials = QStringLiteral("mqtt-credentials");
const QString kCa = QStringLiteral("mqtt-ca");
const QString kClientId = QStringLiteral("mqtt-client-id");
const QString kTopicPrefix = QStringLiteral("mqtt-topic-prefix");
const QString kDiscoveryPrefix = QStringLiteral("mqtt-discovery-prefix");
const QString kDeviceId = QStringLiteral("mqtt-device-id");
const QString kPanelUrl = QStringLiteral("mqtt-panel-url");
const QString kKeepAlive = QStringLiteral("mqtt-keepalive");
const QString kRemove = QStringLiteral("mqtt-remove");

// A prefix is one or more topic levels without wildcards, empty levels or a leading '$'.
bool ValidPrefix(const QString &prefix)
{
    // The first character may not be '/', '#', '+' or '$'; later levels may not be empty or hold
    // '/', '#' or '+'. "matrix" and "home/matrix" pass; "", "a//b", "a/" and "$SYS" fail. A '$' is
    // refused only at the very start.
    static const QRegularExpression level(QStringLiteral("^[^/#+$][^/#+]*(/[^/#+]+)*$"));
    return level.match(prefix).hasMatch();
}

// The user name is required; an empty password is allowed. Trimming also drops the '\r' of CRLF
// line ends. The fields of *options are written even when this fails, so Read passes its local
// copy.
bool ReadCredentials(const QString &path, TMqttOptions *options, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    options->user = lines.value(0).trimmed();
    options->password = lines.value(1).trimmed();
    if (options->user.isEmpty()) {
        *error = QStringLiteral("%1 must hold the user name on its first line and the password "
                                "on its second.")
                     .arg(path);
        return false;
    }
    return true;
}
} // namespace

namespace MqttOptions {
void Add(QCommandLineParser &parser)
{
    parser.addOptions({
        {kUrl,
         QStringLiteral("Also offers the matrix on this MQTT broker, with Home Assistant "
                        "discovery (port 1883, or 8883 for mqtts://)."),
         QStringLiteral("mqtt[s]://HOST[:PORT]")},
        {kCredentials,
         QStringLiteral("The broker's user name (first line) and password (second line)."),
         QStringLiteral("FILE")},
        {kCa,
         QStringLiteral("The authority that signed the broker's certificate (mqtts://; the "
                        "system's authorities otherwise)."),
         QStringLiteral("FILE")},
        {kClientId, QStringLiteral("The MQTT client id (default matrix-web-DEVICE)."),
         QStringLiteral("ID")},
        {kTopicPrefix, QStringLiteral("The first topic level (default matrix)."),
         QStringLiteral("PREFIX")},
        {kDiscoveryPrefix,
         QStringLiteral("Home Assistant's discovery prefix (default homeassistant)."),
         QStringLiteral("PREFIX")},
        {kDeviceId,
         QStringLiteral("The topic level naming this matrix (default: the serial device's "
                        "by-id name, or HOST_PORT)."),
         QStringLiteral("DEVICE")},
        {kPanelUrl,
         QStringLiteral("The web panel's address as others reach it, for the device's "
                        "configuration link."),
         QStringLiteral("URL")},
        {kKeepAlive,
         QStringLiteral("Seconds between keep-alives (default 60); the broker says offline "
                        "after one and a half of them without a word."),
         QStringLiteral("SECONDS")},
        {kRemove,
         QStringLiteral("Clears this matrix's retained messages and discovery from the broker, "
                        "then exits.")},
    });
}

bool Read(const QCommandLineParser &parser, TMqttOptions *options, QString *error)
{
    TMqttOptions o;
    // Without --mqtt, every other MQTT option is an error instead of being ignored. The result is
    // the defaults with an empty host, which enabled() reads as off.
    if (!parser.isSet(kUrl)) {
        for (const QString &name : {kCredentials, kCa, kClientId, kTopicPrefix, kDiscoveryPrefix,
                                    kDeviceId, kPanelUrl, kKeepAlive, kRemove})
            if (parser.isSet(name)) {
                *error = QStringLiteral("--%1 needs --mqtt.").arg(name);
                return false;
            }
        *options = o;
        return true;
    }
    const QUrl url(parser.value(kUrl), QUrl::StrictMode);
    o.tls = url.scheme() == QStringLiteral("mqtts");
    if (!url.isValid() || (url.scheme() != QStringLiteral("mqtt") && !o.tls) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QStringLiteral("/"))) {
        *error = QStringLiteral("--mqtt wants mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not %1")
                     .arg(parser.value(kUrl));
        return false;
    }
    o.host = url.host();
    o.port = quint16(url.port(o.tls ? kMqttsPort : kMqttPort));
    if (parser.isSet(kCredentials) && !ReadCredentials(parser.value(kCredentials), &o, error))
        return false;
    o.caFile = parser.value(kCa);
    if (!o.caFile.isEmpty() && !o.tls) {
        *error = QStringLiteral("--mqtt-ca is for mqtts:// only.");
        return false;
    }
    if (!o.caFile.isEmpty() && !QFileInfo(o.caFile).isReadable()) {
        *error = QStringLiteral("Cannot read %1").arg(o.caFile);
        return false;
    }
    // Prefixes that are not given keep the defaults from TMqttOptions; prefixes that are given
    // must pass ValidPrefix.
    for (const auto &[name, field] : {std::pair{kTopicPrefix, &o.topicPrefix},
                                      std::pair{kDiscoveryPrefix, &o.discoveryPrefix}}) {
        if (!parser.isSet(name))
            continue;
        *field = parser.value(name);
        if (!ValidPrefix(*field)) {
            *error = QStringLiteral("--%1 wants topic levels without + # or $, not %2")
                         .arg(name, *field);
            return false;
        }
    }
    if (parser.isSet(kDeviceId)) {
        // After cleaning, "!!!" becomes "_", which is refused like an empty id.
        o.deviceId = CleanId(parser.value(kDeviceId));
        if (o.deviceId.isEmpty() || o.deviceId == QStringLiteral("_")) {
            *error = QStringLiteral("--mqtt-device-id wants letters, digits, - or _.");
            return false;
        }
    }
    // The client id and panel URL are taken as given, with no check.
    o.clientId = parser.value(kClientId);
    o.panelUrl = parser.value(kPanelUrl);
    if (parser.isSet(kKeepAlive)) {
        bool ok = false;
        // Non-numbers fail the conversion; numbers must lie between 5 and 65535 seconds.
        o.keepAliveSeconds = parser.value(kKeepAlive).toInt(&ok);
        if (!ok || o.keepAliveSeconds < kMinKeepAlive || o.keepAliveSeconds > kMaxKeepAlive) {
            *error = QStringLiteral("--mqtt-keepalive wants %1 to %2 seconds, not %3")
                         .arg(kMinKeepAlive)
                         .arg(kMaxKeepAlive)
                         .arg(parser.value(kKeepAlive));
            return false;
        }
    }
    o.remove = parser.isSet(kRemove);
    *options = o;
    return true;
}

QString CleanId(const QString &text)
{
    // Each run of other characters becomes one '_': "ttyUSB0 (x)" gives "ttyUSB0_x_".
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]+"));
    return QString(text).replace(other, QStringLiteral("_"));
}

QString DeviceIdFor(const QString &serialDevice, const QString &tcpHost, quint16 tcpPort,
                    const QString &byIdFolder)
{
    if (serialDevice.isEmpty())
        return CleanId(QStringLiteral("%1_%2").arg(tcpHost).arg(tcpPort));
    const QFileInfo device(serialDevice);
    // The path already lies in the by-id folder, so its own file name is used.
    if (QFileInfo(device.absolutePath()) == QFileInfo(byIdFolder))
        return CleanId(device.fileName());
    // Another name for a device that has a by-id link: the link's name survives replugging and
    // a change of the ttyUSB number, so Home Assistant keeps the same device.
    const QString target = device.canonicalFilePath();
    const QDir folder(byIdFolder);
    for (const QFileInfo &link : folder.entryInfoList(QDir::Files | QDir::System))
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return CleanId(link.fileName());
    return CleanId(device.fileName());
}
} // namespace MqttOptions
