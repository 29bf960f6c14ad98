// The "Config ..." flow: give the selected network module a new tag and addresses over UDP and
// rewrite its entry from the outcome.
#include "landevicegroup.h"

#include "comcontrol.h"
#include "deviceentry.h"
#include "dialogs.h"
#include "frmeditlan.h"
#include "lanrecords.h"
#include "lantext.h"
#include "octetedit.h"
#include "statuswriter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kSettleCycles = 2; // about 20 ms for the last datagram events
} // namespace

// With no row selected only the information box appears. The Subnet field is read from the entry
// before the dialog and carried unchanged into the rewritten entry.
void TLanDeviceGroup::btnConfigClick()
{
    TCOMControl &link = FParts.link;
    TStatusWriter &host = FParts.host;
    TfrmEditLAN &dialog = FParts.editLAN;
    const int row = cbLANDevice->currentIndex();
    if (row < 0) {
        FParts.dialogs.Information(QStringLiteral("TCP control deivce not found."));
        return;
    }
    if (link.Connected())
        emit linkReleaseRequested();
    host.SetStatusText(spActivity, QString());
    host.SetStatusText(spNotice, QString());

    const QString entry = cbLANDevice->itemText(row);
    dialog.FillFromEntry(entry, FDeviceMAC);
    const bool sameSubnet = EntryField(entry, TEntryField::Subnet) == kSameSubnetText;
    // A cancelled dialog leaves the entry, the MAC and the link address as they were.
    if (dialog.exec() != QDialog::Accepted) {
        host.SetStatusText(spActivity, QStringLiteral("Modify TCP configuration cancelled"));
        return;
    }

    // busyChanged(true) is matched by busyChanged(false) below on all three outcomes; a return
    // between them would leave the connection controls greyed.
    emit busyChanged(true);
    host.SetStatusText(spActivity, QStringLiteral("Setting TCP control configuration ..."));
    TConfigRequest request;
    // The request's MAC comes from FDeviceMAC, set by the last device change, not from the
    // dialog's MAC fields.
    ParseMAC(FDeviceMAC, request.mac);
    request.tag = dialog.leDeviceTag->text();
    request.autoIP = dialog.AutoIPSelected();
    request.ip = dialog.IPBytes();
    request.gateway = dialog.GatewayBytes();
    request.mask = dialog.MaskBytes();
    const TConfigResult result = link.SetModuleConfig(BuildConfigRecord(request));
    link.PumpDelay(kSettleCycles);

    switch (result) {
    case TConfigResult::Configured: {
        host.SetStatusText(spActivity, QString());
        host.SetStatusText(spActivity, QStringLiteral("Modify TCP configuration ok"));
        const TModuleConfig &answer = link.ConfigRecord();
        // With auto IP the addresses and MAC come from the module's answer record; with a static
        // address they come from the dialog's accepted texts.
        const TDeviceEntry updated =
            request.autoIP
                ? TDeviceEntry{request.tag,
                               kAutoIPText,
                               ConfigIPText(answer),
                               ConfigGatewayText(answer),
                               ConfigMaskText(answer),
                               ConfigMACText(answer),
                               SubnetText(sameSubnet)}
                : TDeviceEntry{request.tag,           kStaticIPText,     dialog.IPText(),
                               dialog.GatewayText(),  dialog.MaskText(), dialog.MACText(),
                               SubnetText(sameSubnet)};
        // The text is rewritten in place with no re-sort, so a new tag can leave the row out of
        // order; the device change then reads the MAC and IP from the new text.
        cbLANDevice->setItemText(row, updated.Text());
        cbLANDevice->setCurrentIndex(row);
        cbLANDeviceChange();
        emit macIdBytesChanged({dialog.edtMACField[0]->text(), dialog.edtMACField[1]->text(),
                                dialog.edtMACField[2]->text()});
        break;
    }
    case TConfigResult::Failed:
        host.SetStatusText(spActivity, QStringLiteral("Modify TCP configuration failed"), true);
        // When the record could not be sent at all the notice panel says why (empty otherwise).
        host.SetStatusText(spNotice, link.UdpError());
        break;
    // A conflict names the IP that was asked for and clears the notice panel.
    case TConfigResult::Conflict:
        host.SetStatusText(spActivity, QStringLiteral("Setting IP conflict:") + dialog.IPText(),
                           true);
        host.SetStatusText(spNotice, QString());
        break;
    }
    emit busyChanged(false);
}
