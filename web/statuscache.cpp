#include "statuscache.h"

#include "statejson.h"

#include <QJsonDocument>

const QByteArray &TStatusCache::Json(const TDeviceState &state, bool online)
{
    const TSource now{state, online};
    if (FSource != now) {
        FJson = QJsonDocument(StateJson::Status(state, online)).toJson(QJsonDocument::Compact);
        FSource = now;
    }
    return FJson;
}
