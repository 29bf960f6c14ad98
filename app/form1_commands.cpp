// The window's command operation and its reactions to the link controller's notifications.
#include "form1.h"

#include "comcontrol.h"
#include "notifications.h"

namespace {
// lParam of the LAN progress notification: 0 search progress, 1 configuration progress.
constexpr int kSearchProgress = 0;
} // namespace

void TForm1::SendCommand(const QString &text, const TCommandFrame &request, TCommandReply &reply)
{
    FSession->SendCommand(text, request, reply);
}

void TForm1::SendPoweredCommand(const QString &text, const TCommandFrame &request,
                                TCommandReply &reply)
{
    FSession->SendPoweredCommand(text, request, reply);
}

bool TForm1::PowerOn() const
{
    return FSession->PowerOn();
}

void TForm1::ControllerMessage(int number, int wParam, int lParam, const QString &text)
{
    switch (number) {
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
        return; // failures reach the status bar through the session; traces are not shown
    }
}
