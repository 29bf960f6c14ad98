// The window's side of a command for tests of the EDID tab: the command operation as the
// window runs it (connect on demand, busy refusal, status texts, power refusal) on a real link,
// with the status texts and link notifications kept for checking.
#pragma once

#include "comcontrol.h"
#include "commandhost.h"
#include "dialogs.h"
#include "edidoperations.h"
#include "notifications.h"

#include <QComboBox>
#include <QList>
#include <QMap>
#include <QWidget>

// What the main window's creation does to the EDID mode list: its last item ("Auto EDID") goes.
inline void RemoveLastEdidMode(QWidget &tab)
{
    if (auto *modes = tab.findChild<QComboBox *>(QStringLiteral("cbEDIDMode"));
        modes && modes->count() > 0)
        modes->removeItem(modes->count() - 1);
}

class TEdidTestHost : public TCommandHost {
public:
    TEdidTestHost(TCOMControl &link, TSharedFlags &flags, TDialogs &dialogs)
        : FLink(link), FFlags(flags), FDialogs(dialogs)
    {
        QObject::connect(&link, &TCOMControl::message, &link,
                         [this](int number, int, int, const QString &) {
                             if (number != Msg::FrameTrace && number != Msg::ByteDump &&
                                 number != Msg::BytesReceived)
                                 notifications << number;
                         });
    }

    bool powerOn = true;
    QMap<int, QString> panels;
    QList<int> notifications;
    int commands = 0; // SendCommand calls that reached the link

    void SetStatusText(int panel, const QString &text, bool = false) override
    {
        panels[panel] = text;
    }

    void SendCommand(const QString &text, const TCommandFrame &request,
                     TCommandReply &reply) override
    {
        reply.Ok = false;
        if (FFlags.AppClosing || !EnsureConnected())
            return;
        if (!FFlags.CommandIdle) {
            SetStatusText(spNotice, EdidText::InProcessing);
            return;
        }
        FFlags.CommandIdle = false;
        SetStatusText(spActivity, text);
        ++commands;
        FLink.Transact(request, reply);
        if (reply.Ok)
            SetStatusText(spActivity, EdidText::Done);
        FFlags.CommandIdle = true;
        SetStatusText(spNotice, QString());
    }

    void SendPoweredCommand(const QString &text, const TCommandFrame &request,
                            TCommandReply &reply) override
    {
        if (!powerOn) {
            FDialogs.Information(EdidText::PowerOff);
            reply.Ok = false;
            return;
        }
        SendCommand(text, request, reply);
    }

    bool EnsureConnected() override
    {
        if (!FLink.Connected())
            FLink.Connect();
        return FLink.Connected();
    }

    bool PowerOn() const override { return powerOn; }

    int QueryOutputConnection(int output) override
    {
        TCommandReply r;
        SendPoweredCommand(QStringLiteral("Getting Output%1 connection ...").arg(output),
                           Cmd::OutputConnection(output), r);
        if (!r.Ok)
            return kOutputQueryFailed;
        return r[6] == 0x00 ? kOutputDisplayConnected : kOutputNoDisplay;
    }

private:
    TCOMControl &FLink;
    TSharedFlags &FFlags;
    TDialogs &FDialogs;
};
