// What the HTTP front asks of the service behind it, in the order a request is read: the head is
// judged before any of the body is taken off the wire, so a refused request costs its head only.
#pragma once

#include "httprequest.h"

#include <functional>
#include <optional>

class THttpApplication {
public:
    using TRespond = std::function<void(const THttpResponse &)>;

    virtual ~THttpApplication() = default;
    // An answer here is sent at once and the body, if any, is never read.
    virtual std::optional<THttpResponse> Screen(const THttpRequest &request) = 0;
    // The whole request; `respond` may be called later, once, from the event loop.
    virtual void Handle(const THttpRequest &request, TRespond respond) = 0;
    // A WebSocket upgrade: an answer refuses it, none hands the connection to the socket side.
    virtual std::optional<THttpResponse> ScreenUpgrade(const THttpRequest &request) = 0;
};
