// GET /api/v1/status is what panels and scripts ask for most, and its answer changes only with
// the state the session keeps and the link: it is kept serialised and made again only when
// either differs from what it was made from.
#pragma once

#include "devicestate.h"

#include <QByteArray>
#include <optional>

class TStatusCache {
public:
    // The status as JSON text, the same as StateJson::Status gives.
    const QByteArray &Json(const TDeviceState &state, bool online);

private:
    struct TSource {
        TDeviceState state;
        bool online = false;
        bool operator==(const TSource &) const = default;
    };
    std::optional<TSource> FSource;
    QByteArray FJson;
};
