// A read that matrix-web answers from the state it keeps (GET /api/v1/status) beside nginx
// answering the same bytes as a fixed body, both on loopback, over one keep-alive connection
// each. Rounds run in interleaved pairs (the order swapped every pair, so that a machine that
// slows down or speeds up weighs on both); the figure is the median of the pairs' ratios.
#include "webbench.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

using namespace WebTest;

namespace {
constexpr int kPairs = 41;
constexpr int kRequestsPerRound = 300;
const QHostAddress kLocal(QHostAddress::LocalHost);
const QString kNginx = QStringLiteral("/usr/sbin/nginx");

// nginx in the foreground as this user, one worker, no logs, answering `body` to every GET.
QByteArray NginxConfig(const QString &folder, quint16 port, const QByteArray &body)
{
    QByteArray escaped = body;
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    const QByteArray dir = folder.toUtf8();
    return "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log " + dir +
           "/error.log;\npid " + dir +
           "/nginx.pid;\nevents { worker_connections 64; }\n"
           "http {\n  access_log off;\n  client_body_temp_path " +
           dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir +
           "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir +
           "/scgi;\n  keepalive_requests 1000000;\n  server {\n    listen 127.0.0.1:" +
           QByteArray::number(port) +
           ";\n    location / {\n      default_type application/json;\n      return 200 '" +
           escaped + "';\n    }\n  }\n}\n";
}

// Seconds for `count` GETs of `path` one after another on one connection; -1 on a failure.
double Round(THttpClient &client, const QByteArray &path, const QByteArray &expected)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRequestsPerRound; ++i) {
        const THttpAnswer answer = client.Request("GET", path);
        if (answer.status != 200 || answer.body.size() != expected.size())
            return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo(kNginx).isExecutable()) {
        std::fprintf(stderr, "%s is not installed (Debian package nginx-light)\n",
                     qPrintable(kNginx));
        return 1;
    }
    WebBench::TService web;
    if (!web.Start())
        return 1;
    const THttpAnswer status = web.status;
    THttpClient service(kLocal, web.webPort);

    QTemporaryDir folder;
    const quint16 nginxPort = FreePort();
    QFile config(folder.filePath(QStringLiteral("nginx.conf")));
    if (!config.open(QIODevice::WriteOnly) ||
        !config.write(NginxConfig(folder.path(), nginxPort, status.body)))
        return 1;
    config.close();
    QProcess nginx;
    nginx.start(kNginx,
                {QStringLiteral("-c"), config.fileName(), QStringLiteral("-p"), folder.path()});
    THttpClient fixed(kLocal, nginxPort);
    THttpAnswer probe;
    for (int i = 0; i < 50 && probe.status != 200; ++i) {
        QThread::msleep(50);
        fixed.Send("GET", "/");
        probe = fixed.Receive(100);
    }
    if (probe.body != status.body) {
        std::fprintf(stderr, "nginx did not answer the body: %s\n",
                     nginx.readAllStandardError().constData());
        return 1;
    }

    QList<double> ratios;
    double webSum = 0, nginxSum = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        double webSeconds = 0, nginxSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((pair + turn) % 2 == 0)
                webSeconds = Round(service, "/api/v1/status", status.body);
            else
                nginxSeconds = Round(fixed, "/", status.body);
        }
        if (webSeconds <= 0 || nginxSeconds <= 0) {
            std::fprintf(stderr, "a request failed in pair %d\n", pair + 1);
            return 1;
        }
        ratios << webSeconds / nginxSeconds;
        webSum += webSeconds;
        nginxSum += nginxSeconds;
    }
    nginx.terminate();
    nginx.waitForFinished(3000);
    std::sort(ratios.begin(), ratios.end());
    const double perRequest = 1e6 / (kPairs * kRequestsPerRound);
    std::printf("cached GET /api/v1/status (%lld bytes), %d pairs of %d requests on one keep-alive "
                "connection:  matrix-web %.1f us  nginx %.1f us  median ratio %.2f (range %.2f to "
                "%.2f; target <= 1.3)\n",
                qlonglong(status.body.size()), kPairs, kRequestsPerRound, webSum * perRequest,
                nginxSum * perRequest, ratios[ratios.size() / 2], ratios.first(), ratios.last());
    return 0;
}
