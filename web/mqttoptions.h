// How matrix-web reaches an MQTT broker, and the command-line options that say so. The bridge is
// off unless --mqtt is given.
#pragma once

#include <QString>

class QCommandLineParser;

struct TMqttOptions {
    QString host; // empty: no bridge
    quint16 port = 1883;
    bool tls = false;
    QString user;
    QString password;
    QString caFile;   // for mqtts://; the system's authorities when empty
    QString clientId; // "matrix-web-" + device id when empty
    QString topicPrefix = QStringLiteral("matrix");
    QString discoveryPrefix = QStringLiteral("homeassistant");
    QString deviceId; // derived from the link when empty
    QString panelUrl; // the device's configuration link; the address served when empty
    int keepAliveSeconds = 60;
    bool remove = false; // clear the device's retained messages and exit

    bool enabled() const { return !host.isEmpty(); }
};

namespace MqttOptions {
void Add(QCommandLineParser &parser);
// Reads what Add declared; false with *error set.
bool Read(const QCommandLineParser &parser, TMqttOptions *options, QString *error);
// Keeps letters, digits, '-' and '_'; runs of anything else become one '_'. Topic levels and
// Home Assistant's object ids accept no more.
QString CleanId(const QString &text);
// The device id for a link: the /dev/serial/by-id/ name of a serial device (found by following
// the links there when another path was given), or host_port.
QString DeviceIdFor(const QString &serialDevice, const QString &tcpHost, quint16 tcpPort,
                    const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));
} // namespace MqttOptions
