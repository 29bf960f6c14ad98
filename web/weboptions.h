// What matrix-web is started with, and the command line that fills it.
#pragma once

#include "httplimits.h"
#include "mqttoptions.h"
#include "proxytrust.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

struct TWebOptions {
    // Exactly one of the two links: a serial device, or a TCP host and port.
    QString serialDevice;
    QString tcpHost;
    quint16 tcpPort = 8000;

    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 listenPort = 8080;
    QString settingsPath;
    QString tokenFile;
    int pollMs = 2000; // 0: no polling
    QString certFile;
    QString keyFile;
    int queueSize = 64; // requests of one client waiting for the link, beyond which 503
    THttpLimits limits;
    TProxyTrust proxies;
    QStringList corsOrigins; // origins whose pages may call the API; none by default
    TMqttOptions mqtt;

    bool serial() const { return !serialDevice.isEmpty(); }
    // Only 127.0.0.1 and ::1 may go without a token; 127.0.0.2 is reachable by other users
    // of the machine through other names, and any other address by the network.
    bool tokenRequired() const;
    QString target() const;
};

// Fills options from arguments (arguments[0] is the program). False with *error set, or with
// *help set to the text to print when --help or --version was asked for.
bool ParseWebOptions(const QStringList &arguments, TWebOptions *options, QString *error,
                     QString *help);
