/*
 * Builds a private network for the LAN tests out of Linux network namespaces, driving the `ip`
 * tool. The pc namespace gets a bridge br0, and each module namespace is joined to it by a veth
 * pair. The calling thread is then moved into the pc namespace with setns. Every namespace name
 * and the hosts file path are copied into fixed static arrays, so the signal handler and the
 * atexit handler can delete them without allocating. The constructor's order matters: check for
 * root and the simulator, remove namespaces left by dead runs, install the cleanup handlers,
 * Build, then EnterPc. Simulators run through `ip netns exec` in their module namespace, logging
 * to per-run files.
 */
#include "netnsrig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Names are this prefix, then a pid, then "pc" or "m<i>". RemoveStaleNamespaces reads the pid back
// out of that pattern.
const QString kNamePrefix = QStringLiteral("mxlan");
// gNames holds at most this many names: the pc's first, then one per module, in creation order.
constexpr int kMaxNamespaces = 8;
// Each name slot keeps a terminating zero in its last byte. strncpy copies at most 63 bytes and
// pads shorter names with zeros, so a reused slot is still terminated.
constexpr int kNameBytes = 64;
// Applies to each wait for more simulator output, not to the whole start-up.
constexpr int kReadyWaitMs = 10000;

// Names for the signal handler, which may not allocate.
std::array<std::array<char, kNameBytes>, kMaxNamespaces> gNames{};
// Filled slots of gNames. It is reset to zero after deleting, so a later call (the atexit run
// after the destructor) deletes nothing.
int gNameCount = 0;
// A zero first byte means there is no hosts file to remove.
std::array<char, kNameBytes * 2> gHostsFile{};
std::array<char, kNameBytes * 2> gHostsDir{};

// Uses only fork, execv, waitpid, unlink and rmdir on preset buffers, so it may run inside a
// signal handler.
void DeleteNamespacesNow()
{
    if (gHostsFile[0]) {
        unlink(gHostsFile.data());
        // rmdir succeeds only once the directory is empty, so the file goes first.
        rmdir(gHostsDir.data());
        // Marks the hosts file as handled, so repeated calls skip it.
        gHostsFile[0] = 0;
    }
    for (int i = 0; i < gNameCount; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Writable copies, because execv takes non-const char pointers and string literals are
            // const.
            char ip[] = "/usr/sbin/ip";
            char netns[] = "netns";
            char del[] = "del";
            char *argv[] = {ip, netns, del, gNames[size_t(i)].data(), nullptr};
            // Errors for namespaces that are already gone are not printed.
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            // execv does no PATH search, hence the absolute path to ip.
            execv(ip, argv);
            // _exit, not exit, so the child does not run this process's atexit handlers (this very
            // function) or flush its stdio buffers.
            _exit(1);
        }
        // When fork fails, that name is skipped and not waited for.
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
    gNameCount = 0;
}

// After cleanup, the default action is restored and the signal raised again. The process then ends
// as the signal would have ended it, core dump included for SIGSEGV, SIGBUS and SIGABRT.
void OnFatalSignal(int sig)
{
    DeleteNamespacesNow();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Deletes namespaces named by this scheme whose owning pid no longer answers kill(pid, 0). A
// namespace whose pid now belongs to another live process is kept.
void RemoveStaleNamespaces()
{
    QProcess list;
    list.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    list.waitForFinished();
    for (const QString &line : QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n')) {
        // ip netns list may append details such as an id after the name, so only the first word is
        // taken.
        const QString name = line.section(' ', 0, 0);
        if (!name.startsWith(kNamePrefix))
            continue;
        bool ok = false;
        // Strips the prefix, then cuts before 'p' and before 'm'. For example "mxlan1234m2" gives
        // "1234m2", then "1234", and "mxlan1234pc" gives "1234".
        const int pid =
            name.mid(kNamePrefix.size()).section('p', 0, 0).section('m', 0, 0).toInt(&ok);
        if (ok && pid != int(getpid()) && kill(pid, 0) != 0)
            TNetnsRig::Ip({QStringLiteral("netns"), QStringLiteral("del"), name});
    }
}
} // namespace

QString MatrixSimPath()
{
    // MX_BINARY_DIR is a compile-time string joined to the literal.
    return QStringLiteral(MX_BINARY_DIR "/sim/matrix-sim");
}

// Runs `ip`, found on PATH, and waits with QProcess's default timeout. A timeout, crash or
// non-zero exit counts as failure, and the message then joins the arguments, ip's stderr and
// QProcess's error string.
bool TNetnsRig::Ip(const QStringList &arguments, QString *error)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished() || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip %1: %2%3")
                         .arg(arguments.join(' '),
                              QString::fromLocal8Bit(ip.readAllStandardError()).trimmed(),
                              ip.errorString());
        return false;
    }
    return true;
}

// The pid in FPrefix keeps namespace names of concurrent runs apart. Any early return leaves
// FSkipReason saying why, and nothing is created in those cases.
TNetnsRig::TNetnsRig(int modules)
    : FPrefix(kNamePrefix + QString::number(getpid())), FModules(modules)
{
    if (geteuid() != 0) {
        FSkipReason =
            QStringLiteral("network namespaces need root; the LAN tests run inside them only");
        return;
    }
    if (!QFile::exists(MatrixSimPath())) {
        FSkipReason = QStringLiteral("matrix-sim is not built at ") + MatrixSimPath();
        return;
    }
    // Runs before building, so names freed by dead runs are gone before new ones are added.
    RemoveStaleNamespaces();
    // Installed before Build, so a crash halfway through building still removes what was made.
    for (int sig : {SIGTERM, SIGINT, SIGABRT, SIGSEGV, SIGBUS})
        signal(sig, OnFatalSignal);
    std::atexit(DeleteNamespacesNow);
    // On failure, whatever Build already registered in gNames is deleted at once.
    if (!Build(modules)) {
        DeleteNamespacesNow();
        return;
    }
    FBuilt = true;
    if (!EnterPc()) {
        DeleteNamespacesNow();
        FBuilt = false;
    }
}

// Simulators stop first, since they run inside the module namespaces that are deleted next.
TNetnsRig::~TNetnsRig()
{
    StopSims();
    DeleteNamespacesNow();
}

// Records each namespace in gNames right after it is created, so cleanup covers exactly what
// exists. The ip lambda does nothing once error is set, so the first failure's message survives
// and the remaining steps are skipped.
bool TNetnsRig::Build(int modules)
{
    const auto remember = [](const QString &name) {
        const QByteArray bytes = name.toLocal8Bit();
        auto &slot = gNames[size_t(gNameCount++)];
        std::strncpy(slot.data(), bytes.constData(), slot.size() - 1);
    };
    QString error;
    const QString pc = PcNamespace();
    const auto ip = [&](const QStringList &args) { return error.isEmpty() && Ip(args, &error); };
    // Called directly rather than through the lambda, so a failure to create even one namespace
    // gets its own skip text.
    if (!Ip({"netns", "add", pc}, &error)) {
        FSkipReason =
            QStringLiteral("cannot make a network namespace (") + error + QLatin1Char(')');
        return false;
    }
    remember(pc);
    ip({"-n", pc, "link", "set", "lo", "up"});
    ip({"-n", pc, "link", "add", "br0", "type", "bridge"});
    ip({"-n", pc, "link", "set", "br0", "up"});
    ip({"-n", pc, "addr", "add", PcAddress() + "/24", "brd", "+", "dev", "br0"});
    // The starting route shape is TPcShape::DefaultRoute.
    ip({"-n", pc, "route", "add", "default", "dev", "br0"});
    for (int i = 1; i <= modules && error.isEmpty(); ++i) {
        const QString ns = ModuleNamespace(i);
        // For example, pid 1234 and module 2 give the pc-side port "v1234m2".
        const QString port = QStringLiteral("v%1m%2").arg(getpid()).arg(i);
        if (!ip({"netns", "add", ns}))
            break;
        remember(ns);
        // Creates both ends directly inside their namespaces. Each module's end can be called eth0
        // because every module has its own namespace.
        ip({"link", "add", port, "netns", pc, "type", "veth", "peer", "name", "eth0", "netns", ns});
        ip({"-n", pc, "link", "set", port, "master", "br0"});
        ip({"-n", pc, "link", "set", port, "up"});
        ip({"-n", ns, "addr", "add", ModuleAddress(i) + "/24", "brd", "+", "dev", "eth0"});
        ip({"-n", ns, "link", "set", "eth0", "up"});
        ip({"-n", ns, "link", "set", "lo", "up"});
    }
    // The hosts file is written only when every ip step succeeded.
    if (error.isEmpty() && !WriteHostsFile())
        error = QStringLiteral("cannot write the pc's hosts file");
    if (!error.isEmpty())
        FSkipReason = QStringLiteral("cannot build the test network (") + error + QLatin1Char(')');
    return error.isEmpty();
}

// What a Debian installer writes: the host name on 127.0.1.1, never on a network card's address.
bool TNetnsRig::WriteHostsFile()
{
    // ip netns exec bind-mounts files found under /etc/netns/<name>/ over /etc, which is how
    // RunInPc programs see this file.
    const QString dir = QStringLiteral("/etc/netns/") + PcNamespace();
    const QString path = dir + QStringLiteral("/hosts");
    // Copied before anything is created, so cleanup can remove the file and directory even when
    // writing fails midway.
    std::strncpy(gHostsDir.data(), dir.toLocal8Bit().constData(), gHostsDir.size() - 1);
    std::strncpy(gHostsFile.data(), path.toLocal8Bit().constData(), gHostsFile.size() - 1);
    QFile hosts(path);
    if (!QDir().mkpath(dir) || !hosts.open(QIODevice::WriteOnly))
        return false;
    char name[kNameBytes] = {};
    // The buffer is zero-filled and one byte is held back, so the name stays terminated.
    gethostname(name, sizeof name - 1);
    hosts.write(QByteArray("127.0.0.1\tlocalhost\n127.0.1.1\t") + name +
                "\n\n# The following lines are desirable for IPv6 capable hosts\n"
                "::1     localhost ip6-localhost ip6-loopback\n"
                "ff02::1 ip6-allnodes\nff02::2 ip6-allrouters\n");
    return true;
}

bool TNetnsRig::SetShape(TPcShape shape, QString *error)
{
    const QString pc = PcNamespace();
    // Back to the bridge alone, up, without a default route; errors here only mean "not there".
    Ip({"-n", pc, "link", "set", "br0", "up"});
    Ip({"-n", pc, "route", "del", "default"});
    // Deleting wlan0 also removes its veth peer wlan0p.
    Ip({"-n", pc, "link", "del", "wlan0"});
    switch (shape) {
    case TPcShape::NoDefaultRoute:
        return true;
    case TPcShape::DefaultRoute:
        return Ip({"-n", pc, "route", "add", "default", "dev", "br0"}, error);
    case TPcShape::TwoInterfaces:
        // The && chain stops at the first failing step, leaving that step's message in error.
        return Ip({"-n", pc, "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0p"},
                  error) &&
               Ip({"-n", pc, "link", "set", "wlan0p", "up"}, error) &&
               Ip({"-n", pc, "addr", "add", OtherPcAddress() + "/24", "brd", "+", "dev", "wlan0"},
                  error) &&
               Ip({"-n", pc, "link", "set", "wlan0", "up"}, error) &&
               Ip({"-n", pc, "route", "add", "default", "dev", "wlan0"}, error);
    }
    // Reached only for a value outside the enum.
    return false;
}

// setns moves only the calling thread. Sockets opened afterwards by this thread belong to the pc
// namespace.
bool TNetnsRig::EnterPc()
{
    const QByteArray path = ("/run/netns/" + PcNamespace()).toLocal8Bit();
    // This is the bind-mount `ip netns add` leaves under /run/netns. O_CLOEXEC keeps the
    // descriptor out of started processes.
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    // errno comes from whichever call failed, open or setns.
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
        FSkipReason = QStringLiteral("cannot enter the pc namespace: ") +
                      QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    return true;
}

bool TNetnsRig::StartSim(int i, const QStringList &arguments, QString *error)
{
    // The log directory is made once per rig, and its name includes the pid-bearing prefix.
    if (FLogDir.isEmpty()) {
        FLogDir = QDir::tempPath() + QStringLiteral("/") + FPrefix + QStringLiteral("-logs");
        QDir().mkpath(FLogDir);
    }
    const QString log = FLogDir + QStringLiteral("/m%1.log").arg(i);
    // Removes an earlier run's log, so SimLog sees only this start.
    QFile::remove(log);
    auto sim = std::make_unique<QProcess>();
    // Keeps stdout, where "ready" is looked for, apart from stderr, which is reported only on
    // failure.
    sim->setProcessChannelMode(QProcess::SeparateChannels);
    // The module's TCP control port only where the test asks for one.
    const QStringList tcp =
        arguments.contains(QStringLiteral("--tcp")) ? QStringList() : QStringList{"--no-tcp"};
    sim->start(QStringLiteral("ip"),
               QStringList{"netns", "exec", ModuleNamespace(i), MatrixSimPath()} + tcp +
                   QStringList{"--udp-bind", ModuleAddress(i), "--log", log} + arguments);
    QByteArray out;
    // Output is accumulated until "ready" appears. The loop also ends when nothing arrives for 10
    // s or the process closes.
    while (!out.contains("ready") && sim->waitForReadyRead(kReadyWaitMs))
        out += sim->readAllStandardOutput();
    // On failure the QProcess is dropped here, so it is never kept in FSims.
    if (!out.contains("ready")) {
        if (error)
            *error = QString::fromLocal8Bit(out + sim->readAllStandardError());
        return false;
    }
    // Kept, so StopSims ends it.
    FSims.push_back(std::move(sim));
    return true;
}

void TNetnsRig::StopSims()
{
    for (auto &sim : FSims) {
        // Asks first, waits up to 3 s, then kills and waits up to 3 s more.
        sim->terminate();
        if (!sim->waitForFinished(3000))
            sim->kill();
        sim->waitForFinished(3000);
    }
    FSims.clear();
}

QStringList TNetnsRig::SimLog(int i) const
{
    // A log that is missing or unreadable gives an empty list.
    QFile file(FLogDir + QStringLiteral("/m%1.log").arg(i));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool TNetnsRig::SetEchoIgnored(int i, bool ignored)
{
    // icmp_echo_ignore_all is per network namespace, so with 1 only module i stops answering
    // pings.
    return Ip({"netns", "exec", ModuleNamespace(i), "sysctl", "-q", "-w",
               QStringLiteral("net.ipv4.icmp_echo_ignore_all=%1").arg(ignored ? 1 : 0)});
}
