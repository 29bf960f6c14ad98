/*
 * Implements the dialog seam with Qt's static message boxes and file dialogs, each parented to
 * FParent. Boxes use FCaption as their title; Error uses it only when no title is passed.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

void TQtDialogs::Information(const QString &text)
{
    QMessageBox::information(FParent, FCaption, text);
}

bool TQtDialogs::Confirm(const QString &text)
{
    // Any answer other than Yes, including closing the box, counts as no.
    return QMessageBox::question(FParent, FCaption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TQtDialogs::Error(const QString &text, const QString &title)
{
    QMessageBox::critical(FParent, title.isEmpty() ? FCaption : title, text);
}

QString TQtDialogs::OpenFileName(const QString &title, const QString &filter, const QString &dir)
{
    return QFileDialog::getOpenFileName(FParent, title, dir, filter);
}

QString TQtDialogs::SaveFileName(const QString &title, const QString &filter, const QString &dir)
{
    // The program asks its own overwrite question where it needs one.
    return QFileDialog::getSaveFileName(FParent, title, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
