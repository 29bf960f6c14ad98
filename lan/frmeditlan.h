// TfrmEditLAN: a network module's new tag and addresses, filled from a device entry and read back
// by the configuration flow after it closed with OK.
#pragma once

#include "lantext.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDialogs;
class TOctetEdit;

class TfrmEditLAN : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTagMaxChars = 32;
    using TAddressBoxes = std::array<TOctetEdit *, 4>;

    TfrmEditLAN(TDialogs &dialogs, QWidget *parent = nullptr);

    // Fills the dialog from a device entry and the current device MAC, as the flow opens it.
    void FillFromEntry(const QString &entry, const QString &deviceMAC);
    void SetMACEditable(bool editable);
    void EnableAddressFields(bool on);
    bool UseDHCP() const { return FUseDHCP; }
    void setUseDHCP(bool on) { FUseDHCP = on; }
    bool AutoIPSelected() const;

    QString IPText() const;
    QString GatewayText() const;
    QString MaskText() const;
    QString MACText() const;
    std::array<uint8_t, 4> IPBytes() const;
    std::array<uint8_t, 4> GatewayBytes() const;
    std::array<uint8_t, 4> MaskBytes() const;

    void FormShow();
    void rbDHCPClick(QRadioButton *button);
    void btnOKClick();
    void btnResetClick();

    QLineEdit *leDeviceTag = nullptr;
    QLabel *lblDevTagLen = nullptr;
    QRadioButton *rbStaticIP = nullptr;
    QRadioButton *rbDHCP = nullptr;
    TAddressBoxes edtIPField{};
    TAddressBoxes edtGWField{};
    TAddressBoxes edtSNMField{};
    std::array<TOctetEdit *, 6> edtMACField{};

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void ApplyRadioRule(bool staticIP);
    void SetAddress(const TAddressBoxes &boxes, const QString &dotted);
    std::array<QWidget *, 12> AddressBoxWidgets() const;

    TDialogs &FDialogs;
    bool FUseDHCP = false;
    // Labels and separators that go grey with their address boxes.
    QList<QWidget *> FAddressDecor;
};
