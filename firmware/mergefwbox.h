// The "Merge FW" box: four image paths with their versions, merged into one package. The window
// keeps it hidden and disabled; it is built so the merge stays reachable from code and tests.
#pragma once

#include "fwmerge.h"

#include <QGroupBox>
#include <array>

class QLineEdit;
class QPushButton;
class TDialogs;
class TMessageLog;

class TMergeFWBox : public QGroupBox {
    Q_OBJECT
public:
    // `firmwareFolder` is the window's folder for firmware files, shared with the upgrade.
    TMergeFWBox(TDialogs &dialogs, TMessageLog &log, QString &firmwareFolder,
                QWidget *parent = nullptr);

    void btnOpenMainClick();
    // The three slave buttons share this handler; `number` is the button's (11, 12 or 13).
    void btnOpenSlaveClick(int number);
    void btnMergeClick();

    // Path field by its number: 1 main, 11..13 slaves.
    QLineEdit *FindPathEdit(int number) const;

private:
    struct TRow {
        QLineEdit *path = nullptr;
        QPushButton *open = nullptr;
        QLineEdit *version1 = nullptr;
        QLineEdit *version2 = nullptr;
    };
    void BuildRow(TMcu mcu, int top);
    void Browse(QLineEdit *field);

    TDialogs &FDialogs;
    TMessageLog &FLog;
    QString &FFirmwareFolder;
    std::array<TRow, kMcuCount> FRows{};
    QPushButton *btnMerge = nullptr;
};
