#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

void TQtDialogs::Information(const QString &text)
{
    QMessageBox::information(FParent, QApplication::applicationDisplayName(), text);
}

bool TQtDialogs::Confirm(const QString &text)
{
    return QMessageBox::question(FParent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtDialogs::Error(const QString &text)
{
    QMessageBox::critical(FParent, QApplication::applicationDisplayName(), text);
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
