/*
 * Turns matrix-web's command line into TWebOptions, using QCommandLineParser without letting it
 * exit. The options are declared, registered together with MQTT's own, and parsed; then each value
 * is checked in turn. The first failure returns false with a message. Because the result is built
 * in a local, *options changes only when every check passes. tokenRequired and target derive
 * values from options already filled.
 */
#include "weboptions.h"

#include "hostport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace {
// Upper bound of --queue.
constexpr int kMaxQueue = 10000;

// HOST[:PORT] in its forms (hostport.h); the port is required where no default exists.
bool SplitHostPort(const QString &text, QString *host, quint16 *port, bool portRequired)
{
    // ParseHostPort's own message is discarded; callers write one that names their option.
    const std::optional<THostPort> parsed = ParseHostPort(text, nullptr);
    if (!parsed || (portRequired && !parsed->port))
        return false;
    *host = parsed->host;
    // With no port given, *port keeps the value it had, so --tcp falls back to the default of
    // 8000.
    if (parsed->port)
        *port = *parsed->port;
    return true;
}

bool ParseNumber(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    // toInt fails on text that is not a number and on overflow; "-5" with low 0 is refused by the
    // range check.
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    *value = n;
    return true;
}
} // namespace

bool TWebOptions::tokenRequired() const
{
    return !tokenFile.isEmpty() || (listenAddress != QHostAddress(QHostAddress::LocalHost) &&
                                    listenAddress != QHostAddress(QHostAddress::LocalHostIPv6));
}

QString TWebOptions::target() const
{
    return serial() ? serialDevice : QStringLiteral("%1:%2").arg(tcpHost).arg(tcpPort);
}

bool ParseWebOptions(const QStringList &arguments, TWebOptions *options, QString *error,
                     QString *help)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Keeps the link to one matrix and offers it as a JSON API, live events "
                       "and a web panel."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Shows the program's version."));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("The matrix is on this serial device."),
                                    QStringLiteral("DEVICE"));
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("The matrix's network module (port 8000 unless "
                                                "given)."),
                                 QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Where to serve (default 127.0.0.1:8080). Any "
                                                   "address but 127.0.0.1 or ::1 needs a token."),
                                    QStringLiteral("ADDR:PORT"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("The settings file with presets and port tags (read only)."),
        QStringLiteral("Settings.ini"));
    const QCommandLineOption tokenFile(
        QStringLiteral("token-file"),
        QStringLiteral("The bearer token for requests that change state; made when missing."),
        QStringLiteral("FILE"));
    const QCommandLineOption poll(QStringLiteral("poll"),
                                  QStringLiteral("Reads routes and power this often while idle, "
                                                 "to follow front-panel changes (default 2000; "
                                                 "0 = never)."),
                                  QStringLiteral("MS"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("Serves HTTPS with this PEM certificate."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("The PEM private key of --cert."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption queue(QStringLiteral("queue"),
                                   QStringLiteral("Requests of one client that may wait for the "
                                                  "matrix (default 64); more get 503."),
                                   QStringLiteral("N"));
    const QCommandLineOption limit(QStringLiteral("limit"),
                                   QStringLiteral("Sets one of the HTTP limits (repeatable): %1.")
                                       .arg(THttpLimits::Names().join(QStringLiteral(", "))),
                                   QStringLiteral("NAME=VALUE"));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("A reverse proxy whose X-Forwarded-*/Forwarded headers are believed "
                       "(repeatable; default: any loopback address; none: no proxy)."),
        QStringLiteral("ADDR[/BITS]"));
    const QCommandLineOption allowOrigin(
        QStringLiteral("allow-origin"),
        QStringLiteral("Lets pages from this origin call the API (CORS; repeatable; default: "
                       "none)."),
        QStringLiteral("ORIGIN"));
    p.addOptions({helpOption, versionOption, serial, tcp, listen, settings, tokenFile, poll, cert,
                  key, queue, limit, trustedProxy, allowOrigin});
    // MQTT options are registered here so that parse accepts them and the help text lists them.
    MqttOptions::Add(p);
    // parse rather than process, so bad arguments come back as *error instead of ending the
    // program.
    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    // Help and version also return false, but with *help set and *error untouched; that is how the
    // caller tells them apart.
    if (p.isSet(helpOption)) {
        *help = p.helpText();
        return false;
    }
    if (p.isSet(versionOption)) {
        *help = QCoreApplication::applicationName() + QLatin1Char(' ') +
                QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    // Equal when both or neither are given; exactly one is required.
    if (p.isSet(serial) == p.isSet(tcp)) {
        *error = QStringLiteral("Give one of --serial DEVICE or --tcp HOST[:PORT].");
        return false;
    }
    TWebOptions o;
    // Empty under --tcp, which is what makes serial() false.
    o.serialDevice = p.value(serial);
    if (p.isSet(tcp) && !SplitHostPort(p.value(tcp), &o.tcpHost, &o.tcpPort, false)) {
        *error = QStringLiteral("--tcp wants HOST[:PORT], not %1").arg(p.value(tcp));
        return false;
    }
    if (p.isSet(listen)) {
        QString host;
        // The port is required here, and setAddress takes only literal addresses, so
        // "localhost:8080" is refused.
        if (!SplitHostPort(p.value(listen), &host, &o.listenPort, true) ||
            !o.listenAddress.setAddress(host)) {
            *error = QStringLiteral("--listen wants ADDR:PORT, not %1").arg(p.value(listen));
            return false;
        }
    }
    // By default Settings.ini is looked for next to the executable.
    o.settingsPath =
        p.isSet(settings)
            ? p.value(settings)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Settings.ini"));
    o.tokenFile = p.value(tokenFile);
    // 0 is accepted and means no polling.
    if (p.isSet(poll) && !ParseNumber(p.value(poll), 0, INT_MAX, &o.pollMs)) {
        *error = QStringLiteral("--poll wants milliseconds, not %1").arg(p.value(poll));
        return false;
    }
    if (p.isSet(queue) && !ParseNumber(p.value(queue), 1, kMaxQueue, &o.queueSize)) {
        *error = QStringLiteral("--queue wants 1 to %1, not %2").arg(kMaxQueue).arg(p.value(queue));
        return false;
    }
    // Set and Add write their own *error text.
    for (const QString &assignment : p.values(limit))
        if (!o.limits.Set(assignment, error))
            return false;
    // The first --trusted-proxy replaces the loopback default; later ones add to the list.
    for (const QString &proxy : p.values(trustedProxy))
        if (!o.proxies.Add(proxy, error))
            return false;
    o.corsOrigins = p.values(allowOrigin);
    o.certFile = p.value(cert);
    o.keyFile = p.value(key);
    // Both or neither; neither means plain HTTP.
    if (o.certFile.isEmpty() != o.keyFile.isEmpty()) {
        *error = QStringLiteral("--cert and --key go together.");
        return false;
    }
    // MQTT is read last; only after it succeeds is the local copied out.
    if (!MqttOptions::Read(p, &o.mqtt, error))
        return false;
    *options = o;
    return true;
}
