// matrix-web as the shipped program (a process) in front of an in-process simulator in its own
// thread, and a small blocking HTTP/1.1 client, so a test reads plainly: request, answer, frames.
#pragma once

#include "simulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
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

// Every answer and event the tests receive, for the check against the OpenAPI document: one
// JSON object a line, appended to the file MX_API_TRANSCRIPT names (nothing when it is unset).
inline void Transcribe(const QJsonObject &entry)
{
    static const QString path = qEnvironmentVariable("MX_API_TRANSCRIPT");
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::Append))
        file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

inline void TranscribeAnswer(const QByteArray &method, const QByteArray &path,
                             const THttpAnswer &answer)
{
    Transcribe({{QStringLiteral("method"), QString::fromLatin1(method)},
                {QStringLiteral("path"), QString::fromUtf8(path)},
                {QStringLiteral("status"), answer.status},
                {QStringLiteral("head"), QString::fromUtf8(answer.head)},
                {QStringLiteral("body"), QString::fromUtf8(answer.body)}});
}

inline void TranscribeEvent(const QString &text)
{
    Transcribe({{QStringLiteral("event"), text}});
}

// One keep-alive connection; every call waits for its answer. With `tls` it speaks HTTPS and
// takes any certificate: the tests' servers show self-signed ones. Without, it is a plain
// socket, so that benchmarks time no TLS layer.
class THttpClient {
public:
    THttpClient(const QHostAddress &host, quint16 port, bool tls = false)
        : FHost(host), FPort(port), FTls(tls ? new QSslSocket : nullptr),
          FSocket(FTls ? FTls : new QTcpSocket)
    {
    }

    void Send(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
              const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        if (FSocket->state() != QAbstractSocket::ConnectedState) {
            if (FTls) {
                FTls->setPeerVerifyMode(QSslSocket::VerifyNone);
                FTls->connectToHostEncrypted(FHost.toString(), FPort);
                FTls->waitForEncrypted(kConnectMs);
            } else {
                FSocket->connectToHost(FHost, FPort);
                FSocket->waitForConnected(kConnectMs);
            }
        }
        FSocket->write(RequestBytes(FHost, FPort, method, path, body, headers));
        FSocket->flush();
        FAsked.append({method, path});
    }

    // The next answer; status 0 when none came within `timeoutMs`.
    THttpAnswer Receive(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        THttpAnswer answer;
        for (;;) {
            if (TakeAnswer(FBuffer, &answer)) {
                if (!FAsked.isEmpty()) {
                    const auto [method, path] = FAsked.takeFirst();
                    TranscribeAnswer(method, path, answer);
                }
                return answer;
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || (!FSocket->waitForReadyRead(int(left)) && !FSocket->bytesAvailable()))
                return answer;
            FBuffer += FSocket->readAll();
        }
    }

    THttpAnswer Request(const QByteArray &method, const QByteArray &path,
                        const QByteArray &body = {},
                        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        Send(method, path, body, headers);
        return Receive();
    }

    bool Encrypted() const { return FTls && FTls->isEncrypted(); }

private:
    static constexpr int kConnectMs = 2000;
    QHostAddress FHost;
    quint16 FPort;
    QSslSocket *FTls;                    // the socket, when it speaks TLS
    std::unique_ptr<QTcpSocket> FSocket; // owns it either way
    QByteArray FBuffer;
    QList<QPair<QByteArray, QByteArray>> FAsked; // method and path of each unanswered request
};

// A client that sends its requests one after another on one keep-alive connection, driven by
// the event loop so that many run at once.
class TSequentialClient : public QObject {
public:
    TSequentialClient(quint16 port, QList<QByteArray> requests)
        : FPort(port), FRequests(std::move(requests))
    {
        connect(&FSocket, &QTcpSocket::connected, this, &TSequentialClient::SendNext);
        connect(&FSocket, &QTcpSocket::readyRead, this, [this] {
            FBuffer += FSocket.readAll();
            THttpAnswer answer;
            while (TakeAnswer(FBuffer, &answer)) {
                const QList<QByteArray> asked = FRequests.value(statuses.size()).split(' ');
                TranscribeAnswer(asked.value(0), asked.value(1), answer);
                statuses << answer.status;
                SendNext();
            }
        });
        FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), FPort);
    }
    bool Done() const { return statuses.size() == FRequests.size(); }
    QList<int> statuses;

private:
    void SendNext()
    {
        if (FNext < FRequests.size())
            FSocket.write(FRequests[FNext++]);
    }
    quint16 FPort;
    QList<QByteArray> FRequests;
    qsizetype FNext = 0;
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
    QProcess &Process() { return FProcess; }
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

// The body of PUT /api/v1/outputs/{n}/input that chooses `input`.
inline QByteArray Route(int input)
{
    return QByteArrayLiteral("{\"input\":") + QByteArray::number(input) + '}';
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
