// The path of an API route: literal segments and variable ones, matched a segment at a time
// against the path as sent (still percent-encoded). A variable segment is written "{digits}"
// (one or more of 0-9), "{lower}" (one or more of a-z) or "{segment}" (one or more bytes other
// than '/').
#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <optional>
#include <vector>

class TPathPattern {
public:
    explicit TPathPattern(QByteArrayView pattern);

    // The variable segments of `path`, in order and as sent, when the whole path matches.
    std::optional<QByteArrayList> Match(QByteArrayView path) const;

private:
    enum class TKind { Literal, Digits, Lower, Segment };
    struct TPart {
        TKind kind = TKind::Literal;
        QByteArray text; // a literal segment's text
    };

    static bool Fits(const TPart &part, QByteArrayView segment);

    std::vector<TPart> FParts;
};
