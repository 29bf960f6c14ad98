// The "EDID control" tab: EDID modes and copying between ports, and the EDID data read from a
// display, kept in a grid, saved to and opened from files and downloaded to the matrix.
#pragma once

#include "edidmodes.h"
#include "edidoperations.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCOMControl;
class TCommandSession;
class TDialogs;
class TEdidContentGrid;
class TPortTagSource;
class TProfileFile;
struct TSharedFlags;

// cbEDIDMode holds the design list, "Auto EDID" last; the main window has DropLastMode take that
// item off when it is created. Modes are computed from the list's positions.
class TEdidTab : public QWidget {
    Q_OBJECT
public:
    // tags name the ports in the tab's port lists.
    TEdidTab(TCOMControl &link, TSharedFlags &flags, TCommandSession &host, TDialogs &dialogs,
             const TPortTagSource &tags, QWidget *parent = nullptr);

    // Takes the last entry ("Auto EDID") off the mode list, once, at the window's creation.
    void DropLastMode();
    // The file path fields, whose long paths should show their end.
    QList<QLineEdit *> PathEdits() const { return {edtSaveEDID, edtOpenEDID}; }

    // Tab shown: the port lists pick up tag edits, keeping their positions.
    void tsEDIDCtrlShow();
    void FillEDIDPortLists();
    void RefreshEDIDPortLists();

    void btnSetEDIDModeClick();
    void btnCopyEDIDClick();
    void btnReadEDIDDataClick();
    void btnSaveEDIDClick();
    void btnOpenEDIDClick();
    void btnDownloadEDIDClick();
    void btnClearEDIDContentClick();

    // Headers written; the record shown if accepted (an empty array is "no bytes").
    bool ShowEDIDContent(const QByteArray &bytes);
    void ClearEDIDContent();
    bool CollectEDIDContent(QByteArray &bytes) const;
    // First showing: headers drawn, data cells empty.
    void ResetEDIDContent();

    // The "EDID setting" keys: lists filled from the tags, selections restored, paths emptied.
    void LoadSettings(TProfileFile &ini);
    void SaveSettings(TProfileFile &ini) const;

private:
    void BuildLayout();
    void ConnectButtons();
    void ShowSummary(const QByteArray &record);
    void Notice(const QString &text);
    void ReportOutcome(TEdidOutcome outcome, int output);
    QList<QComboBox *> PortLists() const;
    TPortTagLookup TagLookup() const;

    TCOMControl &FLink;
    TCommandSession &FHost;
    TDialogs &FDialogs;
    const TPortTagSource &FTags;
    TEdidOperations FOperations;

    QGroupBox *gbEDIDModeControl = nullptr;
    QComboBox *cbEDIDMode = nullptr;
    QComboBox *cbSetEDIDModeInput = nullptr;
    QPushButton *btnSetEDIDMode = nullptr;
    QComboBox *cbCopyEDIDOutput = nullptr;
    QComboBox *cbCopyEDIDInput = nullptr;
    QPushButton *btnCopyEDID = nullptr;

    QGroupBox *gbEDIDDataControl = nullptr;
    QComboBox *cbReadEDIDDataOutput = nullptr;
    QPushButton *btnReadEDIDData = nullptr;
    QLineEdit *edtSaveEDID = nullptr;
    QPushButton *btnSaveEDID = nullptr;
    QLineEdit *edtOpenEDID = nullptr;
    QPushButton *btnOpenEDID = nullptr;
    QComboBox *cbDownloadEDIDInput = nullptr;
    QPushButton *btnDownloadEDID = nullptr;

    QGroupBox *gbEDIDContent = nullptr;
    TEdidContentGrid *sgEDIDContent = nullptr;
    QPushButton *btnClearEDIDContent = nullptr;
    QLabel *lblEDIDSummary = nullptr;
};
