// One client connection of the HTTP front. It reads a request's head by peeking, so nothing is
// taken off the wire before the head is whole and judged; the body is read only after the
// service has screened the head, and only up to the limit. Answers go out in request order
// however late they come; a client that stops reading stops being read.
#pragma once

#include "httplimits.h"
#include "httprequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

class THttpApplication;
class TProxyTrust;

class THttpConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket (made its child). `reserve`: the connection holds one of the slots kept
    // for token holders.
    THttpConnection(QTcpSocket *socket, THttpApplication &application, const TProxyTrust &proxies,
                    const THttpLimits &limits, bool tls, bool reserve, QObject *parent = nullptr);

signals:
    // A WebSocket upgrade passed the screen; the socket is no longer this connection's, and its
    // handshake is still unread on it.
    void upgradeRequested(QTcpSocket *socket);

private:
    enum class TState { Head, Body, Chunks, Closing };
    enum class TTimer { None, Request, Idle, Send };

    struct TSlot {
        quint64 id = 0;
        bool done = false;
        bool close = false;
        bool head = false; // a HEAD request: its answer has no body
        QByteArray bytes;
    };

    void Process();
    bool TakeHead();
    bool TakeBody();
    bool TakeChunks();
    void Dispatch();
    // An answer of the front's own; `close` ends the connection after it (the rest of the
    // request is not read).
    void Answer(int status, const QByteArray &message, bool close, const THeaders &headers = {});
    void Queue(const THttpResponse &response, bool close, bool head = false);
    void Respond(quint64 id, const THttpResponse &response);
    void Flush();
    void Write(const QByteArray &bytes);
    void Linger();
    void UpdateTimer();
    void TimedOut();
    bool KeepAlive() const;

    QTcpSocket *FSocket;
    THttpApplication &FApplication;
    const TProxyTrust &FProxies;
    const THttpLimits &FLimits;
    bool FTls;
    bool FReserve;
    TState FState = TState::Head;
    THttpRequest FRequest;
    qint64 FBodyLeft = 0;
    bool FDiscard = false; // the body being read belongs to a refused request
    bool FLingering = false;
    qint64 FLingerLeft = 1024 * 1024;
    bool FContinue = false; // "100 Continue" owed once the earlier answers are out
    std::deque<TSlot> FSlots;
    quint64 FNextId = 0;
    bool FProcessing = false;
    bool FUpgraded = false;
    bool FFirst = true; // no request yet: the connection has the request time-out, not idle
    QTimer FTimer;
    TTimer FTimerRole = TTimer::None;
};
