#include "apiserver.h"

#include "eventhub.h"
#include "matrixservice.h"
#include "weboptions.h"
#include "webtoken.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>
#include <QWebSocket>

// The page lives in this static library's resources, which the linker would otherwise drop.
static void InitPageResources()
{
    Q_INIT_RESOURCE(web);
}

namespace {
using Method = QHttpServerRequest::Method;

const QByteArray kJson = QByteArrayLiteral("application/json");
const QString kEventsPath = QStringLiteral("/api/v1/events");

// The page's files, from the resources; nothing else on disk is ever served.
struct TStaticFile {
    const char *path;
    const char *resource;
    const char *type;
};
constexpr TStaticFile kStaticFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/index.html", "text/html; charset=utf-8"},
    {"/panel.css", ":/web/panel.css", "text/css; charset=utf-8"},
    {"/panel.js", ":/web/panel.js", "text/javascript; charset=utf-8"},
    {"/api/v1/openapi.json", ":/web/openapi.json", "application/json"},
};
// No outside source of any kind: the page runs with no internet.
const QByteArray kPagePolicy =
    QByteArrayLiteral("default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data:; "
                      "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");

bool ChangesState(Method method)
{
    return method != Method::Get && method != Method::Head;
}

QByteArray Json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void SendResult(const THttpPeer &peer, const TWebResult &result)
{
    WriteHttpReply(peer, result.status, kJson, Json(result.body));
}

QByteArray Authority(const QUrl &url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return (url.host().toLower() + QLatin1Char(':') + QString::number(port)).toUtf8();
}
} // namespace

bool SameOrigin(const QByteArray &origin, const QByteArray &host)
{
    if (origin.isEmpty())
        return true;
    const QUrl originUrl(QString::fromUtf8(origin));
    const QUrl hostUrl(QStringLiteral("%1://%2").arg(originUrl.scheme(), QString::fromUtf8(host)));
    return originUrl.isValid() && !originUrl.host().isEmpty() && hostUrl.isValid() &&
           Authority(originUrl) == Authority(hostUrl);
}

TApiServer::TApiServer(TMatrixService &service, TEventHub &events, const TWebOptions &options,
                       const QByteArray &token, QObject *parent)
    : QAbstractHttpServer(parent), FService(service), FEvents(events), FSettings(options),
      FToken(token)
{
    InitPageResources();
    AddRoutes();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &TApiServer::AcceptEventSockets);
}

void TApiServer::Add(Method method, const QString &pattern, THandler handler)
{
    FRoutes.push_back({method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                       std::move(handler)});
}

void TApiServer::Queue(TApiCall &call, std::function<TWebResult()> work)
{
    if (!FService.Submit(std::move(work), call.respond))
        call.respond(ErrorResult(
            TApiError::QueueFull,
            QStringLiteral("Too many requests are waiting for the matrix; try again shortly.")));
}

bool TApiServer::ServeFile(const QString &path, const THttpPeer &peer)
{
    for (const TStaticFile &file : kStaticFiles) {
        if (path != QLatin1String(file.path))
            continue;
        QFile resource(QString::fromLatin1(file.resource));
        if (!resource.open(QIODevice::ReadOnly))
            return false;
        WriteHttpReply(peer, 200, file.type, resource.readAll(),
                       {{"Content-Security-Policy", kPagePolicy},
                        {"X-Frame-Options", "DENY"},
                        {"Referrer-Policy", "no-referrer"}});
        return true;
    }
    return false;
}

bool TApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const THttpPeer peer{socket,
                         request.value("connection").compare("close", Qt::CaseInsensitive) == 0};
    // An upgrade taken without an answer goes on to the server's WebSocket side, which checks
    // path and origin in AcceptEventSockets.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
        request.url().path() == kEventsPath)
        return true;
    const auto fail = [&peer](TApiError error, const QString &message) {
        SendResult(peer, ErrorResult(error, message));
    };
    const Method method = request.method();
    const QByteArray body = request.body();
    if (body.size() > kMaxBody || request.value("content-length").toLongLong() > kMaxBody) {
        fail(TApiError::BodyTooLarge,
             QStringLiteral("Request bodies are limited to %1 bytes.").arg(kMaxBody));
        return true;
    }
    if (!SameOrigin(request.value("origin"), request.value("host")) ||
        request.value("sec-fetch-site") == "cross-site") {
        fail(TApiError::CrossOrigin, QStringLiteral("Cross-origin requests are refused."));
        return true;
    }
    const QString path = request.url().path();
    if (method == Method::Get && ServeFile(path, peer))
        return true;

    bool pathKnown = false;
    for (const TRoute &route : FRoutes) {
        const QRegularExpressionMatch match = route.path.match(path);
        if (!match.hasMatch())
            continue;
        pathKnown = true;
        if (route.method != method)
            continue;
        if (!FToken.isEmpty() && ChangesState(method) &&
            !BearerMatches(request.value("authorization"), FToken)) {
            fail(TApiError::Unauthorized,
                 QStringLiteral("This request needs the service's token as a bearer token."));
            return true;
        }
        TApiCall call;
        call.captures = match.capturedTexts().mid(1);
        if (!body.trimmed().isEmpty()) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                fail(TApiError::BadJson, error.error != QJsonParseError::NoError
                                             ? QStringLiteral("Malformed JSON: %1 at byte %2.")
                                                   .arg(error.errorString())
                                                   .arg(error.offset)
                                             : QStringLiteral("The body must be a JSON object."));
                return true;
            }
            call.body = document.object();
        }
        call.respond = [peer](const TWebResult &result) { SendResult(peer, result); };
        route.handler(call);
        return true;
    }
    if (pathKnown)
        fail(TApiError::MethodNotAllowed,
             QStringLiteral("%1 does not take this method.").arg(path));
    else
        fail(TApiError::NotFound, QStringLiteral("Nothing is at %1.").arg(path));
    return true;
}

void TApiServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    SendResult({socket, false},
               ErrorResult(TApiError::NotFound,
                           QStringLiteral("Nothing is at %1.").arg(request.url().path())));
}

void TApiServer::AcceptEventSockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        const QByteArray host = (socket->requestUrl().host() + QLatin1Char(':') +
                                 QString::number(socket->requestUrl().port(80)))
                                    .toUtf8();
        if (socket->requestUrl().path() != kEventsPath) {
            socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("not found"));
            socket.release()->deleteLater();
            continue;
        }
        if (!SameOrigin(socket->origin().toUtf8(), host)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("Cross-origin requests are refused."));
            socket.release()->deleteLater();
            continue;
        }
        FEvents.Add(std::move(socket));
    }
}
