#include "httpwire.h"

namespace {
// Room for a head with a few headers of the service's own; a longer one grows the buffer.
constexpr qsizetype kHeadRoom = 512;
} // namespace

QByteArray ReasonPhrase(int status)
{
    // Literals, so that no answer allocates its reason phrase.
    switch (status) {
    case 100:
        return QByteArrayLiteral("Continue");
    case 200:
        return QByteArrayLiteral("OK");
    case 204:
        return QByteArrayLiteral("No Content");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 409:
        return QByteArrayLiteral("Conflict");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 414:
        return QByteArrayLiteral("URI Too Long");
    case 417:
        return QByteArrayLiteral("Expectation Failed");
    case 422:
        return QByteArrayLiteral("Unprocessable Content");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 502:
        return QByteArrayLiteral("Bad Gateway");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    default:
        return QByteArrayLiteral("Status");
    }
}

QByteArray ResponseBytes(const THttpResponse &response, bool withBody, bool close)
{
    // One buffer, sized once, for the head and the body: the answer goes out in one write.
    QByteArray bytes;
    bytes.reserve(kHeadRoom + response.body.size());
    bytes += "HTTP/1.1 ";
    bytes += QByteArray::number(response.status);
    bytes += ' ';
    bytes += ReasonPhrase(response.status);
    bytes += "\r\n";
    if (!response.contentType.isEmpty()) {
        bytes += "Content-Type: ";
        bytes += response.contentType;
        bytes += "\r\n";
    }
    bytes += "Content-Length: ";
    bytes += QByteArray::number(response.body.size());
    bytes += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : response.headers) {
        bytes += name;
        bytes += ": ";
        bytes += value;
        bytes += "\r\n";
    }
    if (close)
        bytes += "Connection: close\r\n";
    bytes += "\r\n";
    if (withBody)
        bytes += response.body;
    return bytes;
}
