// Where the window and matrixctl keep Settings.ini. The window was written to keep it beside its
// program file and still does wherever it runs from a folder of its own (the build tree, a copied
// folder). A program run from the folder it was installed to (such as /usr/bin) shares that
// folder with every user and may not write there: it keeps the user's file in the user's
// configuration folder instead ($XDG_CONFIG_HOME/matrix-controller, ~/.config/matrix-controller).
#pragma once

#include <QString>

namespace SettingsLocation {
inline const QString FileName = QStringLiteral("Settings.ini");
// The folder under the user's configuration folder that an installed program uses.
inline const QString ConfigFolderName = QStringLiteral("matrix-controller");

// The rule, given every input: the settings folder of a program in `programFolder` when the
// build installs its programs to `installedBinFolder` and the user's configuration folder is
// `configHome`. Folders are compared after resolving links (/bin is /usr/bin on most systems).
QString Folder(const QString &programFolder, const QString &installedBinFolder,
               const QString &configHome);

// The folder this program installs to (the build's install prefix + bin).
QString InstalledBinFolder();
// True when this program runs from InstalledBinFolder().
bool ProgramInstalled();
// Folder() for this program; the folder may not exist yet.
QString ProgramFolder();
// ProgramFolder() + "/Settings.ini".
QString ProgramFile();
} // namespace SettingsLocation
