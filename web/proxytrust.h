// Which peers are proxies whose forwarding headers are believed, and what a request looks like
// from the client's side once they are: its address, scheme and host. A proxy on the same
// machine (a loopback peer) is trusted unless the list is given; headers from anyone else are
// ignored, so a client cannot claim another address.
#pragma once

#include "httprequest.h"

#include <QHostAddress>
#include <QList>
#include <QPair>

class TProxyTrust {
public:
    TProxyTrust();

    // "ADDR", "ADDR/BITS" or "none"; the first call replaces the default (loopback).
    bool Add(const QString &text, QString *error);
    bool Trusted(const QHostAddress &peer) const;
    // Fills the request's client, proxied, scheme and host from its peer and headers.
    void Resolve(THttpRequest &request, bool tls) const;

private:
    QList<QPair<QHostAddress, int>> FSubnets;
    bool FDefault = true;
};
