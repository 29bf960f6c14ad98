// The operator's words for the link controller's failure notifications, shared by the window's
// status bar and matrixctl's error output.
#pragma once

#include "commands.h"

#include <QAbstractSocket>
#include <QSerialPort>
#include <QString>
#include <chrono>

// Connection state pair, indexed by "connected".
QString ConnectionStateText(bool connected); // "Disconnect" / "Connected"

// Text of a failure notification, or an empty text for notifications that are not failures.
// wParam is the notification's own (for the connect failure: whether the link was connected).
QString FailureText(int number, int wParam, TControlMode mode, const QString &comPort,
                    const QString &deviceIP);

// Names of the device type codes 1..3; other codes name their number.
QString DeviceTypeName(int code);

// Why a serial port could not be opened: "cannot open PORT: " + the cause in the user's words.
QString SerialOpenError(const QString &port, QSerialPort::SerialPortError error,
                        const QString &systemText);
// Why a TCP connection could not be made: "cannot connect to HOST:PORT: " + the cause. A
// non-zero `gaveUpAfter` says the connect wait ran out before the system decided.
QString TcpConnectError(const QString &host, quint16 port, QAbstractSocket::SocketError error,
                        const QString &systemText, std::chrono::milliseconds gaveUpAfter);
