// matrix-controller: the desktop program.
#include "apptexts.h"
#include "appwindows.h"
#include "dialogs.h"
#include "form1.h"
#include "settingslocation.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Message boxes carry the program's caption. It is not made the application's display name:
    // Qt would append that to every other window's title as the window manager shows it.
    TQtDialogs dialogs(nullptr, AppText::Caption + AppText::Version);
    // Installed, the settings live in the user's configuration folder, made here on the first
    // start; anywhere else this is the program's own folder, which the window then tests.
    const QString settingsFolder = SettingsLocation::ProgramFolder();
    QDir().mkpath(settingsFolder);
    TAppWindows windows(dialogs, settingsFolder);
    TForm1 &form = *windows.Form1;
    if (!form.ShowAllowed())
        return 0;

    if (const QScreen *screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
