// A private network for tests: a "pc" namespace with a bridge and one namespace per module,
// joined by veth pairs, 10.77.0.0/24 inside only. The pc is a stock Debian host: its hosts file
// (/etc/netns/PC/hosts, seen by programs run with RunInPc) names it 127.0.1.1. Its routes take one
// of the shapes found in the field (SetShape). The test process itself moves into the pc
// namespace, so the program's sockets (broadcasts included) never touch the host's network.
// Everything is removed on destruction, at exit and on the usual fatal signals; namespaces left
// by a killed run are removed by the next one.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// How the pc reaches the modules' network.
enum class TPcShape {
    DefaultRoute,   // the bridge carries the default route
    NoDefaultRoute, // cabled straight to the matrix: no default route at all
    TwoInterfaces,  // the default route leaves through another interface ("wlan0", 10.88.0.1/24)
};

class TNetnsRig {
public:
    explicit TNetnsRig(int modules);
    ~TNetnsRig();
    TNetnsRig(const TNetnsRig &) = delete;
    TNetnsRig &operator=(const TNetnsRig &) = delete;

    // Empty when the rig stands and this thread is inside the pc namespace; else why not.
    QString SkipReason() const { return FSkipReason; }

    static QString PcAddress() { return QStringLiteral("10.77.0.1"); }
    static QString OtherPcAddress() { return QStringLiteral("10.88.0.1"); }
    bool SetShape(TPcShape shape, QString *error = nullptr);
    // ip netns exec in the pc namespace: the program sees the pc's hosts file.
    QStringList RunInPc() const
    {
        return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                PcNamespace()};
    }
    static QString ModuleAddress(int i)
    {
        return QStringLiteral("10.77.0.%1").arg(10 + i);
    } // i from 1
    QString PcNamespace() const { return FPrefix + QStringLiteral("pc"); }
    QString ModuleNamespace(int i) const { return FPrefix + QStringLiteral("m%1").arg(i); }

    // matrix-sim in module namespace i, UDP bound to its address, TCP only when the arguments
    // give "--tcp"; waits for "ready".
    bool StartSim(int i, const QStringList &arguments, QString *error = nullptr);
    void StopSims();
    // Lines of the simulator's log of namespace i ("UDP30600 23" ...).
    QStringList SimLog(int i) const;
    // Module i ignores (or answers) ICMP echo.
    bool SetEchoIgnored(int i, bool ignored);
    // Runs a program inside module namespace i or the pc namespace; exit code, output.
    static bool Ip(const QStringList &arguments, QString *error = nullptr);

private:
    bool Build(int modules);
    bool WriteHostsFile();
    bool EnterPc();

    QString FPrefix;
    QString FSkipReason;
    QString FLogDir;
    int FModules = 0;
    bool FBuilt = false;
    std::vector<std::unique_ptr<QProcess>> FSims;
};

QString MatrixSimPath();
