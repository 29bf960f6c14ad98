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
class TProfileFile;
struct TSharedFlags;

// cbEDIDMode holds the design list, "Auto EDID" last; the main window removes that item when it
// is created, as it does for the list it owns. Modes are computed from the list's positions.
class TEdidTab : public QWidget {
    Q_OBJECT
public:
    TEdidTab(TCOMControl &link, TSharedFlags &flags, TCommandSession &host, TDialogs &dialogs,
             TPortTagLookup tags, QWidget *parent = nullptr);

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

    TCOMControl &FLink;
    TCommandSession &FHost;
    TDialogs &FDialogs;
    TPortTagLookup FTags;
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
