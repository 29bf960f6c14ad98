// The Advanced tab's network-module groups: query the module's version and addresses, and reset
// it to its defaults after a typed confirmation. Both run over the serial command link.
#pragma once

#include <QObject>
#include <QSize>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class TCommandSession;
class TfrmEnterYes;

class TTcpModuleGroups : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kInfoSize{273, 137};
    static constexpr QSize kResetSize{273, 65};

    // The groups are made children of `tab`; the window places them. Both exchanges go through
    // the session's busy rule and run over its link.
    TTcpModuleGroups(TCommandSession &host, TfrmEnterYes &enterYes, QWidget *tab);

    void btnQueryTCPModInfoClick();
    void btnResetClick();
    // The module exchange runs over the serial link: both groups, their captions and their
    // controls follow the COM control mode group.
    void SetEnabled(bool enabled);

    QGroupBox *gbTCPModInfo = nullptr;
    QPushButton *btnQueryTCPModInfo = nullptr;
    QLabel *lblTCPVersion = nullptr;
    QLabel *lblTCPDHCP = nullptr;
    QLabel *lblTCPIPAddr = nullptr;
    QGroupBox *gbResetDefault = nullptr;
    QPushButton *btnReset = nullptr;

private:
    bool LinkReady();

    TCommandSession &FHost;
    TfrmEnterYes &FEnterYes;
};
