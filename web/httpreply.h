// Writes an HTTP/1.1 response straight to the client's socket. Answers to queued requests are
// written when their command has run, long after the request handler returned; the socket may
// be gone by then, so it is held by a guarded pointer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>

using THeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpPeer {
    QPointer<QTcpSocket> socket;
    bool close = false; // the client asked for "Connection: close"
};

void WriteHttpReply(const THttpPeer &peer, int status, const QByteArray &contentType,
                    const QByteArray &body, const THeaders &headers = {});
