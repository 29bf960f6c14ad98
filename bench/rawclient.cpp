/*
 * Opens one loopback socket, then for each step writes the frame, reads until a full
 * kFrameSize-byte answer has arrived and holds the step's pause, timing the whole script by wall
 * clock.
 */
#include "rawclient.h"

#include "commands.h"
#include "eventwait.h"

#include <QElapsedTimer>
#include <QHostAddress>

namespace {
constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 5000;
} // namespace

bool TRawClient::Connect(quint16 port)
{
    FSocket.connectToHost(QHostAddress::LocalHost, port);
    return FSocket.waitForConnected(kConnectMs);
}

bool TRawClient::Exchange(const QByteArray &frame)
{
    FSocket.write(frame);
    QByteArray reply;
    while (reply.size() < kFrameSize) {
        // Buffered bytes are read before waiting; a 5-second silence fails the exchange.
        if (!FSocket.bytesAvailable() && !FSocket.waitForReadyRead(kAnswerMs))
            return false;
        // Reading only the shortfall leaves any further bytes for the next exchange.
        reply += FSocket.read(kFrameSize - reply.size());
    }
    return true;
}

double TRawClient::Seconds(const QList<TStep> &steps)
{
    QElapsedTimer clock;
    clock.start();
    for (const TStep &step : steps) {
        if (!Exchange(step.frame))
            return -1;
        if (step.pause.count() > 0)
            TEventWait::Hold(step.pause);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}
