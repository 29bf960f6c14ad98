/*
 * Runs one copy of the built controller program in its own temporary folder. install copies the
 * binary there and may write a Settings.ini beside it; start then runs that copy with the given
 * environment. settings and Value read back what the program left. The destructor kills a program
 * still running, so none outlives the test.
 */
#include "controllerprocess.h"

#include <QFile>

namespace {
const QString kProgramName = QStringLiteral("matrix-controller");
const QString kSettingsName = QStringLiteral("Settings.ini");
} // namespace

TControllerProcess::~TControllerProcess()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TControllerProcess::install(const QString &settings, QString *error)
{
    const QString program = FDir.filePath(kProgramName);
    if (!FDir.isValid() || !QFile::copy(QStringLiteral(MX_MATRIX_CONTROLLER), program)) {
        *error = QStringLiteral("cannot copy the program into ") + FDir.path();
        return false;
    }
    // Owner read, write and execute only, so the copy can be run from its folder.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (settings.isEmpty())
        return true;
    QFile file(FDir.filePath(kSettingsName));
    // Written as Latin-1, the same encoding settings() reads back with.
    if (!file.open(QIODevice::WriteOnly) || file.write(settings.toLatin1()) < 0) {
        *error = QStringLiteral("cannot write ") + file.fileName();
        return false;
    }
    return true;
}

bool TControllerProcess::start(const QProcessEnvironment &environment, QString *error)
{
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setWorkingDirectory(FDir.path());
    FProcess.start(FDir.filePath(kProgramName), {});
    if (!FProcess.waitForStarted()) {
        *error = QStringLiteral("the program did not start: ") + FProcess.errorString();
        return false;
    }
    return true;
}

bool TControllerProcess::waitForExit(int timeoutMs)
{
    // A crash or a nonzero exit code gives false as well as a timeout.
    if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(timeoutMs))
        return false;
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
}

QString TControllerProcess::settings() const
{
    QFile file(FDir.filePath(kSettingsName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Line ends become '\n' so that Value can split on them.
    return QString::fromLatin1(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString TControllerProcess::Value(const QString &settings, const QString &section,
                                  const QString &key)
{
    bool inSection = false;
    // Returns the first match: a later "[section]" line ends the section, and names match
    // case-insensitively. The value is everything after the first '=', trimmed: "Mode = a=b" gives
    // "a=b". A missing key gives an empty string, the same as an empty value.
    for (const QString &raw : settings.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection &&
            line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}
