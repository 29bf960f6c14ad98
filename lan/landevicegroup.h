// The General tab's group "TCP control mode": the list of known network devices, and the
// buttons that delete one, search for modules and configure the selected one. What follows from
// a choice outside the group (the tag set, the link, the greying of the connection controls) it
// says by its signals; the window wires them.
#pragma once

#include "sharedflags.h"

#include <QGroupBox>
#include <QStringList>
#include <array>

class QComboBox;
class QPushButton;
class TCOMControl;
class TStatusWriter;
class TDialogs;
class TProfileFile;
class TfrmEditLAN;
class TfrmSearch;

class TLanDeviceGroup : public QGroupBox {
    Q_OBJECT
public:
    static constexpr QRect kPlace{8, 96, 561, 113};

    struct TParts {
        TCOMControl &link;
        TSharedFlags &flags;
        TStatusWriter &host;
        TDialogs &dialogs;
        TfrmSearch &search;
        TfrmEditLAN &editLAN;
    };
    TLanDeviceGroup(const TParts &parts, QWidget *parent);

    // The group, its caption colour and each of its controls follow the TCP control mode.
    void SetControlsEnabled(bool enabled);

    void cbLANDeviceChange();
    void btnDeleteDeviceClick();
    void btnSearchDeviceClick();
    void btnConfigClick();

    // "TCP control device list" and "TCP control device"; the load ends in the device change.
    void LoadSettings(TProfileFile &file);
    void SaveSettings(TProfileFile &file) const;

    QString CurrentDeviceMAC() const { return FDeviceMAC; }
    QString SelectedEntry() const;
    QStringList Entries() const;
    // Adds an entry at its sorted place (letter case ignored) and returns its row.
    int AddEntry(const QString &text);

    QComboBox *cbLANDevice = nullptr;
    QPushButton *btnDeleteDevice = nullptr;
    QPushButton *btnSearchDevice = nullptr;
    QPushButton *btnConfig = nullptr;

signals:
    // The selected device is about to change: the tag set of the one left goes.
    void deviceAboutToChange();
    // The selected device changed (mac: its MAC, which names its tag set).
    void deviceChanged(const QString &mac);
    // The link must be closed before the group goes on (the Connect button's disconnect).
    void linkReleaseRequested();
    // A configuration runs (busy) or has ended: the connection controls are greyed meanwhile.
    void busyChanged(bool busy);
    // The first three MAC fields of the last successful configuration ("MAC ID Bytes").
    void macIdBytesChanged(const std::array<QString, 3> &bytes);

private:
    TParts FParts;
    QString FDeviceMAC;
};
