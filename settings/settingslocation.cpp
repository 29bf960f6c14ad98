/*
 * Chooses the folder that holds Settings.ini: a program running from the build's install bin
 * folder uses a folder under the user's configuration location, and any other program uses its own
 * folder. Folder takes every input as an argument; the other functions pass it this process's real
 * folders.
 */
#include "settingslocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
bool SameFolder(const QString &a, const QString &b)
{
    // An empty canonical path means the first folder does not exist, so a missing folder never
    // matches, even when both are missing.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
} // namespace

namespace SettingsLocation {

QString Folder(const QString &programFolder, const QString &installedBinFolder,
               const QString &configHome)
{
    return SameFolder(programFolder, installedBinFolder)
               ? QDir(configHome).filePath(ConfigFolderName)
               : QDir::cleanPath(programFolder);
}

QString InstalledBinFolder()
{
    return QStringLiteral(MX_INSTALL_BINDIR);
}

bool ProgramInstalled()
{
    return SameFolder(QCoreApplication::applicationDirPath(), InstalledBinFolder());
}

QString ProgramFolder()
{
    return Folder(QCoreApplication::applicationDirPath(), InstalledBinFolder(),
                  QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString ProgramFile()
{
    return QDir(ProgramFolder()).filePath(FileName);
}

} // namespace SettingsLocation
