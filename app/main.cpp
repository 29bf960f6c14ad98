// matrix-controller: the desktop program.
#include "apptexts.h"
#include "appwindows.h"
#include "dialogs.h"
#include "form1.h"
#include "settingslocation.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {
// The text help2man makes the manual page from: keep its headings and two-blank columns.
constexpr const char *kHelp =
    "Usage: matrix-controller [OPTION]\n"
    "The desktop program for an 8x8 HDMI matrix switcher: routing, presets, port tags, EDID,\n"
    "firmware upgrades and the network module's settings, over a serial cable or the network.\n"
    "With no option it opens its window.\n"
    "\n"
    "Options:\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

// --help and --version answer before any window system is needed (a package build has none);
// anything else starts the window as always.
bool AnswerInfoOption(int argc, char *argv[], int *code)
{
    if (argc != 2)
        return false;
    const char *option = argv[1];
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        std::fputs(kHelp, stdout);
    else if (std::strcmp(option, "--version") == 0)
        std::printf("matrix-controller %s\n", MX_VERSION);
    else
        return false;
    *code = 0;
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    if (int code = 0; AnswerInfoOption(argc, argv, &code))
        return code;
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
