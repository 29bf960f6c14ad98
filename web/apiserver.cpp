/*
 * Decides for each HTTP request whether it is refused, served as a page file or routed to an
 * /api/v1 handler. Screen runs first and refuses, in a fixed order: connections over the limit
 * without the token, cross-origin requests, unknown paths, wrong methods and unauthorised changes.
 * A 204 preflight answers listed CORS origins, and nullopt lets the request through to Handle.
 * Handle serves the page's files from the resources, or finds the same route again, parses a JSON
 * object body and calls the handler with a TApiCall. That call's respond wraps each TWebResult
 * into a JSON response carrying CORS, Retry-After or WWW-Authenticate headers. ScreenUpgrade
 * checks the event socket's upgrade separately.
 */
#include "apiserver.h"

#include "weboptions.h"
#include "webtoken.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>

// The page lives in this static library's resources, which the linker would otherwise drop.
static void InitPageResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this call sits in a free function
    // outside the anonymous one.
    Q_INIT_RESOURCE(web);
}

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kEventsPath = QByteArrayLiteral("/api/v1/events");
// Seconds a client is asked to wait after a 503.
const QByteArray kRetryAfter = QByteArrayLiteral("1");
// Seconds a browser may reuse a preflight answer.
const QByteArray kCorsMaxAge = QByteArrayLiteral("600");

// The page's files, from the resources; nothing else on disk is ever served.
struct TStaticFile {
    const char *path;
    const char *resource;
    const char *type;
};
// Looked up by the exact path, so "/" and "/index.html" give the same page. The OpenAPI document
// is served here too, which lets Screen pass it before any route or token check.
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

bool ChangesState(const QByteArray &method)
{
    // OPTIONS and any unknown method count as changes, so they fall under the token rule in
    // Screen.
    return method != "GET" && method != "HEAD";
}

// HEAD is answered as GET, without the body.
QByteArray RouteMethod(const QByteArray &method)
{
    return method == "HEAD" ? QByteArrayLiteral("GET") : method;
}

const TStaticFile *StaticFile(const QByteArray &path)
{
    for (const TStaticFile &file : kStaticFiles)
        if (path == file.path)
            return &file;
    return nullptr;
}

QByteArray Authority(const QUrl &url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return (url.host().toLower() + QLatin1Char(':') + QString::number(port)).toUtf8();
}

QByteArray AllowHeader(QByteArrayList methods)
{
    // HEAD is answered as GET, so it is offered wherever GET is: {"GET","PUT"} gives "GET, PUT,
    // HEAD".
    if (methods.contains("GET"))
        methods << "HEAD";
    return methods.join(", ");
}
} // namespace

bool SameOrigin(const QByteArray &origin, const QByteArray &scheme, const QByteArray &host)
{
    // A request with no Origin header, such as one from curl or a same-origin GET, is not treated
    // as cross-origin.
    if (origin.isEmpty())
        return true;
    const QUrl originUrl(QString::fromUtf8(origin));
    const QUrl hostUrl(
        QStringLiteral("%1://%2").arg(QString::fromLatin1(scheme), QString::fromUtf8(host)));
    return originUrl.isValid() && !originUrl.host().isEmpty() && hostUrl.isValid() &&
           originUrl.scheme() == QString::fromLatin1(scheme) &&
           Authority(originUrl) == Authority(hostUrl);
}

TApiServer::TApiServer(TMatrixService &service, const TWebOptions &options, const QByteArray &token)
    : FService(service), FSettings(options), FToken(token), FCorsOrigins(options.corsOrigins)
{
    // The resources are registered before the routes so that the page files can be opened from the
    // first request on.
    InitPageResources();
    AddRoutes();
}

void TApiServer::Add(const QByteArray &method, QByteArrayView pattern, THandler handler)
{
    FRoutes.push_back({method, TPathPattern(pattern), std::move(handler)});
}

// Routes are tried in the order Add stored them. A route whose path fits but whose method does not
// adds its method to allowed, and the first route fitting both wins. No route with an empty
// allowed list means the path is unknown, while no route with methods listed means 405. Captures
// are percent-decoded, so "Main%20room" reaches the handler as "Main room".
TApiServer::TMatch TApiServer::Find(const THttpRequest &request) const
{
    TMatch found;
    for (const TRoute &route : FRoutes) {
        const std::optional<QByteArrayList> captures = route.path.Match(request.path);
        if (!captures)
            continue;
        if (route.method != RouteMethod(request.method)) {
            found.allowed << route.method;
            continue;
        }
        found.route = &route;
        for (const QByteArray &capture : *captures)
            found.captures << QString::fromUtf8(QByteArray::fromPercentEncoding(capture));
        return found;
    }
    return found;
}

bool TApiServer::HoldsToken(const THttpRequest &request) const
{
    return BearerMatches(request.header("authorization"), FToken);
}

THeaders TApiServer::CorsHeaders(const THttpRequest &request) const
{
    const QByteArray origin = request.header("origin");
    // Only an Origin listed exactly in the options gets these headers. The origin is echoed back,
    // and "Vary: Origin" keeps caches from serving one origin's answer to another.
    if (origin.isEmpty() || !FCorsOrigins.contains(QString::fromUtf8(origin)))
        return {};
    return {{"Access-Control-Allow-Origin", origin}, {"Vary", "Origin"}};
}

THttpResponse TApiServer::JsonResponse(const THttpRequest &request, const TWebResult &result) const
{
    // Prebuilt JSON bytes in result.json take precedence; otherwise the body object is written
    // compactly.
    THttpResponse response{result.status, kJson,
                           result.json.isEmpty()
                               ? QJsonDocument(result.body).toJson(QJsonDocument::Compact)
                               : result.json,
                           CorsHeaders(request)};
    if (result.status == 503)
        response.headers.emplaceBack("Retry-After", kRetryAfter);
    if (result.status == 401)
        response.headers.emplaceBack("WWW-Authenticate", "Bearer realm=\"matrix-web\"");
    return response;
}

std::optional<THttpResponse> TApiServer::Screen(const THttpRequest &request)
{
    // Every refusal goes through JsonResponse, so it still carries CORS headers for a listed
    // origin.
    const auto refuse = [&](TApiError error, const QString &message, THeaders extra = {}) {
        THttpResponse response = JsonResponse(request, ErrorResult(error, message));
        response.headers += extra;
        return std::optional<THttpResponse>(response);
    };
    // A connection beyond the usual limit is marked reserve, and it is kept only for a client
    // presenting the token.
    if (request.reserve && !HoldsToken(request))
        return refuse(TApiError::ConnectionLimit,
                      QStringLiteral("The service has as many connections as it takes; try "
                                     "again shortly."));
    const bool corsAllowed = !CorsHeaders(request).isEmpty();
    // A listed CORS origin skips both checks. Any other request needs a same-origin Origin and
    // must not be marked cross-site by the browser.
    if (!corsAllowed && (!SameOrigin(request.header("origin"), request.scheme, request.host) ||
                         request.header("sec-fetch-site") == "cross-site"))
        return refuse(TApiError::CrossOrigin, QStringLiteral("Cross-origin requests are refused."));
    const TMatch match = Find(request);
    // A preflight is answered only for a listed origin and a path that some route serves;
    // otherwise OPTIONS falls through to the 405 below, since no route takes OPTIONS.
    if (corsAllowed && request.method == "OPTIONS" && !match.allowed.isEmpty()) {
        THttpResponse preflight{204, {}, {}, CorsHeaders(request)};
        preflight.headers += {{"Access-Control-Allow-Methods", AllowHeader(match.allowed)},
                              {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                              {"Access-Control-Max-Age", kCorsMaxAge}};
        return preflight;
    }
    // Page files need no token and never reach the token check.
    if (RouteMethod(request.method) == "GET" && StaticFile(request.path))
        return std::nullopt;
    if (!match.route && match.allowed.isEmpty() && !StaticFile(request.path))
        return refuse(TApiError::NotFound,
                      QStringLiteral("Nothing is at %1.").arg(QString::fromLatin1(request.path)));
    // A page file asked with another method offers only GET: "PUT /panel.css" answers with "Allow:
    // GET, HEAD".
    if (!match.route) {
        const QByteArrayList allowed =
            StaticFile(request.path) ? QByteArrayList{"GET"} : match.allowed;
        return refuse(
            TApiError::MethodNotAllowed,
            QStringLiteral("%1 does not take %2.")
                .arg(QString::fromLatin1(request.path), QString::fromLatin1(request.method)),
            {{"Allow", AllowHeader(allowed)}});
    }
    // A change relayed by a proxy may come from anywhere, whatever address the proxy has.
    if (ChangesState(request.method) && (!FToken.isEmpty() || request.proxied) &&
        !HoldsToken(request))
        return refuse(TApiError::Unauthorized,
                      QStringLiteral("This request needs the service's token as a bearer token."));
    return std::nullopt;
}

void TApiServer::Handle(const THttpRequest &request, TRespond respond)
{
    // Reached only after Screen has passed the request.
    if (const TStaticFile *file = StaticFile(request.path);
        file && RouteMethod(request.method) == "GET") {
        QFile resource(QString::fromLatin1(file->resource));
        resource.open(QIODevice::ReadOnly);
        respond({200,
                 file->type,
                 resource.readAll(),
                 {{"Content-Security-Policy", kPagePolicy},
                  {"X-Frame-Options", "DENY"},
                  {"Referrer-Policy", "no-referrer"}}});
        return;
    }
    const TMatch match = Find(request);
    TApiCall call;
    // The request and respond are captured by value because queued work answers after Handle has
    // returned.
    call.respond = [this, request, respond](const TWebResult &result) {
        respond(JsonResponse(request, result));
    };
    if (!match.route) { // screened: cannot happen, but a request is always answered
        call.respond(ErrorResult(TApiError::NotFound, QStringLiteral("Nothing is here.")));
        return;
    }
    call.captures = match.captures;
    call.query = request.query;
    call.client = request.client;
    call.holdsToken = HoldsToken(request);
    // A whitespace-only body leaves call.body empty, so the field checks answer bad_request. A
    // non-object such as [1] answers bad_json with its own message.
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            call.respond(ErrorResult(TApiError::BadJson,
                                     error.error != QJsonParseError::NoError
                                         ? QStringLiteral("Malformed JSON: %1 at byte %2.")
                                               .arg(error.errorString())
                                               .arg(error.offset)
                                         : QStringLiteral("The body must be a JSON object.")));
            return;
        }
        call.body = document.object();
    }
    // The handler is responsible for answering, either at once or through Queue.
    match.route->handler(call);
}

std::optional<THttpResponse> TApiServer::ScreenUpgrade(const THttpRequest &request)
{
    const auto refuse = [&](TApiError error, const QString &message) {
        return std::optional<THttpResponse>(JsonResponse(request, ErrorResult(error, message)));
    };
    // Only GET /api/v1/events may become a socket; any other upgrade answers not_found.
    if (request.path != kEventsPath || request.method != "GET")
        return refuse(TApiError::NotFound, QStringLiteral("Events are at /api/v1/events."));
    if (request.reserve && !HoldsToken(request))
        return refuse(TApiError::ConnectionLimit,
                      QStringLiteral("The service has as many connections as it takes; try "
                                     "again shortly."));
    // The token is not required to listen, and no sec-fetch-site check is made here, unlike in
    // Screen.
    if (!SameOrigin(request.header("origin"), request.scheme, request.host) &&
        CorsHeaders(request).isEmpty())
        return refuse(TApiError::CrossOrigin, QStringLiteral("Cross-origin requests are refused."));
    return std::nullopt;
}
