// One HTTP request as the front hands it on: its head as sent, who sent it (after the trusted
// proxy, if any, has been taken into account) and, once read, its body.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QPair>

using THeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpRequest {
    QByteArray method; // as sent; methods are case-sensitive
    QByteArray target; // the request target as sent: path and query, still percent-encoded
    QByteArray path;   // `target` up to the query, still percent-encoded
    QByteArray query;
    bool http10 = false;
    bool reserve = false; // came on a connection kept for token holders
    THeaders headers;     // names in lower case, values trimmed
    QByteArray body;

    QHostAddress peer;    // the socket's other end
    QHostAddress client;  // the peer, or the address a trusted proxy forwarded for
    bool proxied = false; // relayed by a trusted proxy
    QByteArray scheme;    // "http" or "https" as the client used it
    QByteArray host;      // the authority the client asked for (Host, or as forwarded)

    // A view, so that looking a name up makes no string of it.
    QByteArray header(QByteArrayView lowerName) const
    {
        for (const auto &[name, value] : headers)
            if (QByteArrayView(name) == lowerName)
                return value;
        return {};
    }
};

struct THttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    THeaders headers;
};
