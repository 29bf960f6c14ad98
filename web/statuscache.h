// GET /api/v1/status as sent, kept serialised: the service's most frequent read costs one
// comparison of the known state, and the JSON is made again only when the state or the link
// changed since the last answer.
#pragma once

#include "matrixstate.h"

#include <QByteArray>
#include <optional>

class TStatusCache {
public:
    const QByteArray &Json(const TDeviceState &state, bool online);

private:
    struct TKey {
        TDeviceState state;
        bool online = false;
        bool operator==(const TKey &) const = default;
    };
    std::optional<TKey> FFor;
    QByteArray FJson;
};
