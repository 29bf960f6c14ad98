/*
 * Serialises the status once for each new state and link pair; the empty key makes the first call
 * build it.
 */
#include "statuscache.h"

#include "statejson.h"

#include <QJsonDocument>

const QByteArray &TStatusCache::Json(const TDeviceState &state, bool online)
{
    const TKey key{state, online};
    if (FFor != key) {
        FJson = QJsonDocument(StateJson::Status(state, online)).toJson(QJsonDocument::Compact);
        FFor = key;
    }
    return FJson;
}
