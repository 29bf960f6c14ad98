// Debian's mosquitto broker on a loopback port, started by a test: plain, and with a TLS
// listener whose certificate a test authority made with openssl signed. Stop and start again on
// the same ports to restart it; it keeps nothing across a restart (persistence off).
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace MqttTest {

inline quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool RunQuietly(const QString &program, const QStringList &arguments, const QString &dir)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A test authority and a certificate for 127.0.0.1 and localhost that it signed; a second
// authority that signed nothing the broker shows, for a client that must refuse the broker.
inline bool MakeTestCertificates(const QString &dir)
{
    const QString openssl = QStringLiteral("openssl");
    const auto run = [&](const QString &line) {
        return RunQuietly(openssl, line.split(QLatin1Char(' ')), dir);
    };
    QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // Started as root, the broker drops to its own user before it reads its files.
    constexpr QFile::Permissions kReadable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    const auto readable = [&] {
        bool ok = QFile::setPermissions(dir, kReadable);
        for (const QString &name : QDir(dir).entryList(QDir::Files))
            ok = QFile::setPermissions(QDir(dir).filePath(name),
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther) &&
                 ok;
        return ok;
    };
    return run(QStringLiteral("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test-CA "
                              "-keyout ca.key -out ca.pem")) &&
           run(QStringLiteral("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Other-CA "
                              "-keyout other.key -out other.pem")) &&
           run(QStringLiteral("req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
                              "-keyout server.key -out server.csr")) &&
           run(QStringLiteral("x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                              "-CAcreateserial -days 2 -extfile server.ext -out server.pem")) &&
           readable();
}

class TMosquittoBroker {
public:
    // tlsDir: where MakeTestCertificates put its files; empty for no TLS listener.
    explicit TMosquittoBroker(const QString &tlsDir = {}) : FTlsDir(tlsDir)
    {
        FPort = FreeLoopbackPort();
        if (!tlsDir.isEmpty())
            FTlsPort = FreeLoopbackPort();
    }
    ~TMosquittoBroker() { Stop(); }
    TMosquittoBroker(const TMosquittoBroker &) = delete;
    TMosquittoBroker &operator=(const TMosquittoBroker &) = delete;

    quint16 Port() const { return FPort; }
    quint16 TlsPort() const { return FTlsPort; }

    bool Start()
    {
        const QString config = FDir.filePath(QStringLiteral("mosquitto.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray text =
            "per_listener_settings false\nallow_anonymous true\n"
            "persistence false\nlog_dest stderr\nlog_type error\nset_tcp_nodelay true\n"
            "listener " +
            QByteArray::number(FPort) + " 127.0.0.1\n";
        if (FTlsPort != 0) {
            const QDir tls(FTlsDir);
            text += "listener " + QByteArray::number(FTlsPort) + " 127.0.0.1\ncafile " +
                    tls.filePath(QStringLiteral("ca.pem")).toUtf8() + "\ncertfile " +
                    tls.filePath(QStringLiteral("server.pem")).toUtf8() + "\nkeyfile " +
                    tls.filePath(QStringLiteral("server.key")).toUtf8() + "\n";
        }
        file.write(text);
        file.close();
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
        if (!FProcess.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, FPort);
            if (socket.waitForConnected(200))
                return true;
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return false;
    }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
        FProcess.waitForFinished(1000);
    }

private:
    QTemporaryDir FDir;
    QString FTlsDir;
    quint16 FPort = 0;
    quint16 FTlsPort = 0;
    QProcess FProcess;
};

} // namespace MqttTest
