/*
 * Runs a private Xvfb server and drives it through outside tools. start picks a free display
 * number and owns the server process until destruction, and environment hands that display to
 * child programs. Every query and every input goes through run, which launches a tool with that
 * environment and returns its standard output only on a normal zero exit. Window lookups poll
 * xdotool's search until a deadline. Screenshots come from import as PPM and are cut to a window
 * using the geometry xdotool reports. start must succeed before environment or any tool call.
 */
#include "xsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr int kXpropMs = 5000;
// Display numbers tried, from an offset that differs between concurrent test processes.
constexpr int kFirstDisplay = 140;
constexpr int kDisplaySpan = 100;
constexpr int kServerStartMs = 10000;
constexpr int kPollMs = 50;
constexpr int kLostRaceMs = 300;

bool DisplayTaken(int n)
{
    return QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}
} // namespace

// Asks the server to end and forces it after 5 s. It then waits up to 2 s more, so no Xvfb
// outlives the session.
TXSession::~TXSession()
{
    if (FServer && FServer->state() != QProcess::NotRunning) {
        FServer->terminate();
        if (!FServer->waitForFinished(5000))
            FServer->kill();
        FServer->waitForFinished(2000);
    }
}

bool TXSession::start(QString *error)
{
    FRuntimeDir = std::make_unique<QTemporaryDir>();
    // Owner-only access, as the XDG base directory rules require of a runtime directory.
    QFile::setPermissions(FRuntimeDir->path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The offset is the pid mod 100, and numbers 140..239 are each tried once, wrapping around.
    // For example, pid 12345 tries 185 first, then 186 to 239, then 140 to 184.
    const int offset = int(QCoreApplication::applicationPid() % kDisplaySpan);
    for (int i = 0; i < kDisplaySpan; ++i) {
        const int n = kFirstDisplay + (offset + i) % kDisplaySpan;
        if (DisplayTaken(n))
            continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                       FScreen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // A server that cannot be launched at all ends the search at once, without trying further
        // numbers.
        if (!server->waitForStarted()) {
            *error = QStringLiteral("Xvfb did not start");
            return false;
        }
        const QDeadlineTimer deadline(kServerStartMs);
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        bool ended = false;
        // Waits in 50 ms steps until the display socket appears, the server exits, or 10 s pass.
        while (!deadline.hasExpired() && !ended && !QFile::exists(socket))
            ended = server->waitForFinished(kPollMs);
        // A server that lost the number to another one ends at once; ours is still running.
        if (!ended && QFile::exists(socket) && !server->waitForFinished(kLostRaceMs)) {
            FDisplay = QStringLiteral(":%1").arg(n);
            FServer = std::move(server);
            return true;
        }
        // Another session took the number between the look and the start.
        server->kill();
        server->waitForFinished();
    }
    *error = QStringLiteral("no free X display number");
    return false;
}

QProcessEnvironment TXSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    // environment dereferences the runtime directory, so it needs a prior start.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntimeDir->path());
    // Removed so that an inherited platform choice cannot keep the program off the display set
    // here.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

std::optional<QString> TXSession::run(const QString &program, const QStringList &arguments,
                                      int timeoutMs, QByteArray *raw) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    // A tool still running at the timeout is killed and counts as a failure, like a non-zero exit.
    // Standard error is never read.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    // raw receives the undecoded bytes, for binary output such as screenshot's PPM.
    if (raw)
        *raw = out;
    return QString::fromLocal8Bit(out);
}

std::optional<QString> TXSession::xdo(const QStringList &arguments, int timeoutMs) const
{
    return run(QStringLiteral("xdotool"), arguments, timeoutMs);
}

QStringList TXSession::windowsMatching(const QString &property, const QString &pattern) const
{
    // xdotool fails when nothing matches: no windows.
    const QString out =
        xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), property, pattern})
            .value_or(QString());
    // One window id per line. An empty or failed search gives an empty list.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TXSession::windows(const QString &namePattern) const
{
    return windowsMatching(QStringLiteral("--name"), namePattern);
}

QString TXSession::waitForWindowOtherThan(const QString &property, const QString &pattern,
                                          const QString &except, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Checks at least once, even with a zero timeout. An empty except never equals an id, so
    // waitForWindow takes the first match.
    do {
        for (const QString &w : windowsMatching(property, pattern))
            if (w != except)
                return w;
        QThread::msleep(kPollMs);
    } while (!deadline.hasExpired());
    return {};
}

QString TXSession::windowManagerName(const QString &window) const
{
    // _NET_WM_NAME(UTF8_STRING) = "the title"
    const std::optional<QString> out =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")}, kXpropMs);
    if (!out)
        return {};
    const qsizetype first = out->indexOf(QLatin1Char('"'));
    const qsizetype last = out->lastIndexOf(QLatin1Char('"'));
    // Returns the text between the first and the last quote: for _NET_WM_NAME(UTF8_STRING) =
    // "Main" it gives Main. Output without a pair of quotes gives an empty string.
    return first >= 0 && last > first ? out->mid(first + 1, last - first - 1) : QString();
}

QString TXSession::waitForWindow(const QString &namePattern, int timeoutMs) const
{
    return waitForOtherWindow(namePattern, QString(), timeoutMs);
}

QString TXSession::waitForOtherWindow(const QString &namePattern, const QString &except,
                                      int timeoutMs) const
{
    return waitForWindowOtherThan(QStringLiteral("--name"), namePattern, except, timeoutMs);
}

QString TXSession::waitForPopup(const QString &except, int timeoutMs) const
{
    // The root window has no class; every window of a program has one.
    return waitForWindowOtherThan(QStringLiteral("--class"), QStringLiteral("."), except,
                                  timeoutMs);
}

bool TXSession::waitUntilGone(const QString &window, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // Only visible windows with a non-empty name match ".". An unmapped window, or one without
        // a name, therefore counts as gone.
        if (!windows(QStringLiteral(".")).contains(window))
            return true;
        QThread::msleep(kPollMs);
    } while (!deadline.hasExpired());
    return false;
}

QRect TXSession::geometry(const QString &window) const
{
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
    const QString out =
        xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
            .value_or(QString());
    // Keys missing from the output stay 0, so a failed query gives an empty rectangle, which
    // windowShot turns into a null image. X and Y are screen positions, which lets windowShot cut
    // the window from the root screenshot.
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            x = value.toInt();
        else if (line.startsWith(QLatin1String("Y=")))
            y = value.toInt();
        else if (line.startsWith(QLatin1String("WIDTH=")))
            w = value.toInt();
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            h = value.toInt();
    }
    return {x, y, w, h};
}

bool TXSession::click(const QString &window, QPoint at, int button) const
{
    // --window makes the coordinates relative to that window, and --sync waits for the pointer to
    // arrive before clicking.
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                window, QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QString::number(button)})
        .has_value();
}

bool TXSession::doubleClick(const QString &window, QPoint at) const
{
    return xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                window, QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")})
        .has_value();
}

bool TXSession::focus(const QString &window) const
{
    return xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).has_value();
}

bool TXSession::key(const QString &keys) const
{
    // Waits 60 ms between keystrokes.
    return xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys})
        .has_value();
}

bool TXSession::type(const QString &text) const
{
    // Waits 20 ms between typed characters.
    return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text})
        .has_value();
}

QImage TXSession::screenshot() const
{
    // A plain pixmap: nothing to decode but the pixels (import's PNG carries a colour profile
    // that the PNG reader warns about).
    QByteArray ppm;
    // A failed capture, or one that runs over 30 s, gives a null image.
    if (!run(QStringLiteral("import"),
             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("ppm:-")}, 30000,
             &ppm))
        return {};
    return QImage::fromData(ppm, "PPM");
}

QImage TXSession::windowShot(const QString &window) const
{
    const QImage screen = screenshot();
    const QRect place = geometry(window);
    return screen.isNull() || place.isEmpty() ? QImage() : screen.copy(place);
}

bool TXSession::saveWindowShot(const QString &window, const QString &path) const
{
    const QImage shot = windowShot(window);
    // The directory is made even when the shot failed. The result is false then, and also when the
    // PNG cannot be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !shot.isNull() && shot.save(path, "PNG");
}

bool TXSession::requestClose(const QString &window) const
{
    // MX_X11_CLOSE gives the x11-close helper's path, set at build time. The result is true only
    // when the helper exits 0, which it does once the server accepted the event.
    return run(QStringLiteral(MX_X11_CLOSE), {window}, 10000).has_value();
}
