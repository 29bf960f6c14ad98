/*
 * Turns one "--limit NAME=VALUE" assignment into a store to the matching field of THttpLimits,
 * found through a table that pairs each dashed name with a pointer to that member. The table's
 * variant records whether the field is int or qint64, so Set can range-check the value before
 * storing it. Names lists the same table for the error text.
 */
#include "httplimits.h"

#include <variant>

namespace {
using TField = std::variant<qint64 THttpLimits::*, int THttpLimits::*>;

struct TNamedField {
    const char *name;
    TField field;
};

// Names() reports these entries in this order; a field of THttpLimits can be set from the command
// line only if it has an entry here.
const TNamedField kFields[] = {
    {"request-line", &THttpLimits::requestLine},
    {"header-bytes", &THttpLimits::headerBytes},
    {"header-count", &THttpLimits::headerCount},
    {"body", &THttpLimits::body},
    {"output", &THttpLimits::output},
    {"pipeline", &THttpLimits::pipeline},
    {"header-ms", &THttpLimits::headerMs},
    {"idle-ms", &THttpLimits::idleMs},
    {"send-ms", &THttpLimits::sendMs},
    {"connections", &THttpLimits::connections},
    {"per-client", &THttpLimits::perClient},
    {"token-reserve", &THttpLimits::tokenReserve},
    {"ws-message", &THttpLimits::wsMessage},
    {"ws-ping-ms", &THttpLimits::wsPingMs},
    {"ws-pong-ms", &THttpLimits::wsPongMs},
};
} // namespace

bool THttpLimits::Set(const QString &assignment, QString *error)
{
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(equals);
    bool ok = false;
    // Without an '=' (equals is -1) the whole assignment is the name and ok stays false, so a
    // known name alone fails as "wants a number"; with '=' first, the name is empty and matches no
    // entry.
    const qint64 value = equals > 0 ? assignment.mid(equals + 1).toLongLong(&ok) : 0;
    for (const TNamedField &entry : kFields) {
        if (name != QLatin1String(entry.name))
            continue;
        const bool isInt = std::holds_alternative<int THttpLimits::*>(entry.field);
        // Negative values are refused for every field. A value above INT_MAX is refused only for
        // int fields: "header-ms=3000000000" fails, while "body=3000000000" is stored.
        if (!ok || value < 0 || (isInt && value > INT_MAX)) {
            *error = QStringLiteral("--limit %1 wants a number, not %2")
                         .arg(name, assignment.mid(equals + 1));
            return false;
        }
        if (isInt)
            this->*std::get<int THttpLimits::*>(entry.field) = int(value);
        else
            this->*std::get<qint64 THttpLimits::*>(entry.field) = value;
        return true;
    }
    *error = QStringLiteral("--limit wants NAME=VALUE with a name of: %1")
                 .arg(Names().join(QStringLiteral(", ")));
    return false;
}

QStringList THttpLimits::Names()
{
    QStringList names;
    for (const TNamedField &entry : kFields)
        names << QString::fromLatin1(entry.name);
    return names;
}
