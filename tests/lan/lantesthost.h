// A stand-in for the main window: records what the LAN parts write to the status bar and what
// the device group's signals ask of the window, and disconnects the link the way the Connect
// button would.
#pragma once

#include "comcontrol.h"
#include "landevicegroup.h"
#include "statuswriter.h"

#include <QStringList>

class TLanTestHost : public TStatusWriter {
public:
    explicit TLanTestHost(TCOMControl &link) : FLink(link) {}

    struct Status {
        int panel;
        QString text;
        bool blink;
    };

    void SetStatusText(int panel, const QString &text, bool blink = false) override
    {
        statuses.push_back({panel, text, blink});
    }

    // Answers the group's signals as the window does, recording each.
    void Wire(TLanDeviceGroup &group)
    {
        QObject::connect(&group, &TLanDeviceGroup::deviceAboutToChange, &group,
                         [this] { calls << QStringLiteral("clear tags"); });
        QObject::connect(&group, &TLanDeviceGroup::linkReleaseRequested, &group, [this] {
            calls << QStringLiteral("disconnect");
            FLink.Disconnect();
        });
        QObject::connect(
            &group, &TLanDeviceGroup::deviceChanged, &group, [this](const QString &mac) {
                deviceMAC = mac;
                calls << QStringLiteral("mac ") + mac << QStringLiteral("load tags ") + mac;
            });
        QObject::connect(&group, &TLanDeviceGroup::busyChanged, &group, [this](bool busy) {
            calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
        });
        QObject::connect(&group, &TLanDeviceGroup::macIdBytesChanged, &group,
                         [this](const std::array<QString, 3> &bytes) { macIdBytes = bytes; });
    }

    QStringList activityTexts() const
    {
        QStringList texts;
        for (const Status &s : statuses)
            if (s.panel == spActivity)
                texts << s.text;
        return texts;
    }
    QString lastText(int panel) const
    {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
            if (it->panel == panel)
                return it->text;
        return {};
    }
    bool lastBlinks(int panel) const
    {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
            if (it->panel == panel)
                return it->blink;
        return false;
    }

    std::vector<Status> statuses;
    QStringList calls;
    QString deviceMAC = QStringLiteral("00-00-00-00-00-00");
    std::array<QString, 3> macIdBytes{};

private:
    TCOMControl &FLink;
};
