/*
 * Turns one operator text into a host and an optional port. A leading '[' takes the host up to the
 * first ']' and allows only ':PORT' after it. A text with exactly one colon splits at that colon.
 * Anything else is all host, a bare IPv6 address included. The host must not be empty, and a given
 * port must be a number from 1 to 65535; each failure goes through Fail, which fills the caller's
 * error text only when a pointer was passed.
 */
#include "hostport.h"

namespace {
constexpr uint kLowestPort = 1;
constexpr uint kHighestPort = 65535;

std::optional<THostPort> Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}
} // namespace

std::optional<THostPort> ParseHostPort(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    THostPort result;
    QString portText;
    bool portGiven = false;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Fail(error, QStringLiteral("'%1' has no closing ']'").arg(trimmed));
        result.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return Fail(error, QStringLiteral("'%1' after ']' is not :PORT").arg(rest));
        // A rest of just ':' counts as a port given, so '[::1]:' fails on its empty port text
        // instead of meaning no port.
        portGiven = !rest.isEmpty();
        portText = rest.mid(1);
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        result.host = trimmed.left(colon);
        portText = trimmed.mid(colon + 1);
        portGiven = true;
    } else {
        result.host = trimmed;
    }
    if (result.host.isEmpty())
        return Fail(error, QStringLiteral("no host given"));
    if (portGiven) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port < kLowestPort || port > kHighestPort)
            return Fail(error, QStringLiteral("port '%1' is not a number %2 to %3")
                                   .arg(portText)
                                   .arg(kLowestPort)
                                   .arg(kHighestPort));
        result.port = quint16(port);
    }
    return result;
}
