// The service behind the HTTP front: the page, the JSON API under /api/v1 and the event socket.
// Every request passes the same gates, on its head alone, before its body is read: origin, route
// and method, bearer token for changes; then well-formed JSON.
#pragma once

#include "httpapplication.h"
#include "pathpattern.h"
#include "statuscache.h"
#include "webresult.h"
#include "websettings.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TMatrixService;
struct TWebOptions;

// One API request as its handler sees it.
struct TApiCall {
    QStringList captures; // the path's variable segments, percent-decoded
    QByteArray query;
    QJsonObject body;
    QHostAddress client;     // whose link queue the request joins
    bool holdsToken = false; // token holders' commands go before anonymous ones
    std::function<void(const TWebResult &)> respond;
};

class TApiServer : public THttpApplication {
public:
    TApiServer(TMatrixService &service, const TWebOptions &options, const QByteArray &token);

    std::optional<THttpResponse> Screen(const THttpRequest &request) override;
    void Handle(const THttpRequest &request, TRespond respond) override;
    std::optional<THttpResponse> ScreenUpgrade(const THttpRequest &request) override;

private:
    using THandler = std::function<void(TApiCall &)>;
    struct TRoute {
        QByteArray method;
        TPathPattern path;
        THandler handler;
    };
    struct TMatch {
        const TRoute *route = nullptr;
        QStringList captures;
        QByteArrayList allowed; // the methods the path takes, when the route is not found
    };

    void AddRoutes();
    void Add(const QByteArray &method, QByteArrayView pattern, THandler handler);
    TMatch Find(const THttpRequest &request) const;
    bool HoldsToken(const THttpRequest &request) const;
    // The answer as JSON, with the headers its status and the request's origin call for.
    THttpResponse JsonResponse(const THttpRequest &request, const TWebResult &result) const;
    THeaders CorsHeaders(const THttpRequest &request) const;
    // Queues work for the matrix and answers when it has run; 503 at once when the caller's
    // queue is full.
    void Queue(TApiCall &call, std::function<TWebResult()> work);
    // The preset a call names, with its number; nothing when there is none, the refusal sent.
    std::optional<std::pair<int, TPreset>> PresetCalled(TApiCall &call, bool byName);
    void ApplyPreset(TApiCall &call, bool byName);
    void ShowPreset(TApiCall &call, bool byName);

    TMatrixService &FService;
    TWebSettings FSettings;
    QByteArray FToken; // empty: no token needed on a direct loopback connection
    QStringList FCorsOrigins;
    QElapsedTimer FLastFreshRead;
    TStatusCache FStatusCache;
    std::vector<TRoute> FRoutes;
};

// Whether an Origin header names the site the request was made to: the same scheme, host and
// port, a port left out being its scheme's default. An absent Origin is a script or a
// same-origin navigation, and passes.
bool SameOrigin(const QByteArray &origin, const QByteArray &scheme, const QByteArray &host);
