/*
 * Builds and runs the dialog that edits a network module's tag, its static-or-automatic address
 * choice, its IP, gateway, subnet mask and MAC, with each address held as a row of octet boxes.
 * The caller fills it with FillFromEntry, which also sets FUseDHCP, before showing it. Each
 * non-spontaneous show then runs FormShow, which checks the matching radio button and, through
 * rbDHCPClick and ApplyRadioRule, greys the address rows for automatic addressing. OK clamps every
 * address box and, while the MAC boxes are editable, closes only on a valid MAC; the caller then
 * reads the values back through the text and byte getters.
 */
#include "frmeditlan.h"

#include "deviceentry.h"
#include "dialogs.h"
#include "lanrecords.h"
#include "octetedit.h"
#include "placed.h"
#include "uifont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace {
// The dialog cannot be resized; BuildControls places every control at fixed coordinates inside
// this area.
constexpr QSize kClientSize{276, 394};
// Stored in each radio button's "tag" property; rbDHCPClick compares it with kStaticTag to decide
// whether the address rows are enabled.
constexpr int kStaticTag = 0;
constexpr int kDHCPTag = 1;
// Values btnResetClick writes after confirmation; the three addresses go through SetAddress, so
// they land in the boxes only if SplitIP accepts them.
const QString kResetTag = QStringLiteral("TCP Module");
const QString kResetIP = QStringLiteral("192.168.0.100");
const QString kResetGateway = QStringLiteral("192.168.0.1");
const QString kResetMask = QStringLiteral("255.255.255.0");

// Collects the four box texts in order and lets JoinIP build the text that IPText, GatewayText and
// MaskText return.
QString Joined(const TfrmEditLAN::TAddressBoxes &boxes)
{
    TIPParts parts;
    for (size_t i = 0; i < boxes.size(); ++i)
        parts[i] = boxes[i]->text();
    return JoinIP(parts);
}

std::array<uint8_t, 4> Octets(const TfrmEditLAN::TAddressBoxes &boxes)
{
    std::array<uint8_t, 4> bytes{};
    // Box i is converted through OctetValue into byte i, so the byte order follows the boxes from
    // left to right.
    for (size_t i = 0; i < boxes.size(); ++i)
        bytes[i] = OctetValue(boxes[i]->text());
    return bytes;
}
} // namespace

TfrmEditLAN::TfrmEditLAN(TDialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("frmEditLAN"));
    setWindowTitle(QStringLiteral("TCP configuration"));
    setFont(WindowFont());
    setFixedSize(kClientSize);
    BuildControls();
}

void TfrmEditLAN::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A minimized dialog that is restored is shown again (spontaneously): what the operator
    // chose or typed meanwhile stays.
    if (!event->spontaneous())
        FormShow();
}

void TfrmEditLAN::FillFromEntry(const QString &entry, const QString &deviceMAC)
{
    // The tag is cut to kTagMaxChars (32) characters, the same limit the edit enforces while
    // typing.
    leDeviceTag->setText(EntryField(entry, TEntryField::Tag).left(kTagMaxChars));
    lblDevTagLen->hide();
    // Both radio buttons are made visible, which FormShow requires before it applies the stored
    // choice.
    rbDHCP->show();
    rbStaticIP->show();
    // Only an exact match with kAutoIPText selects automatic addressing; any other DHCP text means
    // static. FormShow applies this when the dialog is shown.
    FUseDHCP = EntryField(entry, TEntryField::DHCP) == kAutoIPText;
    SetAddress(edtIPField, EntryField(entry, TEntryField::IP));
    SetAddress(edtGWField, EntryField(entry, TEntryField::Gateway));
    SetAddress(edtSNMField, EntryField(entry, TEntryField::Mask));
    TMACParts mac;
    // A MAC that SplitMAC rejects leaves the MAC boxes with their previous text.
    if (SplitMAC(deviceMAC, mac)) {
        for (size_t i = 0; i < mac.size(); ++i)
            edtMACField[i]->setText(mac[i]);
    }
    // Read-only MAC boxes make btnOKClick skip MAC parsing. All address rows are enabled here, and
    // FormShow greys them again later if automatic addressing was chosen.
    SetMACEditable(false);
    EnableAddressFields(true);
}

// An address that does not parse leaves its boxes as they were.
void TfrmEditLAN::SetAddress(const TAddressBoxes &boxes, const QString &dotted)
{
    TIPParts parts;
    if (!SplitIP(dotted, parts))
        return;
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(parts[i]);
}

void TfrmEditLAN::SetMACEditable(bool editable)
{
    for (TOctetEdit *box : edtMACField) {
        box->setReadOnly(!editable);
        // Read-only boxes take the dialog's button face colour as background, so they look
        // inactive yet their text can still be selected; editable boxes go back to white.
        QPalette p = box->palette();
        p.setColor(QPalette::Base,
                   editable ? QColor(Qt::white) : palette().color(QPalette::Button));
        box->setPalette(p);
    }
}

std::array<QWidget *, 12> TfrmEditLAN::AddressBoxWidgets() const
{
    std::array<QWidget *, 12> all{};
    // Index layout: 0–3 IP, 4–7 gateway, 8–11 mask. For example, the second gateway box (i = 1)
    // lands at index 5.
    for (size_t i = 0; i < 4; ++i) {
        all[i] = edtIPField[i];
        all[4 + i] = edtGWField[i];
        all[8 + i] = edtSNMField[i];
    }
    return all;
}

void TfrmEditLAN::EnableAddressFields(bool on)
{
    // Unlike ApplyRadioRule, this also switches the two radio buttons, so passing false locks the
    // whole address section whatever the radio choice.
    rbStaticIP->setEnabled(on);
    rbDHCP->setEnabled(on);
    for (QWidget *w : AddressBoxWidgets())
        w->setEnabled(on);
    for (QWidget *w : FAddressDecor)
        w->setEnabled(on);
}

void TfrmEditLAN::ApplyRadioRule(bool staticIP)
{
    // The radio buttons themselves are left alone, so the operator can always switch back to the
    // other choice.
    for (QWidget *w : AddressBoxWidgets())
        w->setEnabled(staticIP);
    for (QWidget *w : FAddressDecor)
        w->setEnabled(staticIP);
}

void TfrmEditLAN::rbDHCPClick(QRadioButton *button)
{
    // The button's "tag" decides: 0 (static) enables the address rows, 1 (automatic) greys them.
    ApplyRadioRule(button->property("tag").toInt() == kStaticTag);
}

bool TfrmEditLAN::AutoIPSelected() const
{
    return rbDHCP->isChecked();
}

void TfrmEditLAN::FormShow()
{
    // Nothing is applied while the radio buttons are hidden or disabled, so a caller that locked
    // the section with EnableAddressFields(false) keeps that state, and FUseDHCP is ignored.
    if (!rbDHCP->isVisible() || !rbDHCP->isEnabled())
        return;
    QRadioButton *chosen = FUseDHCP ? rbDHCP : rbStaticIP;
    chosen->setChecked(true);
    chosen->setFocus();
    // setChecked emits no clicked signal, so the handler is called directly to bring the address
    // rows in line with the choice.
    rbDHCPClick(chosen);
}

void TfrmEditLAN::btnResetClick()
{
    // Declining the confirmation changes nothing.
    if (!FDialogs.Confirm(QStringLiteral("Sure to reset TCP configurations?")))
        return;
    leDeviceTag->setText(kResetTag);
    rbStaticIP->setChecked(true);
    // Reset always goes to a static address; the handler is again called by hand because
    // setChecked emits no clicked signal.
    rbDHCPClick(rbStaticIP);
    SetAddress(edtIPField, kResetIP);
    SetAddress(edtGWField, kResetGateway);
    SetAddress(edtSNMField, kResetMask);
}

void TfrmEditLAN::btnOKClick()
{
    // Every address box is clamped first, so the getters read what ClampOctetEdit leaves, even
    // when the MAC check below keeps the dialog open.
    for (QWidget *w : AddressBoxWidgets())
        ClampOctetEdit(static_cast<QLineEdit *>(w));
    TMACBytes mac{};
    // Read-only MAC boxes, the state FillFromEntry leaves, skip the check. Editable ones must
    // parse through ParseMAC, otherwise OK does nothing and the dialog stays open.
    if (edtMACField[0]->isReadOnly() || ParseMAC(MACText(), mac))
        accept();
}

QString TfrmEditLAN::IPText() const
{
    return Joined(edtIPField);
}
QString TfrmEditLAN::GatewayText() const
{
    return Joined(edtGWField);
}
QString TfrmEditLAN::MaskText() const
{
    return Joined(edtSNMField);
}
std::array<uint8_t, 4> TfrmEditLAN::IPBytes() const
{
    return Octets(edtIPField);
}
std::array<uint8_t, 4> TfrmEditLAN::GatewayBytes() const
{
    return Octets(edtGWField);
}
std::array<uint8_t, 4> TfrmEditLAN::MaskBytes() const
{
    return Octets(edtSNMField);
}

QString TfrmEditLAN::MACText() const
{
    QStringList parts;
    for (const TOctetEdit *box : edtMACField)
        parts << box->text();
    // Six box texts joined with dashes: "01", "23", "45", "67", "89", "AB" give
    // "01-23-45-67-89-AB". The box texts are not checked here.
    return parts.join(QLatin1Char('-'));
}

void TfrmEditLAN::BuildControls()
{
    auto *group = new QGroupBox(QStringLiteral("Device information"), this);
    group->setGeometry(8, 4, 260, 340);

    auto *tagLabel = new QLabel(QStringLiteral("Device Tag"), group);
    tagLabel->setGeometry(12, 22, 236, 20);
    leDeviceTag =
        Placed(new QLineEdit(group), QStringLiteral("leDeviceTag"), QRect(12, 44, 236, 26));
    leDeviceTag->setMaxLength(kTagMaxChars);
    tagLabel->setBuddy(leDeviceTag);
    lblDevTagLen = Placed(new QLabel(QStringLiteral("*Max tag length: 32 characters"), group),
                          QStringLiteral("lblDevTagLen"), QRect(12, 72, 236, 20));

    rbStaticIP = new QRadioButton(QStringLiteral("Static IP"), group);
    rbStaticIP->setObjectName(QStringLiteral("rbStaticIP"));
    rbStaticIP->setProperty("tag", kStaticTag);
    rbStaticIP->setGeometry(12, 96, 110, 24);
    // Static is the starting choice until FormShow applies FUseDHCP.
    rbStaticIP->setChecked(true);
    rbDHCP = new QRadioButton(QStringLiteral("Auto IP"), group);
    rbDHCP->setObjectName(QStringLiteral("rbDHCP"));
    rbDHCP->setProperty("tag", kDHCPTag);
    rbDHCP->setGeometry(130, 96, 110, 24);
    // clicked fires only on operator action, which is why code that calls setChecked also calls
    // rbDHCPClick itself.
    connect(rbStaticIP, &QRadioButton::clicked, this, [this] { rbDHCPClick(rbStaticIP); });
    connect(rbDHCP, &QRadioButton::clicked, this, [this] { rbDHCPClick(rbDHCP); });

    constexpr int kRowStep = 56;
    constexpr int kBoxStep = 58;
    const auto row = [&](TAddressBoxes &boxes, const char *prefix, const QString &caption,
                         int top) {
        auto *label = new QLabel(caption, group);
        label->setGeometry(12, top, 236, 20);
        // Each row's caption and dots go into FAddressDecor, so ApplyRadioRule and
        // EnableAddressFields grey them together with the boxes.
        FAddressDecor << label;
        for (int i = 0; i < 4; ++i) {
            auto *box = new TOctetEdit(group);
            box->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1));
            box->setProperty("tag", i + 1);
            // Box i sits at x = 12 + 58·i and is 44 wide; the dot before it starts 10 pixels to
            // its left. For example, i = 1 puts the box at 70 and the dot at 60–68, just after box
            // 0 ends at 56.
            box->setGeometry(12 + i * kBoxStep, top + 22, 44, 26);
            boxes[size_t(i)] = box;
            if (i > 0) {
                auto *dot = new QLabel(QStringLiteral("."), group);
                dot->setGeometry(12 + i * kBoxStep - 10, top + 24, 8, 22);
                FAddressDecor << dot;
            }
        }
    };
    // Rows are 56 pixels apart: IP at 126, gateway at 182, subnet mask at 238.
    row(edtIPField, "edtIPField", QStringLiteral("IP address"), 126);
    row(edtGWField, "edtGWField", QStringLiteral("Gateway"), 126 + kRowStep);
    row(edtSNMField, "edtSNMField", QStringLiteral("Subnet mask"), 126 + 2 * kRowStep);

    Placed(new QLabel(QStringLiteral("MAC"), group), QStringLiteral("lblMAC"),
           QRect(12, 294, 236, 20));
    constexpr int kMacStep = 40;
    // MAC boxes take hex characters and step 40 pixels with a width of 30, so box 2 starts at 52
    // and its dash sits at 43–51. These dashes are not in FAddressDecor and never grey out.
    for (int i = 0; i < 6; ++i) {
        auto *box = new TOctetEdit(group, TOctetEdit::kHexChars, false);
        box->setObjectName(QStringLiteral("edtMACField%1").arg(i + 1));
        box->setProperty("tag", i + 1);
        box->setGeometry(12 + i * kMacStep, 314, 30, 24);
        edtMACField[size_t(i)] = box;
        if (i > 0)
            (new QLabel(QStringLiteral("-"), group))
                ->setGeometry(12 + i * kMacStep - 9, 316, 8, 22);
    }

    auto *btnOK = Placed(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btnOK"),
                         QRect(84, 354, 88, 30));
    btnOK->setDefault(true);
    auto *btnReset = Placed(new QPushButton(QStringLiteral("Reset"), this),
                            QStringLiteral("btnReset"), QRect(180, 354, 88, 30));
    // OK is the default button, and Reset cannot become default when focused, so Enter presses OK
    // rather than starting a reset.
    btnReset->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditLAN::btnOKClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmEditLAN::btnResetClick);
}
