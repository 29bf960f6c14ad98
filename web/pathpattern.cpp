/*
 * Matches URL paths against patterns such as "/api/v1/status". The constructor splits the pattern
 * into literal and wildcard parts. Match then walks the path one segment per part, and each
 * segment must start with '/' and fit its part. Segments matched by wildcards are returned in
 * order, and the path must be fully used up.
 */
#include "pathpattern.h"

#include <algorithm>

namespace {
constexpr char kSeparator = '/';

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
} // namespace

TPathPattern::TPathPattern(QByteArrayView pattern)
{
    // Every segment follows a separator: "/api/v1/status" is "api", "v1", "status".
    for (const QByteArray &segment : pattern.toByteArray().split(kSeparator).mid(1)) {
        if (segment == "{digits}")
            FParts.push_back({TKind::Digits, {}});
        else if (segment == "{lower}")
            FParts.push_back({TKind::Lower, {}});
        else if (segment == "{segment}")
            FParts.push_back({TKind::Segment, {}});
        else
            FParts.push_back({TKind::Literal, segment});
    }
}

bool TPathPattern::Fits(const TPart &part, QByteArrayView segment)
{
    switch (part.kind) {
    case TKind::Literal:
        return segment == part.text;
    case TKind::Digits:
        return !segment.isEmpty() && std::all_of(segment.begin(), segment.end(), IsDigit);
    case TKind::Lower:
        return !segment.isEmpty() && std::all_of(segment.begin(), segment.end(), IsLower);
    case TKind::Segment:
        break;
    }
    // A {segment} part takes any segment except an empty one.
    return !segment.isEmpty();
}

std::optional<QByteArrayList> TPathPattern::Match(QByteArrayView path) const
{
    QByteArrayList captures;
    qsizetype at = 0;
    for (const TPart &part : FParts) {
        // Each part needs a '/' at the current position. Against "/api/{digits}", the path "/api"
        // fails here at the second part, and "/api/7" captures "7".
        if (at >= path.size() || path[at] != kSeparator)
            return std::nullopt;
        ++at;
        qsizetype end = path.indexOf(kSeparator, at);
        if (end < 0)
            end = path.size();
        const QByteArrayView segment = path.sliced(at, end - at);
        if (!Fits(part, segment))
            return std::nullopt;
        if (part.kind != TKind::Literal)
            captures.append(segment.toByteArray());
        at = end;
    }
    // Text left after the last part means no match, so "/api/7/" fails.
    if (at != path.size())
        return std::nullopt;
    return captures;
}
