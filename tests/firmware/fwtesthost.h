// The window's side of a command for tests without the window: the command operation with its
// refusals, the status panels as a record, and the failure texts the window shows.
#pragma once

#include "comcontrol.h"
#include "commandhost.h"
#include "linktexts.h"

#include <QList>

class TFwTestHost : public TCommandHost {
public:
    // One SetStatusText call as made. statuses keeps these in call order.
    struct TStatus {
        int panel;
        QString text;
        bool blink;
    };

    explicit TFwTestHost(TCOMControl &link) : FLink(link)
    {
        // Link messages that FailureText turns into a text become blinking text on the activity
        // panel. An empty text means the message is no failure, and the panels are left alone.
        QObject::connect(&link, &TCOMControl::message, &link,
                         [this](int number, int wParam, int, const QString &) {
                             const QString text = FailureText(number, wParam, FLink.ControlMode(),
                                                              FLink.ComPort(), FLink.DeviceIP());
                             if (!text.isEmpty())
                                 SetStatusText(spActivity, text, true);
                         });
    }

    void SetStatusText(int panel, const QString &text, bool blink) override
    {
        statuses.append({panel, text, blink});
    }
    // A refused command ends with reply.Ok false and sends nothing. It is refused when the
    // application is closing or the link cannot connect. It is also refused, with a notice, while
    // another command holds CommandIdle false. CommandIdle stays false for the whole Transact, so
    // a command started meanwhile is refused.
    void SendCommand(const QString &text, const TCommandFrame &request,
                     TCommandReply &reply) override
    {
        TSharedFlags &flags = FLink.Flags();
        if (flags.AppClosing || !EnsureConnected()) {
            reply.Ok = false;
            return;
        }
        if (!flags.CommandIdle) {
            SetStatusText(spNotice, QStringLiteral("In processing, command ignored"), false);
            reply.Ok = false;
            return;
        }
        flags.CommandIdle = false;
        SetStatusText(spActivity, text, false);
        FLink.Transact(request, reply);
        if (reply.Ok)
            SetStatusText(spActivity, QStringLiteral("Done"), false);
        // CommandIdle is set back whether Transact succeeded or not; otherwise every later command
        // would be refused as still in processing.
        flags.CommandIdle = true;
        SetStatusText(spNotice, QString(), false);
    }
    void SendPoweredCommand(const QString &text, const TCommandFrame &request,
                            TCommandReply &reply) override
    {
        // No power step: PowerOn always answers true here, so a powered command is an ordinary
        // one.
        SendCommand(text, request, reply);
    }
    // Connect is tried only when the link is not already connected.
    bool EnsureConnected() override { return FLink.Connected() || FLink.Connect(); }
    bool PowerOn() const override { return true; }
    int QueryOutputConnection(int) override { return 0xFF; }

    // The texts set on one panel, oldest first.
    QStringList texts(int panel) const
    {
        QStringList found;
        for (const TStatus &s : statuses)
            if (s.panel == panel)
                found << s.text;
        return found;
    }
    QList<TStatus> statuses;

private:
    TCOMControl &FLink;
};
