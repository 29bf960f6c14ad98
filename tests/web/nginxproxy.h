// Debian's nginx as the reverse proxy people put in front of matrix-web, started by a test on
// 127.0.0.1: TLS with a self-signed certificate that openssl makes for the test, each service
// under a sub-path of its own, with the site configuration found in every guide (Host without
// the port, X-Forwarded-Proto and -For, WebSocket upgrades passed on).
#pragma once

#include "selfsigned.h"
#include "webfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <unistd.h>

namespace WebTest {

inline const QString kNginx = QStringLiteral("/usr/sbin/nginx");
// HTTPS's own port: a browser then sends Origin without a port, and the proxy's Host has none.
inline constexpr quint16 kHttpsPort = 443;

class TNginxProxy {
public:
    // A sub-path ("matrix") and the loopback port of the service behind it.
    using TLocations = QList<QPair<QByteArray, quint16>>;

    // Serves `locations` over TLS with the certificate in `folder` (MakeSelfSignedCertificate);
    // on 443 when the test may bind it (as root: the case a browser meets), else on a free port.
    // Empty when nginx answers; the reason otherwise.
    QString Start(const QString &folder, const TLocations &locations)
    {
        FFolder = folder;
        FPort = geteuid() == 0 ? kHttpsPort : FreePort();
        QFile config(QDir(folder).filePath(QStringLiteral("nginx.conf")));
        if (!config.open(QIODevice::WriteOnly) || config.write(Config(locations)) < 0)
            return QStringLiteral("cannot write %1").arg(config.fileName());
        config.close();
        FProcess.setProgram(kNginx);
        // -e: the log nginx writes before it has read its configuration, kept out of /var/log.
        FProcess.setArguments({QStringLiteral("-p"), folder, QStringLiteral("-c"),
                               config.fileName(), QStringLiteral("-e"), Path("error.log")});
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartMs) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, FPort);
            if (probe.waitForConnected(kProbeMs))
                return {};
            if (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(kProbeMs))
                break;
        }
        return QStringLiteral("nginx does not answer on 127.0.0.1:%1: %2 %3")
            .arg(FPort)
            .arg(QString::fromLocal8Bit(FProcess.readAll()), ErrorLog());
    }

    ~TNginxProxy()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(kStopMs))
                FProcess.kill();
            FProcess.waitForFinished(kStopMs);
        }
    }

    quint16 Port() const { return FPort; }
    // The address a browser is given: no port when it is HTTPS's own.
    QString Url(const QString &subPath) const
    {
        return FPort == kHttpsPort
                   ? QStringLiteral("https://127.0.0.1/%1/").arg(subPath)
                   : QStringLiteral("https://127.0.0.1:%1/%2/").arg(FPort).arg(subPath);
    }
    // One line a request: `METHOD PATH STATUS`.
    QByteArrayList AccessLog() const
    {
        QFile log(Path("access.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QByteArrayList();
    }
    QString ErrorLog() const
    {
        QFile log(Path("error.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

private:
    static constexpr int kStartMs = 10000;
    static constexpr int kProbeMs = 100;
    static constexpr int kStopMs = 3000;

    QString Path(const char *name) const { return QDir(FFolder).filePath(QLatin1String(name)); }

    // In the foreground as this user, without a master process, so that the test owns it and
    // nothing is written outside the folder.
    QByteArray Config(const TLocations &locations) const
    {
        const QByteArray dir = FFolder.toUtf8();
        // Off HTTPS's port the Host header must keep the port, as a site on such a port sets it.
        const QByteArray host = FPort == kHttpsPort ? "$host" : "$http_host";
        QByteArray sites;
        for (const auto &[path, port] : locations)
            sites += "    location /" + path +
                     "/ {\n      proxy_pass http://127.0.0.1:" + QByteArray::number(port) +
                     "/;\n"
                     "      proxy_set_header Host " +
                     host +
                     ";\n"
                     "      proxy_set_header X-Forwarded-Proto $scheme;\n"
                     "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
                     "      proxy_http_version 1.1;\n"
                     "      proxy_set_header Upgrade $http_upgrade;\n"
                     "      proxy_set_header Connection $connection_upgrade;\n"
                     "    }\n";
        return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir +
               "/nginx.pid;\nerror_log " + dir +
               "/error.log;\nevents { worker_connections 256; }\nhttp {\n"
               "  log_format brief '$request_method $request_uri $status';\n"
               "  access_log " +
               dir + "/access.log brief;\n  client_body_temp_path " + dir +
               "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir +
               "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir +
               "/scgi;\n"
               "  map $http_upgrade $connection_upgrade { default upgrade; '' close; }\n"
               "  server {\n    listen 127.0.0.1:" +
               QByteArray::number(FPort) + " ssl http2;\n    ssl_certificate " + dir +
               "/cert.pem;\n    ssl_certificate_key " + dir + "/key.pem;\n" + sites + "  }\n}\n";
    }

    QString FFolder;
    quint16 FPort = 0;
    QProcess FProcess;
};

} // namespace WebTest
