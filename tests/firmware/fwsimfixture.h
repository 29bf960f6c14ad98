// A simulated matrix and a link controller connected to it over TCP on 127.0.0.1 or over the
// simulator's pty, with every notification recorded. Timings are shortened so a reply wait
// lasts half a second and the reboot grace a tenth.
#pragma once

#include "notifications.h"
#include "simlink.h"

#include <QList>
#include <QTest>
#include <memory>

// One recorded link notice: its number, both integer parameters and its text.
struct TNotice {
    int number;
    int wParam;
    int lParam;
    QString text;
};

// Starts from FastPolling() and shortens only the pauses and the tick to a few milliseconds.
inline TLinkTimings ShortTimings()
{
    TLinkTimings t = FastPolling();
    t.retryPause = std::chrono::milliseconds(1);
    t.blockRetryPause = std::chrono::milliseconds(2);
    t.stagePause = std::chrono::milliseconds(3);
    t.tick = std::chrono::milliseconds(1);
    return t;
}

class TFwSimFixture {
public:
    // Faults are applied as simulator options from the start. If the simulator cannot start, the
    // test aborts through qFatal.
    explicit TFwSimFixture(TSimWire wire, const QStringList &faults = {}, int rebootSilenceMs = 50)
    {
        mxsim::SimOptions options;
        options.tcp = wire == TSimWire::Tcp;
        options.tcpPort = 0;
        options.pty = wire == TSimWire::Pty;
        options.faults = faults;
        options.config.rebootSilenceMs = rebootSilenceMs;
        sim = std::make_unique<mxsim::Simulator>(options);
        QString error;
        if (!sim->start(&error))
            qFatal("simulator: %s", qPrintable(error));
        // The link is pointed at the simulator before its timings are shortened and its notices
        // recorded.
        PointLinkAt(link, *sim, wire);
        link.setTimings(ShortTimings());
        QObject::connect(
            &link, &TCOMControl::message, &link, [this](int n, int w, int l, const QString &t) {
                // Trace, dump and byte-count notices are dropped, so notices and noticesOf() hold
                // only the protocol-level ones.
                if (n != Msg::FrameTrace && n != Msg::ByteDump && n != Msg::BytesReceived)
                    notices.append({n, w, l, t});
            });
    }

    bool connect() { return link.Connect(); }

    QList<TNotice> noticesOf(int number) const
    {
        QList<TNotice> found;
        for (const TNotice &n : notices)
            if (n.number == number)
                found << n;
        return found;
    }
    // The block packets the simulator received, in order.
    QList<QByteArray> blocks() const { return ReceivedItems(*sim, mxsim::RxRecord::Kind::Block); }
    // Byte 2 is matched as the command and byte 3 as the sub-command, in the order the simulator
    // received the frames.
    QList<QByteArray> framesWith(uint8_t command, uint8_t subCommand) const
    {
        QList<QByteArray> found;
        for (const QByteArray &f : sim->receivedFrames())
            if (uint8_t(f[2]) == command && uint8_t(f[3]) == subCommand)
                found << f;
        return found;
    }

    TSharedFlags flags;
    TCOMControl link{flags};
    std::unique_ptr<mxsim::Simulator> sim;
    QList<TNotice> notices;
};

// Reads the bytes little-endian: 0x34 at offset and 0x12 after it give 0x1234.
inline uint16_t WordAt(const QByteArray &b, int offset)
{
    return uint16_t(uint8_t(b[offset]) | (uint8_t(b[offset + 1]) << 8));
}

// The i >> 8 term makes each 256-byte block differ from the one before. Different seeds shift
// every byte.
inline QByteArray TestImage(int size, int seed = 1)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return data;
}
