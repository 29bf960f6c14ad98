// matrix-sim: the simulator as a process. See `matrix-sim --help`.
#include "simulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The handler only writes one byte here; the quit itself happens later in the event loop, when the
// notifier on the read end fires.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // The result is discarded; a failed write only loses that one wake-up.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// Flushing after each line lets a parent reading stdout through a pipe see each endpoint line at
// once, not only when the buffer fills.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    mxsim::SimOptions options;
    QString error, help;
    // parseCommandLine returns false both for --help and for errors; a non-empty help text marks
    // the help case, which exits 0, while errors exit 2.
    if (!mxsim::parseCommandLine(app.arguments(), &options, &error, &help)) {
        if (!help.isEmpty()) {
            std::fputs(qPrintable(help), stdout);
            return 0;
        }
        std::fprintf(stderr, "matrix-sim: %s\n", qPrintable(error));
        return 2;
    }

    // SIGINT/SIGTERM end the event loop, so the pty link is removed on the way out.
    if (::pipe(g_signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, writing to a peer that has closed its connection returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    mxsim::Simulator sim(options);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "matrix-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (options.tcp)
        say(QStringLiteral("tcp: %1:%2").arg(sim.tcpAddress().toString()).arg(sim.tcpPort()));
    if (options.pty) {
        say(QStringLiteral("pty: %1").arg(sim.ptyPath()));
        if (!sim.ptyLink().isEmpty())
            say(QStringLiteral("pty-link: %1").arg(sim.ptyLink()));
    }
    if (options.udp)
        say(QStringLiteral("udp: %1:%2,%3")
                .arg(sim.udpAddress().toString())
                .arg(sim.udpSearchPort())
                .arg(sim.udpConfigPort()));
    // "ready" comes after every endpoint line, so a reader can wait for it and know all addresses
    // are printed.
    say(QStringLiteral("ready"));
    const int rc = app.exec();
    // Runs only after the event loop ends, i.e. after SIGINT or SIGTERM.
    sim.stop();
    return rc;
}
