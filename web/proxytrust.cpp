/*
 * Decides whether the connection's peer is a proxy to believe and, if so, rewrites the request's
 * client address, scheme and host from its forwarding headers. Add builds the subnet list and
 * drops the loopback default on its first call. Trusted checks a peer against that list. Resolve
 * first fills every field from the direct connection and only then overrides them from the last
 * element of Forwarded, or of X-Forwarded-* when Forwarded is absent. The last element is the one
 * the nearest proxy appended.
 */
#include "proxytrust.h"

namespace {
// Prefix lengths for an address given without /BITS, so that a full-length prefix matches that one
// address.
constexpr int kV4Bits = 32;
constexpr int kV6Bits = 128;

// The last element of a comma-separated list: what the nearest proxy added.
QByteArray LastOf(const QByteArray &list)
{
    const qsizetype comma = list.lastIndexOf(',');
    return (comma < 0 ? list : list.mid(comma + 1)).trimmed();
}

QByteArray Unquoted(QByteArray value)
{
    value = value.trimmed();
    // The size check keeps a lone '"' from counting as both the opening and the closing quote.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// A "for" node of Forwarded or an X-Forwarded-For entry: "1.2.3.4", "[v6]", "[v6]:port",
// "1.2.3.4:port"; unknown or obfuscated names give a null address.
QHostAddress NodeAddress(QByteArray node)
{
    node = Unquoted(node);
    if (node.startsWith('[')) {
        // "[::1]:8080" becomes "::1".
        node = node.mid(1, node.indexOf(']') - 1);
    } else if (node.count(':') == 1) {
        node = node.left(node.indexOf(':'));
    }
    // Names such as "unknown" or "_hidden" do not parse as addresses and give a null QHostAddress.
    return QHostAddress(QString::fromLatin1(node));
}

// The parameters of the last element of a Forwarded header.
QList<QPair<QByteArray, QByteArray>> ForwardedPairs(const QByteArray &header)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray &part : LastOf(header).split(';')) {
        const qsizetype equals = part.indexOf('=');
        // A part with no '=' or an empty name is skipped; names are lowercased, values only
        // unquoted.
        if (equals > 0)
            pairs.append({part.left(equals).trimmed().toLower(), Unquoted(part.mid(equals + 1))});
    }
    return pairs;
}
} // namespace

TProxyTrust::TProxyTrust() = default;

bool TProxyTrust::Add(const QString &text, QString *error)
{
    // The first call clears the loopback default, so given addresses replace it rather than adding
    // to it.
    if (FDefault) {
        FDefault = false;
        FSubnets.clear();
    }
    // "none" leaves the list empty, so Trusted is false for every peer.
    if (text == QLatin1String("none"))
        return true;
    QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
    if (subnet.first.isNull()) {
        const QHostAddress single(text);
        if (single.isNull()) {
            *error = QStringLiteral("--trusted-proxy wants ADDR[/BITS] or none, not %1").arg(text);
            return false;
        }
        subnet = {single, single.protocol() == QAbstractSocket::IPv6Protocol ? kV6Bits : kV4Bits};
    }
    FSubnets.append(subnet);
    return true;
}

bool TProxyTrust::Trusted(const QHostAddress &peer) const
{
    // With no list given, only loopback peers are proxies.
    if (FDefault)
        return peer.isLoopback();
    for (const auto &subnet : FSubnets)
        if (peer.isInSubnet(subnet))
            return true;
    return false;
}

void TProxyTrust::Resolve(THttpRequest &request, bool tls) const
{
    // These direct-connection values are set before the trust check, so an untrusted peer's
    // headers are never read.
    request.client = request.peer;
    request.scheme = tls ? "https" : "http";
    request.host = request.header("host");
    request.proxied = false;
    if (!Trusted(request.peer))
        return;
    QByteArray forwardedFor, proto, host;
    const QByteArray forwarded = request.header("forwarded");
    // Forwarded wins outright; X-Forwarded-* are read only when it is absent, never mixed with it.
    if (!forwarded.isEmpty()) {
        for (const auto &[name, value] : ForwardedPairs(forwarded)) {
            if (name == "for")
                forwardedFor = value;
            else if (name == "proto")
                proto = value.toLower();
            else if (name == "host")
                host = value;
        }
    } else {
        forwardedFor = LastOf(request.header("x-forwarded-for"));
        proto = LastOf(request.header("x-forwarded-proto")).toLower();
        host = LastOf(request.header("x-forwarded-host"));
    }
    // A trusted peer that sent no forwarding headers counts as a direct client, and proxied stays
    // false.
    if (forwardedFor.isEmpty() && proto.isEmpty() && host.isEmpty())
        return;
    request.proxied = true;
    const QHostAddress client = NodeAddress(forwardedFor);
    // An obfuscated or missing "for" is still a relayed client, never the proxy itself.
    request.client = client.isNull() ? QHostAddress() : client;
    // Any other proto value keeps the connection's own scheme.
    if (proto == "http" || proto == "https")
        request.scheme = proto;
    if (!host.isEmpty())
        request.host = host;
}
