// The window's command operation in its smallest form, sending real frames through a link
// controller to an in-process simulated matrix over TCP on 127.0.0.1. It keeps the rules the
// routing view relies on: the power refusal, the busy refusal, "Done", the notice panel emptied
// after every transaction; the status panels are recorded for the checks.
#pragma once

#include "comcontrol.h"
#include "commandhost.h"
#include "dialogs.h"
#include "sharedflags.h"
#include "simulator.h"

#include <QMap>
#include <QStringList>
#include <memory>

inline const QString kPowerOffText =
    QStringLiteral("System is power off, please turn it on first.");
inline const QString kBusyText = QStringLiteral("In processing, command ignored");

class TSimHost : public TCommandHost {
public:
    TSimHost(TDialogs &dialogs, const QStringList &faults = {}) : FDialogs(dialogs)
    {
        mxsim::SimOptions options;
        options.tcpPort = 0;
        options.faults = faults;
        sim = std::make_unique<mxsim::Simulator>(options);
        QString error;
        if (!sim->start(&error))
            qFatal("simulator: %s", qPrintable(error));
        link.setControlMode(TControlMode::cmLAN);
        link.setDeviceIP(QStringLiteral("127.0.0.1"));
        link.setDevicePort(sim->tcpPort());
        TLinkTimings timings;
        // A dropped reply then costs half a second per attempt, not five.
        timings.pollInterval = std::chrono::milliseconds(1);
        timings.retryPause = std::chrono::milliseconds(1);
        link.setTimings(timings);
    }

    void SetStatusText(int panel, const QString &text, bool = false) override
    {
        panels[panel] = text;
        if (panel == spNotice && !text.isEmpty())
            notices << text;
    }

    void SendCommand(const QString &text, const TCommandFrame &request,
                     TCommandReply &reply) override
    {
        reply.Ok = false;
        if (flags.AppClosing)
            return;
        if (!link.Connected() && !EnsureConnected())
            return;
        if (!flags.CommandIdle) {
            SetStatusText(spNotice, kBusyText);
            return;
        }
        flags.CommandIdle = false;
        SetStatusText(spActivity, text);
        activities << text;
        link.Transact(request, reply);
        if (reply.Ok)
            SetStatusText(spActivity, QStringLiteral("Done"));
        flags.CommandIdle = true;
        SetStatusText(spNotice, QString());
    }

    void SendPoweredCommand(const QString &text, const TCommandFrame &request,
                            TCommandReply &reply) override
    {
        if (!power) {
            FDialogs.Information(kPowerOffText);
            reply.Ok = false;
            return;
        }
        SendCommand(text, request, reply);
    }

    bool EnsureConnected() override { return link.Connect(); }
    bool PowerOn() const override { return power; }
    int QueryOutputConnection(int) override { return 0xFF; }

    // (input, output) of every routing command the matrix received, in order.
    QList<QPair<int, int>> Routes() const { return FramesOf(0x03); }
    // The outputs of every routing read the matrix received, in order.
    QList<int> Reads() const
    {
        QList<int> outputs;
        for (const auto &f : FramesOf(0x01))
            outputs << f.first;
        return outputs;
    }
    void ClearReceived() { sim->clearReceived(); }

    std::unique_ptr<mxsim::Simulator> sim;
    TSharedFlags flags;
    TCOMControl link{flags};
    bool power = true;
    QMap<int, QString> panels;
    QStringList notices;
    QStringList activities;

private:
    QList<QPair<int, int>> FramesOf(uint8_t sub) const
    {
        QList<QPair<int, int>> found;
        for (const QByteArray &f : sim->receivedFrames())
            if (uint8_t(f[2]) == 0x02 && uint8_t(f[3]) == sub)
                found << qMakePair(int(uint8_t(f[4])), int(uint8_t(f[6])));
        return found;
    }

    TDialogs &FDialogs;
};
