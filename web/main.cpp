// matrix-web: one link to a matrix (serial or TCP) offered on the network as a JSON API, live
// WebSocket events and a web panel.
#include "apiserver.h"
#include "eventhub.h"
#include "httpfront.h"
#include "matrixservice.h"
#include "mqttbridge.h"
#include "weboptions.h"
#include "webtoken.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>
#include <sys/resource.h>

namespace {
enum TWebExit { weOk = 0, weFailed = 1, weUsage = 2 };
// Descriptors kept back from the open-files limit for the link, the settings file, the listening
// socket and the libraries' own.
constexpr rlim_t kReservedFiles = 64;
// --mqtt-remove gives up on a broker that cannot be reached in this time.
constexpr int kRemovalTimeoutMs = 10000;

// The connection cap stays below the open-files limit, so that the service can still accept,
// refuse and read its settings when the cap is reached.
void FitToOpenFilesLimit(THttpLimits &limits)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return;
    const rlim_t room = files.rlim_cur > kReservedFiles ? files.rlim_cur - kReservedFiles : 1;
    if (rlim_t(limits.connections) > room)
        limits.connections = int(room);
}

bool ReadPem(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

bool SetUpTls(THttpFront &server, const TWebOptions &options, QString *error)
{
    QByteArray cert, key;
    if (!ReadPem(options.certFile, &cert, error) || !ReadPem(options.keyFile, &key, error))
        return false;
    const QSslCertificate certificate(cert, QSsl::Pem);
    QSslKey privateKey(key, QSsl::Rsa, QSsl::Pem);
    if (privateKey.isNull())
        privateKey = QSslKey(key, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || privateKey.isNull()) {
        *error = QStringLiteral("--cert and --key must be a PEM certificate and its key.");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setTls(configuration);
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrix-web"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    TWebOptions options;
    QString error, help;
    if (!ParseWebOptions(app.arguments(), &options, &error, &help)) {
        if (!help.isEmpty()) {
            out << help;
            return weOk;
        }
        err << error << Qt::endl;
        return weUsage;
    }

    if (options.mqtt.remove) {
        TMatrixService idle(options);
        TMqttBridge bridge(idle, options);
        if (!bridge.StartRemoval(&error)) {
            err << error << Qt::endl;
            return weFailed;
        }
        QObject::connect(&bridge, &TMqttBridge::removed, &app, [&] {
            out << "matrix-web: removed " << bridge.DeviceId() << " from the broker" << Qt::endl;
            app.exit(weOk);
        });
        QTimer::singleShot(kRemovalTimeoutMs, &app, [&] {
            err << "Cannot reach the MQTT broker." << Qt::endl;
            app.exit(weFailed);
        });
        return app.exec();
    }

    TTokenFile token;
    if (options.tokenRequired()) {
        const QString path = options.tokenFile.isEmpty() ? DefaultTokenPath() : options.tokenFile;
        if (!LoadOrCreateToken(path, &token, &error)) {
            err << error << Qt::endl;
            return weFailed;
        }
        // Where the token is, never the token itself: under a service manager this output is
        // the system log, which more people read than the token's file allows.
        out << (token.created ? "new token in " : "token in ") << path
            << " (readable by this user only)" << Qt::endl;
    }

    FitToOpenFilesLimit(options.limits);
    TMatrixService service(options);
    TEventHub events(service, options.limits);
    TApiServer api(service, options, token.token);
    THttpFront server(api, options.proxies, options.limits);
    QObject::connect(
        &server, &THttpFront::webSocketConnected, &events,
        [&events](QWebSocket *socket) { events.Add(std::unique_ptr<QWebSocket>(socket)); });
    if (!options.certFile.isEmpty() && !SetUpTls(server, options, &error)) {
        err << error << Qt::endl;
        return weFailed;
    }
    if (!server.listen(options.listenAddress, options.listenPort)) {
        err << "Cannot listen on " << options.listenAddress.toString() << ':' << options.listenPort
            << Qt::endl;
        return weFailed;
    }
    const QString served =
        QStringLiteral("%1://%2:%3/")
            .arg(options.certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"),
                 options.listenAddress.protocol() == QAbstractSocket::IPv6Protocol
                     ? QLatin1Char('[') + options.listenAddress.toString() + QLatin1Char(']')
                     : options.listenAddress.toString())
            .arg(server.serverPort());
    std::unique_ptr<TMqttBridge> bridge;
    if (options.mqtt.enabled()) {
        if (options.mqtt.panelUrl.isEmpty())
            options.mqtt.panelUrl = served;
        bridge = std::make_unique<TMqttBridge>(service, options);
        if (!bridge->Start(&error)) {
            err << error << Qt::endl;
            return weFailed;
        }
    }
    out << "matrix-web: " << served << " for " << options.target() << Qt::endl;
    service.Start();
    return app.exec();
}
