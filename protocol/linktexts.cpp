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
        return com ? QStringLiteral("COM access failed!") : QStringLiteral("TCP control failed!");
    case Msg::ConnectFailed: {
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
