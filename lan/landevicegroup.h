// The General tab's group "TCP control mode": the list of known network devices, and the
// buttons that delete one, search for modules and configure the selected one.
#pragma once

#include "sharedflags.h"

#include <QGroupBox>
#include <QStringList>

class QComboBox;
class QPushButton;
class TCOMControl;
class TStatusWriter;
class TDialogs;
class TLanHost;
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
        TLanHost &window;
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

private:
    TParts FParts;
    QString FDeviceMAC;
};
