// A read that matrix-web answers from the state it keeps (GET /api/v1/status) beside nginx
// answering the same bytes as a fixed body, both on loopback, over one keep-alive connection
// each, in interleaved pairs of rounds (pairs.h).
#include "cpuwake.h"
#include "pairs.h"
#include "webbench.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace WebTest;

namespace {
// An odd count, so the median is the single middle ratio, here the 21st of 41.
constexpr int kPairs = 41;
constexpr int kRequestsPerRound = 300;
// Only printed beside the median ratio; the run does not fail on it.
constexpr double kTarget = 1.3;
const QHostAddress kLocal(QHostAddress::LocalHost);
const QString kNginx = QStringLiteral("/usr/sbin/nginx");

// nginx in the foreground as this user, one worker, no logs, answering `body` to every GET.
QByteArray NginxConfig(const QString &folder, quint16 port, const QByteArray &body)
{
    QByteArray escaped = body;
    // The body goes inside a single-quoted nginx string; backslashes are doubled first so the ones
    // added before quotes stay single, turning a'b into a\'b.
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    const QByteArray dir = folder.toUtf8();
    // Log, pid and temp paths all point into the temporary folder so nginx writes its files only
    // there, and keepalive_requests is high enough that nginx keeps the one connection open for
    // all 12300 requests.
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
        // Only status and body length are checked per request, not the bytes.
        if (answer.status != 200 || answer.body.size() != expected.size())
            return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const TCpuWake cpus(arguments);
    if (!QFileInfo(kNginx).isExecutable()) {
        std::fprintf(stderr, "%s is not installed (Debian package nginx-light)\n",
                     qPrintable(kNginx));
        return 1;
    }
    WebBench::TService web;
    if (!web.Start())
        return 1;
    // The status body read once at start is what nginx will serve, so both sides answer identical
    // bytes.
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
    // nginx starts asynchronously, so it is polled up to 50 times, 50 ms apart, until an answer
    // with status 200.
    for (int i = 0; i < 50 && probe.status != 200; ++i) {
        QThread::msleep(50);
        fixed.Send("GET", "/");
        probe = fixed.Receive(100);
    }
    // Comparing the whole body confirms the escaping reproduced matrix-web's bytes exactly.
    if (probe.body != status.body) {
        std::fprintf(stderr, "nginx did not answer the body: %s\n",
                     nginx.readAllStandardError().constData());
        return 1;
    }

    // matrix-web is the measured side and nginx the reference, so a ratio above 1 means matrix-web
    // took longer.
    const std::optional<BenchPairs::TFigures> figures = BenchPairs::Run(
        kPairs, [&] { return Round(service, "/api/v1/status", status.body); },
        [&] { return Round(fixed, "/", status.body); });
    // nginx is stopped before the failure check, so it is ended whether or not a round failed.
    nginx.terminate();
    nginx.waitForFinished(3000);
    if (!figures)
        return 1;
    const QByteArray what =
        QStringLiteral("cached GET /api/v1/status (%1 bytes), %2 pairs of %3 requests on one "
                       "keep-alive connection")
            .arg(status.body.size())
            .arg(kPairs)
            .arg(kRequestsPerRound)
            .toUtf8();
    // Passing kRequestsPerRound makes the printed times means per request.
    BenchPairs::Print(what.constData(), "matrix-web", "nginx", *figures, kRequestsPerRound,
                      kTarget);
    return 0;
}
