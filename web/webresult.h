// What an API request ends with: an HTTP status and a JSON body. Errors carry a stable code for
// scripts and the program's own failure text for people.
#pragma once

#include <QJsonObject>
#include <QString>

struct TWebResult {
    int status = 200;
    QJsonObject body;
};

enum class TApiError {
    BadJson,
    BadRequest,
    OutOfRange,
    Unauthorized,
    CrossOrigin,
    NotFound,
    NoSuchPreset,
    MethodNotAllowed,
    PoweredOff,
    BodyTooLarge,
    BadPreset,
    DeviceFailed,
    Offline,
    QueueFull,
    ConnectionLimit,
    Busy,
};

int HttpStatus(TApiError error);
QString ErrorCode(TApiError error);
QJsonObject ErrorObject(TApiError error, const QString &message);
TWebResult ErrorResult(TApiError error, const QString &message);
