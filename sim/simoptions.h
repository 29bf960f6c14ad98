// Everything a simulator is started with, and the command line that fills it.
#pragma once

#include "devicestate.h"
#include "simcore.h"

#include <QHostAddress>
#include <QStringList>

namespace mxsim {

struct SimOptions {
    DeviceState initial;
    SimConfig config;

    bool tcp = true;
    QHostAddress tcpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = 8000; // 0: pick a free port (Simulator::tcpPort() tells which)

    bool pty = false;
    QString ptyLink; // symlink to the slave, "" = none

    bool udp = false; // UDP only when a bind address is given
    QHostAddress udpAddress;
    quint16 udpSearchPort = 30600;
    quint16 udpConfigPort = 30601;
    // With a specific non-loopback address, also listen on 255.255.255.255 so broadcasts
    // arrive (a socket bound to a unicast address does not see them on Linux).
    bool udpBroadcastListen = true;
    // Answer to the search or configuration port itself instead of the port the datagram came
    // from, as a module that ignores the sender's port does.
    bool udpAnswerFixedPorts = false;

    QStringList faults; // FaultPlan syntax
    QString logFile;
    QString stateFile;
};

// Fills options from a command line (arguments[0] is the program). Returns false with an
// error text, or with *helpText set when --help was asked for.
bool parseCommandLine(const QStringList &arguments, SimOptions *options, QString *error,
                      QString *helpText);
QString commandLineHelp();

// Helpers shared with the in-process API.
bool parsePortList(const QString &text, QList<int> *ports); // "1,2,5", "all", "none"
bool parseModule(const QString &text, ModuleState *module, QString *error);
bool loadEdidFile(const QString &path, QByteArray *edid, QString *error);

} // namespace mxsim
