/*
 * Asks the operator to type a confirmation word before a reset of defaults goes ahead. The dialog
 * accepts only when Yes is pressed while the edit holds exactly kConfirmWord; No, Escape or the
 * close button reject it. Each non-spontaneous show runs FormShow, which empties the edit so an
 * earlier answer never carries over.
 */
#include "frmenteryes.h"

#include "placed.h"
#include "uifont.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {
const QString kConfirmWord = QStringLiteral("Yes"); // letter case counts, nothing around it
constexpr QSize kClientSize{480, 157};
} // namespace

// The custom hints keep a title bar, with its system menu and close button, on the fixed-size
// window.
TfrmEnterYes::TfrmEnterYes(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEnterYes"));
    setWindowTitle(QStringLiteral("Confirm to Reset"));
    setFont(WindowFont());
    setFixedSize(kClientSize);

    auto *group = new QGroupBox(QStringLiteral("Confirmation"), this);
    group->setGeometry(8, 4, 464, 105);
    auto *label = new QLabel(
        QStringLiteral("Enter 'Yes' in the following edit box to confirm Reset Default process."),
        group);
    label->setWordWrap(true);
    label->setGeometry(12, 22, 440, 40);
    edtYes = Placed(new QLineEdit(group), QStringLiteral("edtYes"), QRect(12, 66, 440, 26));

    btnYes = Placed(new QPushButton(QStringLiteral("Yes"), this), QStringLiteral("btnYes"),
                    QRect(288, 118, 88, 30));
    // Yes is the default button, so Enter in the edit submits the typed word.
    btnYes->setDefault(true);
    btnNo = Placed(new QPushButton(QStringLiteral("No"), this), QStringLiteral("btnNo"),
                   QRect(384, 118, 88, 30));

    connect(btnYes, &QPushButton::clicked, this, &TfrmEnterYes::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmEnterYes::btnNoClick);
    // Escape and closing the window reject the dialog: No.
}

void TfrmEnterYes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A minimized dialog that is restored is shown again (spontaneously): what the operator
    // chose or typed meanwhile stays.
    if (!event->spontaneous())
        FormShow();
}

void TfrmEnterYes::FormShow()
{
    edtYes->clear();
    edtYes->setFocus();
}

void TfrmEnterYes::btnYesClick()
{
    // The comparison is exact: "yes" or "Yes " fail.
    if (edtYes->text() == kConfirmWord) {
        accept();
        return;
    }
    // A wrong word leaves the dialog open with focus back in the edit, and the text is not
    // cleared.
    edtYes->setFocus();
}

void TfrmEnterYes::btnNoClick()
{
    reject();
}
