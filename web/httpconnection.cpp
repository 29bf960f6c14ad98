#include "httpconnection.h"

#include "httpapplication.h"
#include "httpwire.h"
#include "proxytrust.h"

#include <string_view>
#include <sys/socket.h>

namespace {
// A chunk-size line ("1a2b;ext\r\n") longer than this is not a chunk size.
constexpr qint64 kMaxChunkLine = 1024;
const QByteArray kContinue = QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n");
// After a closing answer: how long, and how much, the client's further input is read and dropped.
constexpr int kLingerMs = 2000;

// The characters HTTP does not allow in a method or a header name.
constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={}";

bool IsToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c <= ' ' || c >= 127 || kSeparators.find(c) != std::string_view::npos)
            return false;
    return true;
}

// Whether a comma-separated header value lists `item` (any case). Asked several times for every
// request, so nothing is copied.
bool ListHas(QByteArrayView list, QByteArrayView item)
{
    for (;;) {
        const qsizetype comma = list.indexOf(',');
        if ((comma < 0 ? list : list.first(comma)).trimmed().compare(item, Qt::CaseInsensitive) ==
            0)
            return true;
        if (comma < 0)
            return false;
        list = list.sliced(comma + 1);
    }
}

// The API's error codes for what the front refuses by itself.
QByteArray ErrorCode(int status)
{
    switch (status) {
    case 413:
        return "body_too_large";
    case 414:
        return "request_line_too_long";
    case 417:
        return "expectation_failed";
    case 431:
        return "headers_too_large";
    case 501:
        return "not_implemented";
    case 505:
        return "http_version";
    default:
        return "bad_request";
    }
}

QByteArray ErrorJson(int status, const QByteArray &message)
{
    return "{\"error\":{\"code\":\"" + ErrorCode(status) + "\",\"message\":\"" + message + "\"}}";
}

// The end of the line starting at `from` (the index of its '\n'), or -1.
qsizetype LineEnd(const QByteArray &data, qsizetype from)
{
    return data.indexOf('\n', from);
}

// The line from `from` to `end`, without its '\r'; a view into `data`.
QByteArrayView LineAt(const QByteArray &data, qsizetype from, qsizetype end)
{
    const QByteArrayView line = QByteArrayView(data).sliced(from, end - from);
    return line.endsWith('\r') ? line.chopped(1) : line;
}
} // namespace

THttpConnection::THttpConnection(QTcpSocket *socket, THttpApplication &application,
                                 const TProxyTrust &proxies, const THttpLimits &limits, bool tls,
                                 bool reserve, QObject *parent)
    : QObject(parent), FSocket(socket), FApplication(application), FProxies(proxies),
      FLimits(limits), FTls(tls), FReserve(reserve)
{
    FSocket->setParent(this);
    // Room for one whole head and one whole body; beyond it the socket stops reading and the
    // client's sends wait in the kernel.
    FSocket->setReadBufferSize(FLimits.requestLine + FLimits.headerBytes + FLimits.body +
                               kMaxChunkLine);
    // Each answer goes out in one write as soon as it is ready; held back until the client
    // acknowledges the one before (Nagle), a pipelined answer would wait for a delayed ACK.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &THttpConnection::TimedOut);
    connect(FSocket, &QTcpSocket::readyRead, this, &THttpConnection::Process);
    connect(FSocket, &QTcpSocket::bytesWritten, this, [this] {
        if (FTimerRole == TTimer::Send)
            FTimer.start(FLimits.sendMs);
        Process();
    });
    connect(FSocket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    UpdateTimer();
    Process();
}

bool THttpConnection::KeepAlive() const
{
    const QByteArray connection = FRequest.header("connection");
    if (ListHas(connection, "close"))
        return false;
    return !FRequest.http10 || ListHas(connection, "keep-alive");
}

void THttpConnection::Process()
{
    if (FProcessing)
        return;
    FProcessing = true;
    for (bool more = true; more && FState != TState::Closing;) {
        switch (FState) {
        case TState::Head:
            // Nothing new is read while the answers already owed are many or unread.
            more = int(FSlots.size()) < FLimits.pipeline &&
                   FSocket->bytesToWrite() <= FLimits.output / 2 && TakeHead();
            break;
        case TState::Body:
            more = TakeBody();
            break;
        case TState::Chunks:
            more = TakeChunks();
            break;
        case TState::Closing:
            more = false;
            break;
        }
    }
    FProcessing = false;
    if (!FUpgraded)
        UpdateTimer();
}

bool THttpConnection::TakeHead()
{
    const qint64 available = FSocket->bytesAvailable();
    if (available == 0)
        return false;
    const QByteArray data =
        FSocket->peek(std::min(available, FLimits.requestLine + FLimits.headerBytes + 4));
    // Empty lines before a request line are skipped.
    qsizetype start = 0;
    while (start < data.size() && (data[start] == '\r' || data[start] == '\n'))
        ++start;
    if (start > 0) {
        FSocket->skip(start);
        return true;
    }
    const qsizetype lineEnd = LineEnd(data, 0);
    if ((lineEnd < 0 && data.size() > FLimits.requestLine) || lineEnd > FLimits.requestLine) {
        Answer(414, "The request line is too long.", true);
        return false;
    }
    if (lineEnd < 0)
        return false;
    // The header lines, up to the empty line that ends them.
    THeaders headers;
    qsizetype at = lineEnd + 1;
    qsizetype headEnd = -1;
    while (headEnd < 0) {
        const qsizetype end = LineEnd(data, at);
        if (end < 0 || end - lineEnd > FLimits.headerBytes) {
            if (data.size() - lineEnd - 1 > FLimits.headerBytes || end >= 0) {
                Answer(431, "The request's headers are too large.", true);
                return false;
            }
            return false; // not all there yet
        }
        const QByteArrayView line = LineAt(data, at, end);
        at = end + 1;
        if (line.isEmpty()) {
            headEnd = at;
            break;
        }
        if (int(headers.size()) >= FLimits.headerCount) {
            Answer(431, "The request has too many headers.", true);
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !IsToken(line.first(colon))) {
            Answer(400, "A header line is malformed.", true);
            return false;
        }
        headers.append({line.first(colon).toByteArray().toLower(),
                        line.sliced(colon + 1).trimmed().toByteArray()});
    }

    // Method, target and version, separated by exactly two spaces.
    const QByteArrayView requestLine = LineAt(data, 0, lineEnd);
    const qsizetype methodEnd = requestLine.indexOf(' ');
    const qsizetype targetEnd = methodEnd < 0 ? -1 : requestLine.indexOf(' ', methodEnd + 1);
    if (targetEnd < 0 || requestLine.indexOf(' ', targetEnd + 1) >= 0 ||
        !IsToken(requestLine.first(methodEnd)) || targetEnd == methodEnd + 1) {
        Answer(400, "The request line is malformed.", true);
        return false;
    }
    const QByteArrayView version = requestLine.sliced(targetEnd + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        Answer(505, "Only HTTP/1.1 and HTTP/1.0 are served.", true);
        return false;
    }
    FRequest = THttpRequest{};
    FRequest.method = requestLine.first(methodEnd).toByteArray();
    FRequest.target = requestLine.sliced(methodEnd + 1, targetEnd - methodEnd - 1).toByteArray();
    const qsizetype question = FRequest.target.indexOf('?');
    FRequest.path = question < 0 ? FRequest.target : FRequest.target.left(question);
    FRequest.query = question < 0 ? QByteArray() : FRequest.target.mid(question + 1);
    FRequest.http10 = version == "HTTP/1.0";
    FRequest.headers = headers;
    FRequest.peer = FSocket->peerAddress();
    FRequest.reserve = FReserve;
    FProxies.Resolve(FRequest, FTls);

    // Framing: the body's length must be certain, or the next request's start is a guess.
    const QByteArray transfer = FRequest.header("transfer-encoding").toLower();
    const QByteArray lengthText = FRequest.header("content-length");
    int lengths = 0;
    for (const auto &header : FRequest.headers)
        lengths += header.first == "content-length";
    bool lengthOk = !lengthText.isEmpty();
    const qint64 length = lengthText.toLongLong(&lengthOk);
    if (!FRequest.path.startsWith('/') || (!FRequest.http10 && FRequest.header("host").isEmpty()) ||
        lengths > 1 || (!lengthText.isEmpty() && (!lengthOk || length < 0)) ||
        (!transfer.isEmpty() && !lengthText.isEmpty())) {
        Answer(400, "The request's framing is malformed.", true);
        return false;
    }
    if (!transfer.isEmpty() && transfer != "chunked") {
        Answer(501, "Only chunked transfer coding is understood.", true);
        return false;
    }
    const bool chunked = !transfer.isEmpty();
    const bool hasBody = chunked || length > 0;

    const bool upgrade = ListHas(FRequest.header("upgrade"), "websocket") &&
                         ListHas(FRequest.header("connection"), "upgrade");
    if (upgrade) {
        // The socket side reads the handshake itself; the earlier answers go out first.
        if (!FSlots.empty())
            return false;
        if (const std::optional<THttpResponse> refusal = FApplication.ScreenUpgrade(FRequest)) {
            FSocket->skip(headEnd);
            Queue(*refusal, true, FRequest.method == "HEAD");
            return false;
        }
        FState = TState::Closing;
        FUpgraded = true;
        FTimer.stop();
        disconnect(FSocket, nullptr, this, nullptr);
        QTcpSocket *socket = FSocket;
        socket->setParent(nullptr);
        emit upgradeRequested(socket);
        deleteLater();
        return false;
    }
    FSocket->skip(headEnd);

    if (length > FLimits.body) {
        Answer(413, "Request bodies are limited to " + QByteArray::number(FLimits.body) + " bytes.",
               true);
        return false;
    }
    if (const std::optional<THttpResponse> answer = FApplication.Screen(FRequest)) {
        // A body of known, allowed length is skipped unread so that the connection goes on;
        // one of unknown length ends it.
        Queue(*answer, chunked || !KeepAlive(), FRequest.method == "HEAD");
        if (FState == TState::Closing)
            return false;
        FDiscard = true;
        FBodyLeft = length;
        FState = TState::Body;
        return true;
    }
    const QByteArray expect = FRequest.header("expect").toLower();
    if (!expect.isEmpty() && expect != "100-continue") {
        Answer(417, "Only \\\"Expect: 100-continue\\\" is understood.", true);
        return false;
    }
    FContinue = hasBody && !expect.isEmpty();
    FBodyLeft = length;
    FState = chunked ? TState::Chunks : hasBody ? TState::Body : TState::Head;
    if (FContinue && FSlots.empty()) {
        FContinue = false;
        Write(kContinue);
    }
    if (FState == TState::Head)
        Dispatch();
    return true;
}

bool THttpConnection::TakeBody()
{
    if (FDiscard) {
        FBodyLeft -= FSocket->skip(FBodyLeft);
        if (FBodyLeft > 0)
            return false;
        FDiscard = false;
        FState = TState::Head;
        return true;
    }
    if (FSocket->bytesAvailable() < FBodyLeft)
        return false;
    FRequest.body = FSocket->read(FBodyLeft);
    FState = TState::Head;
    Dispatch();
    return true;
}

bool THttpConnection::TakeChunks()
{
    const QByteArray data = FSocket->peek(std::min(FSocket->bytesAvailable(), kMaxChunkLine));
    const qsizetype end = LineEnd(data, 0);
    if (end < 0) {
        if (data.size() >= kMaxChunkLine)
            Answer(400, "A chunk size line is malformed.", true);
        return false;
    }
    QByteArray sizeText = LineAt(data, 0, end).toByteArray();
    if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
        sizeText.truncate(semicolon); // chunk extensions are ignored
    sizeText = sizeText.trimmed();
    bool ok = false;
    const qint64 size = sizeText.toLongLong(&ok, 16);
    if (!ok || size < 0) {
        Answer(400, "A chunk size line is malformed.", true);
        return false;
    }
    if (FRequest.body.size() + size > FLimits.body) {
        Answer(413, "Request bodies are limited to " + QByteArray::number(FLimits.body) + " bytes.",
               true);
        return false;
    }
    if (size == 0) {
        // The last chunk, then optional trailer lines (ignored) and the empty line.
        const QByteArray rest =
            FSocket->peek(std::min(FSocket->bytesAvailable(), end + 1 + FLimits.headerBytes));
        for (qsizetype at = end + 1;;) {
            const qsizetype lineEnd = LineEnd(rest, at);
            if (lineEnd < 0) {
                if (rest.size() >= end + 1 + FLimits.headerBytes)
                    Answer(431, "The request's trailers are too large.", true);
                return false;
            }
            const bool empty = LineAt(rest, at, lineEnd).isEmpty();
            at = lineEnd + 1;
            if (empty) {
                FSocket->skip(at);
                FState = TState::Head;
                Dispatch();
                return true;
            }
        }
    }
    // The chunk's data and its CRLF.
    if (FSocket->bytesAvailable() < end + 1 + size + 2)
        return false;
    FSocket->skip(end + 1);
    FRequest.body += FSocket->read(size);
    if (FSocket->peek(2) == "\r\n")
        FSocket->skip(2);
    else if (FSocket->peek(1) == "\n")
        FSocket->skip(1);
    else {
        Answer(400, "A chunk does not end where its size says.", true);
        return false;
    }
    return true;
}

void THttpConnection::Dispatch()
{
    FFirst = false;
    const quint64 id = FNextId++;
    FSlots.push_back({id, false, !KeepAlive(), FRequest.method == "HEAD", {}});
    // The next request's time starts with its first byte, however soon that came.
    FTimerRole = TTimer::None;
    if (!KeepAlive())
        FState = TState::Closing;
    QPointer<THttpConnection> self(this);
    FApplication.Handle(FRequest, [self, id](const THttpResponse &response) {
        if (self)
            self->Respond(id, response);
    });
}

void THttpConnection::Answer(int status, const QByteArray &message, bool close,
                             const THeaders &headers)
{
    Queue({status, "application/json", ErrorJson(status, message), headers}, close);
}

void THttpConnection::Queue(const THttpResponse &response, bool close, bool head)
{
    const quint64 id = FNextId++;
    FSlots.push_back({id, false, close, head, {}});
    if (close)
        FState = TState::Closing;
    Respond(id, response);
}

void THttpConnection::Respond(quint64 id, const THttpResponse &response)
{
    for (TSlot &slot : FSlots) {
        if (slot.id != id || slot.done)
            continue;
        slot.done = true;
        slot.bytes = ResponseBytes(response, !slot.head, slot.close);
        break;
    }
    Flush();
}

void THttpConnection::Flush()
{
    while (!FSlots.empty() && FSlots.front().done) {
        const TSlot slot = std::move(FSlots.front());
        FSlots.pop_front();
        Write(slot.bytes);
        if (slot.close) {
            FSlots.clear();
            FState = TState::Closing;
            Linger();
            break;
        }
    }
    if (FContinue && FSlots.empty() && FState != TState::Closing) {
        FContinue = false;
        Write(kContinue);
    }
    Process();
}

void THttpConnection::Write(const QByteArray &bytes)
{
    // Through the socket's buffer an answer would wait for a later turn of the event loop, with
    // two wake-ups to turn the write notifier on and off; straight to the descriptor it usually
    // leaves at once in one system call. Whatever the kernel does not take goes through the
    // buffer, and TLS always does.
    qint64 sent = 0;
    if (!FTls && FSocket->bytesToWrite() == 0)
        sent = std::max<qint64>(0, ::send(int(FSocket->socketDescriptor()), bytes.constData(),
                                          size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
    if (sent < bytes.size())
        FSocket->write(bytes.constData() + sent, bytes.size() - sent);
}

void THttpConnection::Linger()
{
    // Closing with unread input makes the kernel reset the connection, and the client may lose
    // the answer that says why. So what still comes is read and dropped for a while, and the
    // connection closed when the client closes it or the time or amount is up.
    FLingering = true;
    disconnect(FSocket, &QTcpSocket::readyRead, this, nullptr);
    connect(FSocket, &QTcpSocket::readyRead, this, [this] {
        FLingerLeft -= FSocket->skip(FSocket->bytesAvailable());
        if (FLingerLeft <= 0)
            FSocket->abort();
    });
    FSocket->skip(FSocket->bytesAvailable());
    FTimer.stop();
    FTimerRole = TTimer::None;
    QTimer::singleShot(kLingerMs, FSocket, [socket = FSocket] { socket->abort(); });
    // Plain TCP can say "no more from here" while still reading, so a client that reads to the
    // end of the stream sees it once the answer is out.
    if (FTls)
        return;
    const auto halfClose = [this] {
        if (FSocket->bytesToWrite() == 0)
            ::shutdown(int(FSocket->socketDescriptor()), SHUT_WR);
    };
    connect(FSocket, &QTcpSocket::bytesWritten, this, halfClose);
    halfClose();
}

void THttpConnection::UpdateTimer()
{
    TTimer role = TTimer::None;
    int ms = 0;
    if (FLingering) {
        return;
    } else if (FSocket->bytesToWrite() > 0) {
        role = TTimer::Send;
        ms = FLimits.sendMs;
    } else if (FState == TState::Closing) {
        role = TTimer::None;
    } else if (FFirst || FState != TState::Head || FSocket->bytesAvailable() > 0) {
        role = TTimer::Request;
        ms = FLimits.headerMs;
    } else if (FSlots.empty()) {
        role = TTimer::Idle;
        ms = FLimits.idleMs;
    }
    if (role == FTimerRole && (role != TTimer::Idle || FTimer.isActive()))
        return;
    FTimerRole = role;
    if (role == TTimer::None)
        FTimer.stop();
    else
        FTimer.start(ms);
}

void THttpConnection::TimedOut()
{
    // A request that did not arrive in time, an idle keep-alive, or a client that does not take
    // its answers: in every case the connection is given up without a word.
    FState = TState::Closing;
    FSocket->abort();
    deleteLater();
}
