/*
 * Builds the "TCP control mode" group and keeps the known network devices as entries of its combo
 * box, sorted with letter case ignored. Deleting, searching, loading the settings and the
 * operator's own choice all end in cbLANDeviceChange. That method announces the change, asks for a
 * connected link to be released, takes the MAC and IP fields of the selected entry (or the
 * no-device texts) and points the link at that IP before emitting deviceChanged. The search and
 * the delete question run through the shared dialogs in TParts.
 */
#include "landevicegroup.h"

#include "captioncolour.h"
#include "comcontrol.h"
#include "deviceentry.h"
#include "devicelist.h"
#include "dialogs.h"
#include "frmsearch.h"
#include "lanrecords.h"
#include "placed.h"
#include "profilefile.h"
#include "settingsschema.h"
#include "statuswriter.h"

#include <QComboBox>
#include <QPushButton>

// FDeviceMAC starts as the no-MAC text, so CurrentDeviceMAC reports that until the first device
// change.
TLanDeviceGroup::TLanDeviceGroup(const TParts &parts, QWidget *parent)
    : QGroupBox(QStringLiteral("TCP control mode"), parent), FParts(parts), FDeviceMAC(kNoMACText)
{
    setObjectName(QStringLiteral("gbLANMode"));
    setGeometry(kPlace);

    cbLANDevice =
        Placed(new QComboBox(this), QStringLiteral("cbLANDevice"), QRect(16, 28, 481, 26));
    btnDeleteDevice = Placed(new QPushButton(QStringLiteral("×"), this),
                             QStringLiteral("btnDeleteDevice"), QRect(505, 27, 40, 28));
    btnSearchDevice = Placed(new QPushButton(QStringLiteral("Search ..."), this),
                             QStringLiteral("btnSearchDevice"), QRect(16, 68, 112, 30));
    btnConfig = Placed(new QPushButton(QStringLiteral("Config ..."), this),
                       QStringLiteral("btnConfig"), QRect(136, 68, 112, 30));

    // Only the operator's choice runs the change here; code that selects calls it itself.
    connect(cbLANDevice, &QComboBox::activated, this, &TLanDeviceGroup::cbLANDeviceChange);
    connect(btnDeleteDevice, &QPushButton::clicked, this, &TLanDeviceGroup::btnDeleteDeviceClick);
    connect(btnSearchDevice, &QPushButton::clicked, this, &TLanDeviceGroup::btnSearchDeviceClick);
    connect(btnConfig, &QPushButton::clicked, this, &TLanDeviceGroup::btnConfigClick);
}

// Each control is set too: in Qt a child disabled on its own stays disabled when only its parent
// is enabled again.
void TLanDeviceGroup::SetControlsEnabled(bool enabled)
{
    setEnabled(enabled);
    SetCaptionColour(this, enabled);
    for (QWidget *control :
         std::initializer_list<QWidget *>{cbLANDevice, btnSearchDevice, btnConfig, btnDeleteDevice})
        control->setEnabled(enabled);
}

// Index -1 (empty list or no choice) gives an empty string, which is what SaveSettings tests.
QString TLanDeviceGroup::SelectedEntry() const
{
    return cbLANDevice->currentIndex() >= 0 ? cbLANDevice->currentText() : QString();
}

QStringList TLanDeviceGroup::Entries() const
{
    QStringList all;
    for (int i = 0; i < cbLANDevice->count(); ++i)
        all << cbLANDevice->itemText(i);
    return all;
}

// The scan passes every item that sorts before or equal to the text, so an equal item keeps the
// earlier row: items "alpha", "Beta", "delta" and the text "beta" stop at row 2. Duplicates are
// not refused here.
int TLanDeviceGroup::AddEntry(const QString &text)
{
    int row = 0;
    while (row < cbLANDevice->count() &&
           QString::compare(cbLANDevice->itemText(row), text, Qt::CaseInsensitive) <= 0)
        ++row;
    cbLANDevice->insertItem(row, text);
    return row;
}

// deviceAboutToChange goes out while FDeviceMAC still holds the old MAC, and the release is asked
// for before the link gets the new IP, so a connected link closes against the device it was using.
void TLanDeviceGroup::cbLANDeviceChange()
{
    emit deviceAboutToChange();
    if (FParts.link.Connected())
        emit linkReleaseRequested();
    const QString entry = SelectedEntry();
    const bool selected = cbLANDevice->currentIndex() >= 0;
    FDeviceMAC = selected ? EntryField(entry, TEntryField::MAC) : kNoMACText;
    FParts.link.setDeviceIP(selected ? EntryField(entry, TEntryField::IP) : kNoIPText);
    emit deviceChanged(FDeviceMAC);
}

void TLanDeviceGroup::btnDeleteDeviceClick()
{
    const int row = cbLANDevice->currentIndex();
    if (row < 0)
        return;
    if (!FParts.dialogs.Confirm(QStringLiteral("Sure to delete device: ") +
                                cbLANDevice->itemText(row) + QStringLiteral(" ?")))
        return;
    cbLANDevice->removeItem(row);
    // setCurrentIndex does not emit activated, so the device change is run by hand once the new
    // row has been chosen from the removed row and the count left.
    cbLANDevice->setCurrentIndex(SelectionAfterDelete(row, cbLANDevice->count()));
    cbLANDevice->update();
    cbLANDeviceChange();
}

void TLanDeviceGroup::btnSearchDeviceClick()
{
    TCOMControl &link = FParts.link;
    if (link.Searching())
        return;
    if (link.Connected())
        emit linkReleaseRequested();
    FParts.host.SetStatusText(spActivity, QStringLiteral("Searching TCP control device ..."));
    FParts.host.SetStatusText(spNotice, QString());
    // The link is put in broadcast mode, and both the link's modules and the dialog's entries are
    // emptied before the dialog runs.
    link.setUDPMode(TUDPMode::umBROADCAST);
    link.ClearModules();
    FParts.search.ClearEntries();

    if (FParts.search.exec() == TfrmSearch::kResultOK) {
        QString lastAdded;
        for (const QString &text : FParts.search.Entries()) {
            // Only entries not yet listed are added, and the last new one is then selected;
            // findText with MatchFixedString matches it with case ignored. With nothing new the
            // selection stays, yet the device change still runs.
            if (!ContainsEntry(Entries(), text)) {
                AddEntry(text);
                lastAdded = text;
            }
        }
        if (!lastAdded.isEmpty())
            cbLANDevice->setCurrentIndex(cbLANDevice->findText(lastAdded, Qt::MatchFixedString));
        cbLANDeviceChange();
        FParts.host.SetStatusText(spActivity, QStringLiteral("Search TCP control device ok"));
    } else {
        // A search by typed address points the link at that address; the selected device's own
        // address is what the TCP link must keep using after a cancelled search.
        const QString entry = SelectedEntry();
        link.setDeviceIP(cbLANDevice->currentIndex() >= 0 ? EntryField(entry, TEntryField::IP)
                                                          : kNoIPText);
        FParts.host.SetStatusText(spActivity,
                                  QStringLiteral("Search TCP control device cancelled"));
    }
    FParts.host.SetStatusText(spNotice, QString());
    // The link's control mode is the mode the radio buttons select; outside TCP control mode
    // the search leaves panel 2 empty.
    if (link.ControlMode() != TControlMode::cmLAN)
        FParts.host.SetStatusText(spActivity, QString());
}

void TLanDeviceGroup::LoadSettings(TProfileFile &file)
{
    cbLANDevice->clear();
    for (const QString &entry : file.ReadList(Ini::DeviceListSection))
        AddEntry(entry);
    const QString stored = file.ReadString(Ini::SelectedDeviceSection, Ini::NameKey);
    // A stored name missing from the list falls back to the first row; an empty list keeps -1, and
    // the device change then sets the no-MAC and no-IP texts.
    int row = stored.isEmpty() ? -1 : cbLANDevice->findText(stored, Qt::MatchFixedString);
    if (row < 0 && cbLANDevice->count() > 0)
        row = 0;
    cbLANDevice->setCurrentIndex(row);
    cbLANDeviceChange();
}

void TLanDeviceGroup::SaveSettings(TProfileFile &file) const
{
    // With nothing selected, the selected-device key is not written; the list is written in its
    // sorted order.
    if (!SelectedEntry().isEmpty())
        file.WriteString(Ini::SelectedDeviceSection, Ini::NameKey, SelectedEntry());
    file.WriteList(Ini::DeviceListSection, Ini::DeviceKeyPrefix, Entries());
}
