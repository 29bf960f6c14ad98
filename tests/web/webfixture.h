// matrix-web as the shipped program (a process) in front of an in-process simulator in its own
// thread, and a small blocking HTTP/1.1 client, so a test reads plainly: request, answer, frames.
#pragma once

#include "simulator.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace WebTest {

inline QString WebProgram()
{
    return QStringLiteral(MX_BINARY_DIR "/web/matrix-web");
}

// A port nobody listens on now, for a simulator that must come back on the same one.
inline quint16 FreePort(const QHostAddress &address = QHostAddress::LocalHost)
{
    QTcpServer probe;
    probe.listen(address, 0);
    return probe.serverPort();
}

struct THttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString code() const
    {
        return json()[QStringLiteral("error")][QStringLiteral("code")].toString();
    }
    QString message() const
    {
        return json()[QStringLiteral("error")][QStringLiteral("message")].toString();
    }
};

using THeaderList = QList<QPair<QByteArray, QByteArray>>;

inline QByteArray RequestBytes(const QHostAddress &host, quint16 port, const QByteArray &method,
                               const QByteArray &path, const QByteArray &body = {},
                               const THeaderList &headers = {})
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + host.toString().toUtf8() +
                         ':' + QByteArray::number(port) + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    if (!body.isNull())
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    return request + "\r\n" + body;
}

// Takes one whole answer off the front of `buffer`; false while it is not all there.
inline bool TakeAnswer(QByteArray &buffer, THttpAnswer *answer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = buffer.left(end);
    qsizetype length = 0;
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffer.size() < end + 4 + length)
        return false;
    answer->head = head;
    answer->status = head.mid(9, 3).toInt();
    answer->body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return true;
}

// One keep-alive connection; every call waits for its answer.
class THttpClient {
public:
    THttpClient(const QHostAddress &host, quint16 port) : FHost(host), FPort(port) {}

    void Send(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
              const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        if (FSocket.state() != QAbstractSocket::ConnectedState) {
            FSocket.connectToHost(FHost, FPort);
            FSocket.waitForConnected(2000);
        }
        FSocket.write(RequestBytes(FHost, FPort, method, path, body, headers));
        FSocket.flush();
    }

    // The next answer; status 0 when none came within `timeoutMs`.
    THttpAnswer Receive(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        THttpAnswer answer;
        for (;;) {
            if (TakeAnswer(FBuffer, &answer))
                return answer;
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || (!FSocket.waitForReadyRead(int(left)) && !FSocket.bytesAvailable()))
                return answer;
            FBuffer += FSocket.readAll();
        }
    }

    THttpAnswer Request(const QByteArray &method, const QByteArray &path,
                        const QByteArray &body = {},
                        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        Send(method, path, body, headers);
        return Receive();
    }

private:
    QHostAddress FHost;
    quint16 FPort;
    QTcpSocket FSocket;
    QByteArray FBuffer;
};

// matrix-web started with `arguments`, ready once it has printed where it listens.
class TWebProcess {
public:
    bool Start(const QStringList &arguments)
    {
        FProcess.setProgram(WebProgram());
        FProcess.setArguments(arguments);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            FProcess.waitForReadyRead(100);
            FOut += FProcess.readAllStandardOutput();
            if (FOut.contains("matrix-web: "))
                return true;
            if (FProcess.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    QByteArray Output()
    {
        FOut += FProcess.readAllStandardOutput();
        return FOut;
    }
    QByteArray Errors() { return FProcess.readAllStandardError(); }
    qint64 ProcessId() const { return FProcess.processId(); }
    int Finish()
    {
        FProcess.waitForFinished(3000);
        return FProcess.exitCode();
    }
    ~TWebProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(2000))
                FProcess.kill();
            FProcess.waitForFinished(1000);
        }
    }

private:
    QProcess FProcess;
    QByteArray FOut;
};

// The service has read everything after connecting: the routes come last.
inline bool Settled(const QJsonObject &status)
{
    return status[QStringLiteral("link")] == QStringLiteral("online") &&
           status[QStringLiteral("power")].toBool() &&
           !status[QStringLiteral("routes")][7].isNull();
}

// The 13-byte route frame the matrix must receive: input m to output n.
inline QByteArray RouteFrame(int input, int output)
{
    QByteArray frame = QByteArray::fromHex("A55B0203");
    frame += char(input);
    frame += char(0);
    frame += char(output);
    frame += QByteArray(5, 0);
    int sum = 0;
    for (char c : frame)
        sum += uchar(c);
    frame += char((256 - sum % 256) % 256);
    return frame;
}

// The route frames the simulator received, in order.
inline QList<QByteArray> RouteFrames(const mxsim::Simulator &sim)
{
    QList<QByteArray> frames;
    for (const QByteArray &frame : sim.receivedFrames())
        if (frame.startsWith(QByteArray::fromHex("A55B0203")))
            frames << frame;
    return frames;
}

inline mxsim::SimOptions SimAt(quint16 port)
{
    mxsim::SimOptions options;
    options.tcpPort = port;
    return options;
}

} // namespace WebTest
