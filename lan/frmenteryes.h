// TfrmEnterYes: a reset of the network module must be confirmed by typing "Yes".
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmEnterYes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEnterYes(QWidget *parent = nullptr);

    void FormShow();
    void btnYesClick();
    void btnNoClick();

    QLineEdit *edtYes = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
