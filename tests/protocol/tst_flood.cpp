// A device that sends without end: the link takes and drops what no wait expects as it arrives,
// so the program's memory stays flat whatever the device sends, over TCP and the pty, while the
// link is idle and while it waits for a rebooting matrix; and a command sent into the flood ends.
#include "comcontrol.h"
#include "notifications.h"
#include "simlink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr qint64 kMiB = 1024 * 1024;
// What the process may grow by: Qt's and the system's read chunks and the allocator's slack.
constexpr qint64 kAllowedGrowthKiB = 4 * 1024;
constexpr int kChunk = 64 * 1024;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 StatusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The peak resident size starts again from the present one.
bool ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A peer that writes `budget` bytes as fast as the other end takes them, or for `duration`,
// whichever ends first; then, when asked, answers every 13 bytes it reads with the same 13 bytes
// (an echo is a valid reply), as a matrix that came back from its reboot.
class TFlooder {
public:
    TFlooder(qint64 budget, std::chrono::milliseconds duration, bool echo)
        : FBudget(budget), FDuration(duration), FEcho(echo)
    {
    }
    ~TFlooder() { Stop(); }

    // Listens on 127.0.0.1; the flood starts when the link connects.
    quint16 ListenTcp()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::listen(FListen, 1) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return 0;
        FThread = std::thread([this] {
            if (Ready(FListen, POLLIN))
                FPeer = ::accept(FListen, nullptr, nullptr);
            if (FPeer >= 0)
                Run(FPeer);
        });
        return ntohs(a.sin_port);
    }

    // Opens a pty in raw mode and returns the path of the side the link opens.
    QString OpenPty()
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&FPtyMaster, &slave, name, nullptr, nullptr) != 0)
            return {};
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        // Held open so that the master never sees a hang-up between the link's opens.
        FPtySlave = slave;
        FThread = std::thread([this] { Run(FPtyMaster); });
        return QString::fromLocal8Bit(name);
    }

    bool Done() const { return FDone; }
    qint64 Sent() const { return FSent; }

    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        for (int *fd : {&FPeer, &FListen, &FPtyMaster, &FPtySlave})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    }

private:
    // Waits in short steps so that Stop() is seen; false once stopping.
    bool Ready(int fd, short events) const
    {
        constexpr int kStepMs = 20;
        pollfd p{fd, events, 0};
        while (!FStop)
            if (::poll(&p, 1, kStepMs) > 0)
                return true;
        return false;
    }

    void Run(int fd)
    {
        const QByteArray chunk(kChunk, char(0xA5));
        const auto until = std::chrono::steady_clock::now() + FDuration;
        while (FSent < FBudget && std::chrono::steady_clock::now() < until && Ready(fd, POLLOUT)) {
            const ssize_t n =
                ::write(fd, chunk.constData(), size_t(std::min<qint64>(kChunk, FBudget - FSent)));
            if (n <= 0)
                break;
            FSent += n;
        }
        FDone = true;
        char frame[kFrameSize];
        int have = 0;
        while (FEcho && Ready(fd, POLLIN)) {
            const ssize_t n = ::read(fd, frame + have, size_t(kFrameSize - have));
            if (n <= 0)
                break;
            have += int(n);
            if (have == kFrameSize && ::write(fd, frame, kFrameSize) != kFrameSize)
                break;
            have %= kFrameSize;
        }
    }

    const qint64 FBudget;
    const std::chrono::milliseconds FDuration;
    const bool FEcho;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDone{false};
    std::atomic<qint64> FSent{0};
    int FListen = -1;
    int FPeer = -1;
    int FPtyMaster = -1;
    int FPtySlave = -1;
};

// Runs an event loop, as an idle window does, until `done` answers true or `limit` has passed.
template <typename Done> void RunEventsUntil(Done done, std::chrono::milliseconds limit)
{
    constexpr std::chrono::milliseconds kLook{20};
    QEventLoop loop;
    QTimer look;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || std::chrono::milliseconds(clock.elapsed()) > limit)
            loop.quit();
    });
    look.start(kLook);
    loop.exec();
}

TLinkTimings FloodTimings()
{
    TLinkTimings t = FastPolling();
    t.tick = std::chrono::milliseconds(2); // a reboot grace of 200 ms
    return t;
}
} // namespace

class TestFlood : public QObject {
    Q_OBJECT
private slots:
    void init();
    void memoryStaysFlat_data();
    void memoryStaysFlat();
    void commandIntoTheFloodEnds();

private:
    bool pointAt(TFlooder &flooder, TSimWire wire);

    TSharedFlags FFlags;
    std::unique_ptr<TCOMControl> FLink;
    QList<int> FFailures;
};

void TestFlood::init()
{
    FFlags = TSharedFlags();
    FLink = std::make_unique<TCOMControl>(FFlags);
    FLink->setTracing(false);
    FLink->setTimings(FloodTimings());
    FFailures.clear();
    connect(
        FLink.get(), &TCOMControl::message, this, [this](int number, int, int, const QString &) {
            if (number == Msg::SendFailed || number == Msg::TimeOut || number == Msg::AccessFailed)
                FFailures << number;
        });
}

bool TestFlood::pointAt(TFlooder &flooder, TSimWire wire)
{
    if (wire == TSimWire::Tcp) {
        FLink->setControlMode(TControlMode::cmLAN);
        FLink->setDeviceIP(QStringLiteral("127.0.0.1"));
        FLink->setDevicePort(flooder.ListenTcp());
    } else {
        FLink->setControlMode(TControlMode::cmCOM);
        FLink->setComPort(flooder.OpenPty());
    }
    return FLink->Connect();
}

void TestFlood::memoryStaysFlat_data()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("rebootWait");
    // A pty carries far less per second than a loopback socket.
    QTest::newRow("tcp, idle") << TSimWire::Tcp << 400 * kMiB << false;
    QTest::newRow("pty, idle") << TSimWire::Pty << 8 * kMiB << false;
    QTest::newRow("tcp, reboot wait") << TSimWire::Tcp << 400 * kMiB << true;
    QTest::newRow("pty, reboot wait") << TSimWire::Pty << 8 * kMiB << true;
}

void TestFlood::memoryStaysFlat()
{
    QFETCH(TSimWire, wire);
    QFETCH(qint64, budget);
    QFETCH(bool, rebootWait);
    constexpr std::chrono::seconds kLongest{10};
    TFlooder flooder(budget, kLongest, true);
    QVERIFY(pointAt(flooder, wire));
    const qint64 start = StatusKiB("VmRSS");
    QVERIFY(start > 0);
    QVERIFY(ResetPeak());

    QElapsedTimer clock;
    clock.start();
    if (rebootWait) {
        // The matrix is silent but for the flood during the grace, then answers the alive check.
        TCommandReply reply;
        do
            FLink->AwaitReboot(reply);
        while (!reply.Ok && clock.elapsed() < 2 * kLongest.count() * 1000);
        QVERIFY(reply.Ok);
    } else {
        RunEventsUntil([&] { return flooder.Done(); }, 2 * kLongest);
        QVERIFY(flooder.Done());
        // The link still works once the device is quiet again.
        TCommandReply reply;
        FLink->Transact(Cmd::ReadRoute(1), reply);
        QVERIFY(reply.Ok);
    }
    const qint64 peak = StatusKiB("VmHWM");
    qInfo("%lld MiB sent in %lld ms; resident %lld KiB at the start, peak %lld KiB",
          flooder.Sent() / kMiB, clock.elapsed(), start, peak);
    QCOMPARE(flooder.Sent(), budget);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps every freed block in its quarantine, so resident memory grows with
    // what was read and dropped; the flood still runs there for its memory-error checks, and the
    // figure is checked in the normal build only. (Not a skip: CI fails on every skipped test.)
    QVERIFY2(peak - start < kAllowedGrowthKiB, qPrintable(QString::number(peak - start)));
#endif
}

// However long the device goes on, a command sent into the flood ends once its attempts are spent.
// Bytes that answer no request are dropped, so each attempt runs to its own reply time-out: the
// command ends after its attempts (5 x 500 ms here), long before the flood does.
void TestFlood::commandIntoTheFloodEnds()
{
    const auto attempts = kAttempts * kReplyCycles * FloodTimings().pollInterval;
    const auto kFlood = 3 * attempts;
    TFlooder flooder(std::numeric_limits<qint64>::max(), kFlood, false);
    QVERIFY(pointAt(flooder, TSimWire::Tcp));
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    TCommandReply reply;
    FLink->Transact(Cmd::ReadRoute(1), reply);
    const qint64 took = clock.elapsed();
    QVERIFY(!flooder.Done());
    QVERIFY(!reply.Ok);
    QCOMPARE(FFailures, QList<int>{Msg::SendFailed});
    QVERIFY2(took < 2 * attempts.count(), qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TestFlood)
#include "tst_flood.moc"
