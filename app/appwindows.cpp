/*
 * Owns the main window, built from the dialogs and the application path.
 */
#include "appwindows.h"

#include "form1.h"

TAppWindows::TAppWindows(TDialogs &dialogs, const QString &appPath)
    : Form1(std::make_unique<TForm1>(dialogs, appPath))
{
}

TAppWindows::~TAppWindows() = default;
