#include "httpwire.h"

#include <QVarLengthArray>
#include <charconv>
#include <cstring>

namespace {
// Pieces of a usual answer: the status line, the fixed headers, a few of the service's own.
constexpr qsizetype kPieces = 32;
// Room for the decimal digits of any qint64.
constexpr std::size_t kDigits = 24;

using TPieces = QVarLengthArray<QByteArrayView, kPieces>;

QByteArrayView Digits(char (&buffer)[kDigits], qint64 number)
{
    const std::to_chars_result end = std::to_chars(buffer, buffer + kDigits, number);
    return QByteArrayView(buffer, end.ptr - buffer);
}

// The pieces one after another in a buffer allocated once at its full size: general appends
// grow the buffer and check their arguments for every piece, which costs more than the copying.
QByteArray Joined(const TPieces &pieces)
{
    qsizetype size = 0;
    for (QByteArrayView piece : pieces)
        size += piece.size();
    QByteArray bytes(size, Qt::Uninitialized);
    char *at = bytes.data();
    for (QByteArrayView piece : pieces) {
        std::memcpy(at, piece.data(), std::size_t(piece.size()));
        at += piece.size();
    }
    return bytes;
}
} // namespace

const char *ReasonPhrase(int status)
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
    // Head and body in one buffer: the answer goes out in one write.
    char status[kDigits], length[kDigits];
    TPieces pieces{"HTTP/1.1 ", Digits(status, response.status), " ", ReasonPhrase(response.status),
                   "\r\n"};
    if (!response.contentType.isEmpty())
        pieces << "Content-Type: " << response.contentType << "\r\n";
    pieces << "Content-Length: " << Digits(length, response.body.size())
           << "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : response.headers)
        pieces << name << ": " << value << "\r\n";
    if (close)
        pieces << "Connection: close\r\n";
    pieces << "\r\n";
    if (withBody)
        pieces << response.body;
    return Joined(pieces);
}
