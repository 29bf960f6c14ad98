// A routing test's matrix and the program's side of it: an in-process simulated matrix over TCP
// on 127.0.0.1, a link controller pointed at it and the real command session, whose status texts
// are recorded for the checks. The session has learnt that the matrix is on.
#pragma once

#include "comcontrol.h"
#include "dialogs.h"
#include "sessionprobe.h"
#include "sharedflags.h"
#include "simulator.h"

#include <QMap>
#include <QStringList>
#include <memory>

inline const QString kPowerOffText =
    QStringLiteral("System is power off, please turn it on first.");
inline const QString kBusyText = QStringLiteral("In processing, command ignored");

class TSimHost {
public:
    TSimHost(TDialogs &dialogs, const QStringList &faults = {}) : sim(StartSimulator(faults))
    {
        link.setControlMode(TControlMode::cmLAN);
        link.setDeviceIP(QStringLiteral("127.0.0.1"));
        link.setDevicePort(sim->tcpPort());
        TLinkTimings timings;
        // A dropped reply then costs half a second per attempt, not five.
        timings.pollInterval = std::chrono::milliseconds(1);
        timings.retryPause = std::chrono::milliseconds(1);
        link.setTimings(timings);
        probe = std::make_unique<TSessionProbe>(link, &dialogs);
        if (!SetPower(true))
            qFatal("the simulated matrix did not answer the power query");
    }

    TCommandSession &session() { return probe->session; }
    // Switches the matrix on or off and lets the session learn it; the records start afresh.
    bool SetPower(bool on)
    {
        const bool learnt = probe->LearnPower(*sim, on);
        sim->clearReceived();
        probe->statuses.clear();
        probe->panels.clear();
        probe->notices.clear();
        return learnt;
    }
    QMap<int, QString> &panels() { return probe->panels; }
    QStringList &notices() { return probe->notices; }
    // The progress texts of the commands sent, in order.
    QStringList activities() const
    {
        QStringList texts;
        for (const TSessionProbe::TStatus &s : probe->statuses)
            if (s.panel == spActivity && !s.blink && !s.text.isEmpty() &&
                s.text != QLatin1String("Done"))
                texts << s.text;
        return texts;
    }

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
    std::unique_ptr<TSessionProbe> probe;

private:
    static std::unique_ptr<mxsim::Simulator> StartSimulator(const QStringList &faults)
    {
        mxsim::SimOptions options;
        options.tcpPort = 0;
        options.faults = faults;
        auto started = std::make_unique<mxsim::Simulator>(options);
        QString error;
        if (!started->start(&error))
            qFatal("simulator: %s", qPrintable(error));
        return started;
    }

    QList<QPair<int, int>> FramesOf(uint8_t sub) const
    {
        QList<QPair<int, int>> found;
        for (const QByteArray &f : sim->receivedFrames())
            if (uint8_t(f[2]) == 0x02 && uint8_t(f[3]) == sub)
                found << qMakePair(int(uint8_t(f[4])), int(uint8_t(f[6])));
        return found;
    }
};
