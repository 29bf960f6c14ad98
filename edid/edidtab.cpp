/*
 * Runs the EDID tab. The mode list and five port lists feed EdidModeAt and EdidTargetAt, and each
 * button handler checks the choice, calls TEdidOperations and reports the outcome. The content
 * grid holds the record: reads and opened files are shown in it with a decoded summary, and saves
 * and downloads collect their 256 bytes from it. Opened file bytes also go to the link through
 * setSendData and are withdrawn again when the grid refuses them. List choices are stored and
 * restored by their texts in the EDID section of the settings file.
 */
#include "edidtab.h"

#include "comcontrol.h"
#include "commandsession.h"
#include "dialogs.h"
#include "edidcontentgrid.h"
#include "ediddecode.h"
#include "edidrecord.h"
#include "porttagsource.h"
#include "profilefile.h"
#include "settingsschema.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kEdidFilter = QStringLiteral("Binary file(*.bin)");
const QString kSaveTitle = QStringLiteral("Save EDID file");
const QString kOpenTitle = QStringLiteral("Open EDID file");

void SetItems(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    // Every refill returns the list to position 0, the "Select ..." prompt item.
    box->setCurrentIndex(0);
}

void SelectText(QComboBox *box, const QString &text)
{
    const int found = box->findText(text, Qt::MatchFixedString); // letter case ignored
    // A stored text that no longer matches, such as an item whose port tag has changed since,
    // selects position 0.
    box->setCurrentIndex(found >= 0 ? found : 0);
}

void ShowPath(QLineEdit *field, const QString &path)
{
    field->setText(path);
    // Shows the end of a long path, where the file name is.
    field->end(false);
}
} // namespace

TEdidTab::TEdidTab(TCOMControl &link, TSharedFlags &flags, TCommandSession &host, TDialogs &dialogs,
                   const TPortTagSource &tags, QWidget *parent)
    : QWidget(parent), FLink(link), FHost(host), FDialogs(dialogs), FTags(tags),
      FOperations(link, flags, host)
{
    setObjectName(QStringLiteral("tsEDIDCtrl"));
    BuildLayout();
    // The design list still ends in "Auto EDID": the main window's creation drops that last item
    // (DropLastMode), so dropping it here too would take "Default EDID" with it.
    cbEDIDMode->addItems(EdidModeDesignItems());
    cbEDIDMode->setCurrentIndex(0);
    FillEDIDPortLists();
    ResetEDIDContent();
    ConnectButtons();
}

void TEdidTab::DropLastMode()
{
    if (cbEDIDMode->count() > 0)
        cbEDIDMode->removeItem(cbEDIDMode->count() - 1);
}

TPortTagLookup TEdidTab::TagLookup() const
{
    // The lambda captures this, so the lookup works only while the tab exists.
    return [this](bool input, int k) { return input ? FTags.InputTag(k) : FTags.OutputTag(k); };
}

void TEdidTab::ConnectButtons()
{
    connect(btnSetEDIDMode, &QPushButton::clicked, this, &TEdidTab::btnSetEDIDModeClick);
    connect(btnCopyEDID, &QPushButton::clicked, this, &TEdidTab::btnCopyEDIDClick);
    connect(btnReadEDIDData, &QPushButton::clicked, this, &TEdidTab::btnReadEDIDDataClick);
    connect(btnSaveEDID, &QPushButton::clicked, this, &TEdidTab::btnSaveEDIDClick);
    connect(btnOpenEDID, &QPushButton::clicked, this, &TEdidTab::btnOpenEDIDClick);
    connect(btnDownloadEDID, &QPushButton::clicked, this, &TEdidTab::btnDownloadEDIDClick);
    connect(btnClearEDIDContent, &QPushButton::clicked, this, &TEdidTab::btnClearEDIDContentClick);
}

QList<QComboBox *> TEdidTab::PortLists() const
{
    // RefreshEDIDPortLists pairs positions with boxes by index across two calls, so this order has
    // to stay fixed.
    return {cbSetEDIDModeInput, cbCopyEDIDOutput, cbCopyEDIDInput, cbReadEDIDDataOutput,
            cbDownloadEDIDInput};
}

void TEdidTab::FillEDIDPortLists()
{
    const TPortTagLookup tags = TagLookup();
    const QStringList inputs = EdidInputItems(tags, false);
    SetItems(cbSetEDIDModeInput, inputs);
    SetItems(cbCopyEDIDInput, inputs);
    SetItems(cbDownloadEDIDInput, EdidInputItems(tags, true));
    const QStringList outputs = EdidOutputItems(tags);
    SetItems(cbCopyEDIDOutput, outputs);
    SetItems(cbReadEDIDDataOutput, outputs);
}

void TEdidTab::RefreshEDIDPortLists()
{
    // Positions, not texts, are kept, so a selection survives a tag change that alters its item
    // text.
    QList<int> positions;
    for (const QComboBox *box : PortLists())
        positions << box->currentIndex();
    FillEDIDPortLists();
    const QList<QComboBox *> lists = PortLists();
    for (int i = 0; i < lists.size(); ++i)
        lists[i]->setCurrentIndex(positions[i]);
}

void TEdidTab::tsEDIDCtrlShow()
{
    RefreshEDIDPortLists();
}

void TEdidTab::Notice(const QString &text)
{
    FHost.SetStatusText(spNotice, text);
}

void TEdidTab::ReportOutcome(TEdidOutcome outcome, int output)
{
    // Every other outcome has been reported on the status bar by the host or the link.
    if (outcome == TEdidOutcome::OutputNotConnected)
        FDialogs.Information(EdidText::OutputNotConnected(output));
}

void TEdidTab::btnSetEDIDModeClick()
{
    // The texts come from the box itself, so EdidModeAt sees the list as it stands after
    // DropLastMode and treats its current last item as Default.
    QStringList modes;
    for (int i = 0; i < cbEDIDMode->count(); ++i)
        modes << cbEDIDMode->itemText(i);
    const auto mode = EdidModeAt(modes, cbEDIDMode->currentIndex());
    const auto target = EdidTargetAt(cbSetEDIDModeInput->currentIndex(), false);
    if (!mode || !target) {
        Notice(EdidText::SelectItemFirst);
        return;
    }
    FOperations.SetMode(*mode, *target);
}

void TEdidTab::btnCopyEDIDClick()
{
    // The output list has Out1..Out8 at positions 1..8, so the position is the output number.
    const int output = cbCopyEDIDOutput->currentIndex();
    const auto target = EdidTargetAt(cbCopyEDIDInput->currentIndex(), false);
    if (output <= 0 || !target) {
        Notice(EdidText::SelectItemFirst);
        return;
    }
    ReportOutcome(FOperations.Copy(output, *target), output);
}

void TEdidTab::btnReadEDIDDataClick()
{
    const int output = cbReadEDIDDataOutput->currentIndex();
    if (output <= 0) {
        Notice(EdidText::SelectItemFirst);
        return;
    }
    // The grid is cleared first, so a failed or refused read leaves it empty.
    ClearEDIDContent();
    const TEdidOutcome outcome = FOperations.Read(output);
    if (outcome == TEdidOutcome::Done)
        ShowEDIDContent(FOperations.ReadData()); // a refused record leaves the grid empty, silently
    ReportOutcome(outcome, output);
}

void TEdidTab::btnSaveEDIDClick()
{
    QByteArray record;
    if (!CollectEDIDContent(record)) {
        Notice(EdidText::ContentEmpty);
        return;
    }
    const QString chosen = FDialogs.SaveFileName(kSaveTitle, kEdidFilter, QString());
    if (chosen.isEmpty())
        return;
    // The name with ".bin" added is the one shown and checked for overwriting: choosing "edid"
    // writes "edid.bin".
    const QString name = EdidSaveName(chosen);
    ShowPath(edtSaveEDID, name);
    if (QFileInfo::exists(name) && !FDialogs.Confirm(EdidText::OverwriteQuestion(name)))
        return;
    const TEdidFileResult written = WriteEdidFile(name, record);
    if (!written.ok)
        FDialogs.Error(written.error);
}

void TEdidTab::btnOpenEDIDClick()
{
    const QString path = FDialogs.OpenFileName(kOpenTitle, kEdidFilter, QString());
    if (path.isEmpty())
        return;
    ShowPath(edtOpenEDID, path);
    const TEdidFileResult file = ReadEdidFile(path);
    // A non-regular file clears the link's send data and shows the read error. Other read failures
    // reach ShowEDIDContent with whatever bytes were read and end in ContentError when the grid
    // refuses them.
    if (file.notRegular) {
        FLink.setSendData(QByteArray());
        FDialogs.Error(file.error);
        return;
    }
    FLink.setSendData(file.bytes);
    if (!ShowEDIDContent(file.bytes)) {
        FLink.setSendData(QByteArray());
        FDialogs.Error(EdidText::ContentError);
    }
}

void TEdidTab::btnDownloadEDIDClick()
{
    const auto target = EdidTargetAt(cbDownloadEDIDInput->currentIndex(), true);
    if (!target) {
        Notice(EdidText::SelectItemFirst);
        return;
    }
    // Power is checked before the grid is collected, so a switched-off matrix is reported even
    // when the grid is empty.
    if (!FHost.PowerOn()) {
        FDialogs.Information(EdidText::PowerOff);
        return;
    }
    QByteArray record;
    // An incomplete grid also clears the link's send data, so no bytes from an earlier opened file
    // are left there.
    if (!CollectEDIDContent(record)) {
        FLink.setSendData(QByteArray());
        Notice(EdidText::ContentEmptyOpenFirst);
        return;
    }
    FOperations.Download(record, *target);
}

void TEdidTab::btnClearEDIDContentClick()
{
    ClearEDIDContent();
}

bool TEdidTab::ShowEDIDContent(const QByteArray &bytes)
{
    if (!sgEDIDContent->ShowRecord(bytes))
        return false;
    // The summary decodes only the 256 record bytes, so a 257th byte from a file is not part of
    // it.
    ShowSummary(EdidRecordOf(bytes));
    return true;
}

void TEdidTab::ClearEDIDContent()
{
    sgEDIDContent->ClearData();
    lblEDIDSummary->clear();
}

bool TEdidTab::CollectEDIDContent(QByteArray &bytes) const
{
    return sgEDIDContent->Collect(bytes);
}

void TEdidTab::ResetEDIDContent()
{
    sgEDIDContent->ResetHeaders();
    ClearEDIDContent();
}

void TEdidTab::ShowSummary(const QByteArray &record)
{
    lblEDIDSummary->setText(EdidSummaryText(DecodeEdid(record)));
}

void TEdidTab::LoadSettings(TProfileFile &ini)
{
    FillEDIDPortLists();
    // Port lists are refilled first, so their texts carry the current tags. This box order matches
    // Ini::EdidListKeys and the order SaveSettings writes.
    const QList<QComboBox *> lists = {cbEDIDMode,      cbSetEDIDModeInput,   cbCopyEDIDOutput,
                                      cbCopyEDIDInput, cbReadEDIDDataOutput, cbDownloadEDIDInput};
    for (int i = 0; i < lists.size(); ++i)
        SelectText(lists[i], ini.ReadString(Ini::EdidSection, Ini::EdidListKeys[i]));
    // The path fields start empty after a load, and the stored paths are not read back here.
    edtSaveEDID->clear();
    edtOpenEDID->clear();
}

void TEdidTab::SaveSettings(TProfileFile &ini) const
{
    const QList<const QComboBox *> lists = {cbEDIDMode,           cbSetEDIDModeInput,
                                            cbCopyEDIDOutput,     cbCopyEDIDInput,
                                            cbReadEDIDDataOutput, cbDownloadEDIDInput};
    for (int i = 0; i < lists.size(); ++i)
        ini.WriteString(Ini::EdidSection, Ini::EdidListKeys[i], lists[i]->currentText());
    ini.WriteString(Ini::EdidSection, Ini::EdidSavePathKey, edtSaveEDID->text());
    ini.WriteString(Ini::EdidSection, Ini::EdidOpenPathKey, edtOpenEDID->text());
}
