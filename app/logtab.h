// The "Log" tab: every exchange with the matrix as a line of time, direction, meaning in words and
// the frame in hex, and the link coming up and going down, failures in red; a text filter,
// "Save..." and "Clear". Fed by the link controller's signals; the memory is TExchangeLog's,
// bounded.
#pragma once

#include "exchangelog.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class TCOMControl;
class TDialogs;

class TLogTab : public QWidget {
    Q_OBJECT
public:
    TLogTab(TCOMControl &link, TDialogs &dialogs, QWidget *parent = nullptr);

    const TExchangeLog &Log() const { return FLog; }
    QListWidget *List() const { return lvLog; }
    QLineEdit *Filter() const { return edtLogFilter; }

    void Add(const TLinkExchange &exchange);
    // While a firmware upgrade runs, Save waits: its file dialog is modal and would stall the
    // transfer for as long as it is open.
    void SetUpgradeRunning(bool running);
    void edtLogFilterChange();
    void btnLogSaveClick();
    void btnLogClearClick();

private:
    void Show(const TLogEntry &entry);
    void Append(const TLogEntry &entry);
    void LinkChanged(bool up);
    void LinkMessage(int number, int wParam);

    TCOMControl &FLink;
    TDialogs &FDialogs;
    TExchangeLog FLog;
    QListWidget *lvLog = nullptr;
    QLineEdit *edtLogFilter = nullptr;
    QPushButton *btnLogSave = nullptr;
    QPushButton *btnLogClear = nullptr;
};
