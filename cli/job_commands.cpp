// matrixctl commands for job files: the device list, port tags, presets, known names and EDID
// selections of a settings file, written to or read from one JSON file. They touch no device.
#include "clicontext.h"

#include "jobfile.h"
#include "profilefile.h"

#include "settingslocation.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kYes = QStringLiteral("--yes");

QString SettingsPath(const TCliContext &c)
{
    // A --settings path replaces the program's own settings file.
    return c.settingsPath.isEmpty() ? SettingsLocation::ProgramFile() : c.settingsPath;
}

int JobExport(TCliContext &c, const QStringList &args)
{
    // Anything but one argument is a usage mistake, with no message here.
    if (args.size() != 1)
        return ceUsage;
    const TProfileFile ini(SettingsPath(c));
    // QSaveFile replaces FILE only on commit, so a failed write leaves an existing file as it was.
    QSaveFile file(args[0]);
    if (!file.open(QIODevice::WriteOnly) || file.write(JobFile::ToJson(JobFile::Read(ini))) < 0 ||
        !file.commit()) {
        c.err << "Unable to write to " << args[0] << Qt::endl;
        return ceFailed;
    }
    return ceOk;
}

int JobImport(TCliContext &c, const QStringList &args)
{
    // --yes counts only as the first of two arguments; "FILE --yes" is a usage mistake.
    const bool yes = args.size() == 2 && args[0] == kYes;
    if (args.size() != (yes ? 2 : 1))
        return ceUsage;
    const JobFile::TLoad load = JobFile::Load(args.last());
    // A refused job file stops everything before the settings are read.
    if (!load.job) {
        c.err << "job file refused, nothing imported: " << load.error << Qt::endl;
        return ceFailed;
    }
    const TJob &job = *load.job;
    TProfileFile ini(SettingsPath(c));
    // The changes are worked out against the current settings and shown whether or not they are
    // written.
    const QStringList changes = JobFile::Changes(job, ini);
    // Nothing is written without --yes or when the job changes nothing.
    const bool writing = yes && !changes.isEmpty();
    if (c.json) {
        c.Fact(QStringLiteral("notes"), QJsonArray::fromStringList(load.notes));
        c.Fact(QStringLiteral("changes"), QJsonArray::fromStringList(changes));
    } else {
        for (const QString &note : load.notes)
            c.out << "job file " << note << '\n';
        for (const QString &line : changes)
            c.out << line << '\n';
        if (changes.isEmpty())
            c.out << "nothing to change\n";
        else if (!yes)
            c.out << "not written: add --yes to import\n";
    }
    if (writing) {
        JobFile::Write(job, ini);
        // An installed matrixctl may be the first to write the user's settings folder.
        QDir().mkpath(QFileInfo(SettingsPath(c)).absolutePath());
        // A failed flush reports imported as false in JSON mode before the error text, and the
        // command fails.
        if (!ini.Flush()) {
            if (c.json)
                c.Fact(QStringLiteral("imported"), false);
            c.err << ini.ErrorText() << Qt::endl;
            return ceFailed;
        }
    }
    if (c.json)
        c.Fact(QStringLiteral("imported"), writing);
    else if (writing)
        c.out << "imported\n";
    c.out.flush();
    return ceOk;
}
} // namespace

QList<TCliCommand> JobCommands()
{
    return {{QStringLiteral("job-export"), QStringLiteral("FILE"),
             QStringLiteral("write the settings file's job (devices, tags, presets...) as JSON"),
             QStringLiteral("--settings Settings.ini job-export site.json"), JobExport, false},
            {QStringLiteral("job-import"), QStringLiteral("[--yes] FILE"),
             QStringLiteral("show what a job file changes; with --yes write it"),
             QStringLiteral("--settings Settings.ini job-import --yes site.json"), JobImport,
             false}};
}
