/*
 * Puts link failures into the operator's words. FailureText maps a notification number and its
 * wParam to a sentence naming the COM port or the device address, depending on the control mode.
 * SerialOpenError and TcpConnectError each pick one cause from Qt's error code and the system's
 * message. DeviceTypeName and ConnectionStateText give fixed labels.
 */
#include "linktexts.h"

#include "notifications.h"

QString ConnectionStateText(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Disconnect");
}

QString FailureText(int number, int wParam, TControlMode mode, const QString &comPort,
                    const QString &deviceIP)
{
    const bool com = mode == TControlMode::cmCOM;
    switch (number) {
    case Msg::TimeOut:
        return QStringLiteral("Time out!");
    case Msg::DataInvalid:
        return QStringLiteral("Data invalid!");
    case Msg::SendFailed:
        return QStringLiteral("Send data failed!");
    case Msg::AccessFailed:
        // Only cmCOM says COM; every other mode gets the TCP text.
        return com ? QStringLiteral("COM access failed!") : QStringLiteral("TCP control failed!");
    case Msg::ConnectFailed: {
        // A non-zero wParam means the link was up, so the step that failed was the close or the
        // disconnect.
        const bool connected = wParam != 0;
        if (com)
            return (connected ? QStringLiteral("Close") : QStringLiteral("Open")) +
                   QStringLiteral(" COM [") + comPort + QStringLiteral("] failed");
        return (connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect")) +
               QLatin1Char(' ') + deviceIP + QStringLiteral(" failed");
    }
    default:
        return {};
    }
}

QString DeviceTypeName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("HDMI Matrix");
    case 2:
        return QStringLiteral("HDBT Matrix");
    case 3:
        return QStringLiteral("HDMI+HDBT Matrix");
    default:
        return QStringLiteral("Unknown type %1").arg(code);
    }
}

QString SerialOpenError(const QString &port, QSerialPort::SerialPortError error,
                        const QString &systemText)
{
    QString cause;
    // The tests run in order and the first match wins. An empty port name outranks any error code.
    // The lock-file case must come before the broader "lock" match, which would otherwise call it
    // "in use".
    if (port.isEmpty())
        cause = QStringLiteral("no port named");
    else if (error == QSerialPort::DeviceNotFoundError)
        cause = QStringLiteral("no such device");
    else if (error == QSerialPort::PermissionError &&
             systemText.contains(QLatin1String("creating lock file"), Qt::CaseInsensitive))
        cause = QStringLiteral("no lock file can be made for it: /run/lock must be writable (%1)")
                    .arg(systemText);
    else if (error == QSerialPort::PermissionError &&
             (systemText.contains(QLatin1String("busy"), Qt::CaseInsensitive) ||
              systemText.contains(QLatin1String("lock"), Qt::CaseInsensitive)))
        cause = QStringLiteral("in use by another program (%1)").arg(systemText);
    else if (error == QSerialPort::PermissionError)
        cause = QStringLiteral("permission denied: the user must be in the dialout group (sudo "
                               "adduser $USER dialout, then log in again)");
    else
        cause = systemText;
    return QStringLiteral("cannot open %1: %2").arg(port, cause);
}

QString TcpConnectError(const QString &host, quint16 port, QAbstractSocket::SocketError error,
                        const QString &systemText, std::chrono::milliseconds gaveUpAfter)
{
    QString cause;
    // A non-zero wait means the program gave up, so it outranks the socket's error: 3000 ms gives
    // "timed out after 3000 ms". After the refused and not-found codes, a system message that
    // mentions a time-out is named as one whatever the code.
    if (gaveUpAfter.count() > 0)
        cause = QStringLiteral("timed out after %1 ms").arg(gaveUpAfter.count());
    else if (error == QAbstractSocket::ConnectionRefusedError)
        cause = QStringLiteral("connection refused");
    else if (error == QAbstractSocket::HostNotFoundError)
        cause = QStringLiteral("host not found");
    else if (systemText.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
        cause = QStringLiteral("timed out");
    else if (error == QAbstractSocket::NetworkError)
        cause = QStringLiteral("no route to host (%1)").arg(systemText);
    else
        cause = systemText;
    return QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(cause);
}
