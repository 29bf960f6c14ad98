// The HTTP side of matrix-web: the page, the JSON API under /api/v1 and the event socket. Every
// request passes the same gates before it reaches a handler: body size, origin, route and
// method, bearer token for changes, well-formed JSON.
#pragma once

#include "httpreply.h"
#include "webresult.h"
#include "websettings.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <vector>

class TMatrixService;
class TEventHub;
struct TWebOptions;

// One API request as its handler sees it.
struct TApiCall {
    QStringList captures; // the path's numbered parts
    QJsonObject body;
    std::function<void(const TWebResult &)> respond;
};

class TApiServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBody = 16 * 1024;

    TApiServer(TMatrixService &service, TEventHub &events, const TWebOptions &options,
               const QByteArray &token, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using THandler = std::function<void(TApiCall &)>;
    struct TRoute {
        QHttpServerRequest::Method method;
        QRegularExpression path;
        THandler handler;
    };

    void AddRoutes();
    void Add(QHttpServerRequest::Method method, const QString &pattern, THandler handler);
    // Queues work for the matrix and answers when it has run; 503 at once when the queue is full.
    void Queue(TApiCall &call, std::function<TWebResult()> work);
    bool ServeFile(const QString &path, const THttpPeer &peer);
    void AcceptEventSockets();

    TMatrixService &FService;
    TEventHub &FEvents;
    TWebSettings FSettings;
    QByteArray FToken; // empty: no token needed
    std::vector<TRoute> FRoutes;
};

// Whether an Origin header names the same site as the Host header (an absent Origin is a
// script or a same-origin navigation, and passes).
bool SameOrigin(const QByteArray &origin, const QByteArray &host);
