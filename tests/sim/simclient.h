// A raw blocking TCP client for the simulator's tests; the simulator runs in its own thread.
#pragma once

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

// Byte i of an answer, or 0x7E (a value no test expects) when the answer is shorter.
inline uint8_t byteAt(const QByteArray &b, int i)
{
    return b.size() > i ? uint8_t(b[i]) : uint8_t(0x7E);
}

struct RawClient {
    QTcpSocket socket;

    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
    }
    // Everything that arrives within ms, or until n bytes are there.
    QByteArray read(int n, int ms = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < ms) {
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(int(qMax<qint64>(1, ms - t.elapsed())));
            got += socket.readAll();
        }
        return got;
    }
    QByteArray exchange(const QByteArray &bytes, int n, int ms = 2000)
    {
        socket.readAll();
        send(bytes);
        return read(n, ms);
    }
};
