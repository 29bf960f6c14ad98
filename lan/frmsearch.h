// TfrmSearch: finds the network modules on the local network, lists them with whether this
// computer reaches them by ping, and lets the operator ask one address when nothing answered.
// The window reads Entries() after the dialog closed with OK.
#pragma once

#include "sharedflags.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TCOMControl;
class TDialogs;
class TOctetEdit;
class TPinger;
class TProgressGauge;

class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    enum class TStep { Searching = 0, Found, NotFound, Cancelled, Complete, Nothing };
    // Modal results; "No" is the third one, given by the last step's Close.
    static constexpr int kResultCancel = QDialog::Rejected;
    static constexpr int kResultOK = QDialog::Accepted;
    static constexpr int kResultNo = 2;
    static constexpr int kStepCount = 6;

    TfrmSearch(TCOMControl &link, TSharedFlags &flags, TDialogs &dialogs,
               QWidget *parent = nullptr);
    ~TfrmSearch() override;

    const QStringList &Entries() const { return FEntries; }
    void ClearEntries() { FEntries.clear(); }
    TPinger &Pinger() { return *FPinger; }
    TStep CurrentStep() const { return FStep; }

    void FormShow();
    void FormActivate();
    void ShowStep(TStep step);
    void btnStopClick();
    void btnYESClick();
    void btnNoClick();
    void btnGOClick();
    void btnCloseClick();
    void btnStopThenCloseClick();
    void btnDoneClick();
    void btnCloseOfEndClick();
    // The window hands search progress (2039 with lParam 0) on to this.
    void SearchProgress(const QString &text);

    std::array<QWidget *, kStepCount> pnlStep{};
    QGroupBox *gbStep1 = nullptr;
    TProgressGauge *gaugeSearching = nullptr;
    QComboBox *cbMXDevice = nullptr;
    QComboBox *cbMXDevice1 = nullptr;
    std::array<TOctetEdit *, 4> edtIPField{};
    QPushButton *btnStop = nullptr;
    QPushButton *btnYES = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnGO = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnStopThenClose = nullptr;
    QPushButton *btnDone = nullptr;
    QPushButton *btnCloseOfEnd = nullptr;

public slots:
    // Only the step buttons close this dialog; Escape does nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildPanels();
    void AddModuleEntries(int fromModule, const QString *typedIP);
    // Nothing was found because no probe could be sent: the operator is told why.
    void ReportSendFailure();
    void ShowEntries(QComboBox *list, TStep step);
    void ShowFound(QComboBox *list, TStep step);
    bool CloseIfClosing();

    TCOMControl &FLink;
    TSharedFlags &FFlags;
    TDialogs &FDialogs;
    TPinger *FPinger = nullptr;
    bool FAutoSearch = false;
    bool FCancelled = false;
    QStringList FEntries;
    TStep FStep = TStep::Searching;
};
