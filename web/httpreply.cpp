/*
 * Builds a complete response with a fixed set of headers and writes it to the peer's socket in one
 * write. If the socket is gone or not connected, nothing is written and no error is reported. When
 * the peer asked to close, the head says "Connection: close" and the socket is then closed.
 */
#include "httpreply.h"

namespace {
// Any code not listed gets "Status", so every code still yields a well-formed status line.
QByteArray Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Content";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

void WriteHttpReply(const THttpPeer &peer, int status, const QByteArray &contentType,
                    const QByteArray &body, const THeaders &headers)
{
    QTcpSocket *socket = peer.socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    if (peer.close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head + body);
    // disconnectFromHost lets the queued bytes finish writing before the socket closes, so the
    // answer is not cut off.
    if (peer.close)
        socket->disconnectFromHost();
}
