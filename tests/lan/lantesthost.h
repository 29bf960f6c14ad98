// A stand-in for the main window: records what the LAN parts write to the status bar and ask of
// the window, and connects the link the way the Connect button would.
#pragma once

#include "comcontrol.h"
#include "lanhost.h"
#include "statuswriter.h"

#include <QStringList>

class TLanTestHost : public TStatusWriter, public TLanHost {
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

    // TLanHost
    void DisconnectLink() override
    {
        calls << QStringLiteral("disconnect");
        FLink.Disconnect();
    }
    void ClearPortTags() override { calls << QStringLiteral("clear tags"); }
    void SetCurrentDeviceMAC(const QString &mac) override
    {
        deviceMAC = mac;
        calls << QStringLiteral("mac ") + mac;
    }
    void LoadPortTags() override { calls << QStringLiteral("load tags ") + deviceMAC; }
    void ApplyControlMode(bool busy) override
    {
        calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    bool LANModeSelected() const override { return lanMode; }
    bool GeneralTabActive() const override { return true; }
    void SetMacIdBytes(const std::array<QString, 3> &bytes) override { macIdBytes = bytes; }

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
    bool lanMode = true;

private:
    TCOMControl &FLink;
};
