// The figure a controller is measured against: a client that only writes each frame and reads
// its 13-byte answer from a blocking socket, with no waits, checks, retries or texts of its own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <chrono>

class TRawClient {
public:
    // One frame to send, and how long to hold the line after its answer: the pauses a procedure
    // prescribes are the matrix's, so a raw client keeps them too.
    struct TStep {
        QByteArray frame;
        std::chrono::milliseconds pause{0};
    };

    // To the simulator on loopback; false when it did not connect.
    bool Connect(quint16 port);
    // Seconds to exchange `steps` one after another, each waiting for its answer; -1 on a
    // failure.
    double Seconds(const QList<TStep> &steps);

private:
    bool Exchange(const QByteArray &frame);

    QTcpSocket FSocket;
};
