// The "Log" tab: every exchange with the matrix as a line of time, direction, meaning in words and
// the frame in hex, failures in red; a text filter, "Save..." and "Clear". Fed by the link
// controller's exchanged() signal; the memory is TExchangeLog's, bounded.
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
    void edtLogFilterChange();
    void btnLogSaveClick();
    void btnLogClearClick();

private:
    void Show(const TLogEntry &entry);

    TDialogs &FDialogs;
    TExchangeLog FLog;
    QListWidget *lvLog = nullptr;
    QLineEdit *edtLogFilter = nullptr;
    QPushButton *btnLogSave = nullptr;
    QPushButton *btnLogClear = nullptr;
};
