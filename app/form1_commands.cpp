// The window's command operation and its reactions to the link controller's notifications.
#include "form1.h"

#include "apptexts.h"
#include "comcontrol.h"
#include "connection.h"
#include "devicestatus.h"
#include "dialogs.h"
#include "linktexts.h"
#include "notifications.h"

namespace {
// lParam of the LAN progress notification: 0 search progress, 1 configuration progress.
constexpr int kSearchProgress = 0;
} // namespace

bool TForm1::EnsureConnected()
{
    if (!FCom->Connected())
        FConnection->btnConnectClick();
    return FCom->Connected();
}

void TForm1::SendCommand(const QString &text, const TCommandFrame &request, TCommandReply &reply)
{
    reply.Ok = false;
    if (FFlags.AppClosing)
        return;
    if (!EnsureConnected())
        return;
    if (!FFlags.CommandIdle) {
        SetStatusText(spNotice, AppText::CommandIgnored);
        return;
    }
    FFlags.CommandIdle = false;
    SetStatusText(spActivity, text);
    FCom->Transact(request, reply);
    if (reply.Ok)
        SetStatusText(spActivity, AppText::Done);
    FFlags.CommandIdle = true;
    SetStatusText(spNotice, QString());
}

void TForm1::SendPoweredCommand(const QString &text, const TCommandFrame &request,
                                TCommandReply &reply)
{
    if (PowerOn()) {
        SendCommand(text, request, reply);
        return;
    }
    FDialogs.Information(AppText::PowerOffRefusal);
    reply.Ok = false;
}

bool TForm1::PowerOn() const
{
    return FDeviceStatus->PowerOn();
}

int TForm1::QueryOutputConnection(int output)
{
    return FDeviceStatus->QueryOutputConnection(output);
}

void TForm1::ControllerMessage(int number, int wParam, int lParam, const QString &text)
{
    switch (number) {
    case Msg::TimeOut:
    case Msg::DataInvalid:
    case Msg::AccessFailed:
    case Msg::ConnectFailed:
    case Msg::SendFailed:
        SetStatusText(
            spActivity,
            FailureText(number, wParam, FCom->ControlMode(), FCom->ComPort(), FCom->DeviceIP()),
            true);
        SetStatusText(spNotice, QString());
        return;
    case Msg::PartRefused:
    case Msg::FirmwareProgress:
    case Msg::RebootProgress:
        emit firmwareNotice(number, wParam, lParam, text);
        return;
    case Msg::LanProgress:
        if (lParam == kSearchProgress)
            emit searchProgress(Msg::SearchProgress, wParam, lParam, text);
        else
            SetStatusText(spActivity, text);
        return;
    default:
        return; // traces and byte counts are not shown
    }
}
