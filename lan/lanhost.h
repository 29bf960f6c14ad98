// What the LAN parts need from the main window beyond the command host: the Connect button's
// action, the port tags of the selected device, and the greying of the General tab.
#pragma once

#include <QString>
#include <array>

class TLanHost {
public:
    virtual ~TLanHost() = default;
    // The Connect button's action while the link is up: disconnects and shows it.
    virtual void DisconnectLink() = 0;
    virtual void ClearPortTags() = 0;
    // The window keeps the current device MAC (its tag sets are stored under it).
    virtual void SetCurrentDeviceMAC(const QString &mac) = 0;
    // Loads the tags of the link's control mode and the current device MAC.
    virtual void LoadPortTags() = 0;
    // ApplyControlMode with the current mode; busy greys the General tab's connection controls.
    virtual void ApplyControlMode(bool busy) = 0;
    virtual bool LANModeSelected() const = 0;
    virtual bool GeneralTabActive() const = 0;
    // The first three MAC fields of the last successful configuration ("MAC ID Bytes").
    virtual void SetMacIdBytes(const std::array<QString, 3> &bytes) = 0;
};
