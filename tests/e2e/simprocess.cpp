/*
 * Runs matrix-sim as a child process whose log and state files live in a private temporary
 * directory, and reads those files back for the tests. start() appends the file options, launches
 * the simulator and reads its standard output until a "ready" line appears, keeping the path from
 * a "pty: " line. state(), log() and frames() reread the files on every call, so they always show
 * what the simulator has written so far. waitFor() polls any such check until it holds or a
 * deadline passes, and the destructor ends a process that is still running.
 */
#include "simprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {
// Up to 10 s for the simulator to print its ready line, read in 50 ms polls.
constexpr int kStartMs = 10000;
constexpr int kPollMs = 50;
const QString kFrameHeader = QStringLiteral("A5 5B ");

// An absent or unreadable file gives an empty list, so state() and log() are empty before the
// simulator first writes them; blank lines are dropped.
QStringList Lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

QString FramePrefix(const QString &bytes2to11)
{
    // For example "10 01" gives "A5 5B 10 01"; upper-casing lets lower-case hex from a caller
    // match the log.
    return kFrameHeader + bytes2to11.toUpper();
}

TSimProcess::~TSimProcess()
{
    // Asks the process to end, waits 5 s, kills it if it is still there, then waits again so it
    // has gone before the members are destroyed.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(2000);
    }
}

bool TSimProcess::start(const QStringList &options, QString *error)
{
    QStringList arguments = options;
    arguments << QStringLiteral("--log") << FDir.filePath(QStringLiteral("sim.log"))
              << QStringLiteral("--state") << FDir.filePath(QStringLiteral("sim.state"));
    // Keeps standard error out of the standard output text that is searched for the ready line.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QStringLiteral(MX_MATRIX_SIM), arguments);
    if (!FProcess.waitForStarted()) {
        *error = QStringLiteral("matrix-sim did not start");
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    QString out;
    // Stops early when a poll brings no data and the process is no longer running, so a simulator
    // that died does not hold the test for the full 10 s.
    while (!deadline.hasExpired() && !out.contains(QLatin1String("ready\n"))) {
        if (!FProcess.waitForReadyRead(kPollMs) && FProcess.state() != QProcess::Running)
            break;
        out += QString::fromLocal8Bit(FProcess.readAllStandardOutput());
    }
    // The error carries everything the simulator printed on both channels, to show why it never
    // got ready.
    if (!out.contains(QLatin1String("ready\n"))) {
        *error = QStringLiteral("matrix-sim did not get ready: ") + out +
                 QString::fromLocal8Bit(FProcess.readAllStandardError());
        return false;
    }
    // The "pty: " prefix is 5 characters; with no such line the path stays empty, and with several
    // lines the last one wins.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("pty: ")))
            FPtyPath = line.mid(5).trimmed();
    return true;
}

QMap<QString, QString> TSimProcess::state() const
{
    QMap<QString, QString> values;
    for (const QString &line : Lines(FDir.filePath(QStringLiteral("sim.state"))))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return values;
}

QStringList TSimProcess::log() const
{
    return Lines(FDir.filePath(QStringLiteral("sim.log")));
}

QStringList TSimProcess::frames(const QString &commandBytes) const
{
    const QString prefix = FramePrefix(commandBytes);
    QStringList found;
    for (const QString &line : log())
        if (line.startsWith(prefix))
            found << line.trimmed();
    return found;
}

bool TSimProcess::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The check runs before the deadline, so a condition that already holds returns true even with
    // a zero timeout; processEvents() lets this process's own events run between the sleeps.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(kPollMs);
    }
    return true;
}
