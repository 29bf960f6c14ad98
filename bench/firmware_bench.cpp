// A 256 KiB firmware image sent with TransferPart and with TransferStagedPart over the pty, the
// simulated matrix pacing the line at 57600 baud in both directions. Each time is printed beside
// the wire time of every byte that crosses the line plus the pauses the transfer prescribes, and
// beside a raw blocking client doing the plain exchange on the same simulator (what the
// simulator's pacing itself allows).
#include "comcontrol.h"
#include "notifications.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kBaud = 57600;
constexpr int kBitsPerByte = 10; // start, 8 data, stop
constexpr int kDefaultKiB = 256;
constexpr int kKiB = 1024;
int gImageSize = kDefaultKiB * kKiB; // `firmware_bench KIB` for a shorter run
constexpr int kBlockData = 256;
constexpr int kStagedPacket = 270;
constexpr int kBlockHead = 14;
constexpr int kFrame = 13;
constexpr double kStagePauses = 3 * 0.300; // before each prepare step and the first block
constexpr double kRebootGrace = 100 * 0.100;
constexpr double kAliveStep = 10 * 0.010; // the alive check looks at the line every 10 cycles
constexpr int kRawTimeoutMs = 5000;

double WireSeconds(qint64 bytes)
{
    return double(bytes) * kBitsPerByte / kBaud;
}

int Blocks()
{
    return (gImageSize + kBlockData - 1) / kBlockData;
}

// Every byte both ways: the opening exchange, then each block and its 13-byte answer.
qint64 PlainWireBytes()
{
    qint64 bytes = 2 * kFrame;
    for (int offset = 0; offset < gImageSize; offset += kBlockData)
        bytes += kBlockHead + std::min(kBlockData, gImageSize - offset) + kFrame;
    return bytes;
}

qint64 StagedWireBytes()
{
    return 3 * 2 * kFrame + qint64(Blocks()) * (kStagedPacket + kFrame);
}

QByteArray Image()
{
    QByteArray image(gImageSize, Qt::Uninitialized);
    QRandomGenerator rng(1234);
    for (auto &b : image)
        b = char(rng.bounded(256));
    return image;
}

bool ReadExactly(int fd, uint8_t *buffer, int n)
{
    int got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kRawTimeoutMs) <= 0)
            return false;
        const ssize_t r = ::read(fd, buffer + got, size_t(n - got));
        if (r > 0)
            got += int(r);
    }
    return true;
}

// The plain exchange from a client that only writes and reads: no waits, no traces.
double RawPlainSeconds(const QString &ptyPath, const QByteArray &image)
{
    const int fd = ::open(ptyPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const TCommandFrame opening = MakeFrame(0x20, 0x02, 2, 0, 1, 0);
    uint8_t reply[kFrame];
    QElapsedTimer clock;
    clock.start();
    bool ok = ::write(fd, opening.bytes.data(), kFrame) == kFrame && ReadExactly(fd, reply, kFrame);
    uint16_t block = 0;
    for (int offset = 0; ok && offset < gImageSize; offset += kBlockData, ++block) {
        const int n = std::min(kBlockData, gImageSize - offset);
        TCommandFrame head =
            MakeFrame(0x20, 0x02, offset + n >= gImageSize ? kMarkerLast : kMarkerMore, uint16_t(n),
                      2, block);
        QByteArray packet = head.toByteArray();
        packet += char(SumChecksum(image.mid(offset, n)));
        packet += image.mid(offset, n);
        ok = ::write(fd, packet.constData(), size_t(packet.size())) == packet.size() &&
             ReadExactly(fd, reply, kFrame) && reply[4] == kStatusAccepted;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ::close(fd);
    return ok ? seconds : -1;
}

void Report(const char *what, double seconds, double limit)
{
    std::printf("%-44s %8.3f s   limit %8.3f s   ratio %.3f\n", what, seconds, limit,
                limit / seconds);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        gImageSize = QByteArray(argv[1]).toInt() * kKiB;
    mxsim::SimOptions options;
    options.tcp = false;
    options.pty = true;
    options.config.baud = kBaud;
    mxsim::SimulatorThread simThread(options);
    QString error;
    if (!simThread.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    mxsim::Simulator &sim = *simThread.sim();
    const QByteArray image = Image();

    TSharedFlags flags;
    TCOMControl link(flags);
    link.setControlMode(TControlMode::cmCOM);
    link.setComPort(sim.ptyPath());
    if (!link.Connect()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.ptyPath()));
        return 1;
    }
    QElapsedTimer clock;
    qint64 doneNs = -1;
    QObject::connect(&link, &TCOMControl::message, &link, [&](int number) {
        if (number == Msg::TransferDone)
            doneNs = clock.nsecsElapsed();
    });
    link.setSendData(image);

    std::printf("%d KiB image over the pty, simulator pacing %d baud (10 bits per byte)\n",
                gImageSize / kKiB, kBaud);
    TCommandReply reply;
    clock.start();
    link.TransferPart(MakeFrame(0x20, 0x02, 1, 0, 1, 0), reply);
    const double plain = double(clock.nsecsElapsed()) / 1e9;
    if (!reply.Ok || doneNs < 0) {
        std::fprintf(stderr, "TransferPart failed\n");
        return 1;
    }
    Report("TransferPart", plain, WireSeconds(PlainWireBytes()));

    doneNs = -1;
    reply = TCommandReply();
    clock.restart();
    link.TransferStagedPart(MakeFrame(0x20, 0x01, 1, 0, 1, 0), reply);
    const double whole = double(clock.nsecsElapsed()) / 1e9;
    if (!reply.Ok || doneNs < 0) {
        std::fprintf(stderr, "TransferStagedPart failed\n");
        return 1;
    }
    const double staged = double(doneNs) / 1e9;
    const double stagedLimit = WireSeconds(StagedWireBytes()) + kStagePauses;
    const double rebootLimit = kRebootGrace + kAliveStep + WireSeconds(2 * kFrame);
    Report("TransferStagedPart, to the last block", staged, stagedLimit);
    Report("  its reboot wait and alive check", whole - staged, rebootLimit);
    Report("  whole call", whole, stagedLimit + rebootLimit);

    for (const mxsim::FirmwarePart &p : sim.state().firmwareParts)
        if (p.image != image)
            std::fprintf(stderr, "warning: %s arrived changed\n", qPrintable(p.name()));

    link.Disconnect();
    const double raw = RawPlainSeconds(sim.ptyPath(), image);
    if (raw > 0)
        Report("raw client, plain exchange (simulator ceiling)", raw,
               WireSeconds(PlainWireBytes()));
    return 0;
}
