#include "settingswatch.h"

#include <QFileInfo>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;
// A save is a write, a rename and a removal; they come as one change.
constexpr std::chrono::milliseconds kSettle = 100ms;

// The signal handler may only write to a descriptor; the Qt thread reads the other end.
int gHangupPipe[2] = {-1, -1};

void OnHangup(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gHangupPipe[1], &byte, 1);
}
} // namespace

TSettingsWatch::TSettingsWatch(const QString &path, QObject *parent)
    : QObject(parent), FPath(QFileInfo(path).absoluteFilePath())
{
    FSettle.setSingleShot(true);
    FSettle.setInterval(kSettle);
    connect(&FSettle, &QTimer::timeout, this, [this] {
        Rewatch();
        emit changed();
    });
    const auto settle = [this] { FSettle.start(); };
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, settle);
    FWatcher.addPath(QFileInfo(FPath).absolutePath());
    Rewatch();

    if (gHangupPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, gHangupPipe) == 0) {
        struct sigaction action {};
        action.sa_handler = OnHangup;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGHUP, &action, nullptr);
    }
    if (gHangupPipe[0] >= 0) {
        FHangup = std::make_unique<QSocketNotifier>(gHangupPipe[0], QSocketNotifier::Read);
        connect(FHangup.get(), &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = read(gHangupPipe[0], &byte, 1);
            FSettle.start();
        });
    }
}

TSettingsWatch::~TSettingsWatch() = default;

// A file replaced by a rename is a new file: the watch on the old one is gone.
void TSettingsWatch::Rewatch()
{
    if (QFileInfo::exists(FPath) && !FWatcher.files().contains(FPath))
        FWatcher.addPath(FPath);
}
