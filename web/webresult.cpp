#include "webresult.h"

namespace {
struct TErrorKind {
    int status;
    const char *code;
};

TErrorKind Kind(TApiError error)
{
    switch (error) {
    case TApiError::BadJson:
        return {400, "bad_json"};
    case TApiError::BadRequest:
        return {400, "bad_request"};
    case TApiError::OutOfRange:
        return {400, "out_of_range"};
    case TApiError::Unauthorized:
        return {401, "unauthorized"};
    case TApiError::CrossOrigin:
        return {403, "cross_origin"};
    case TApiError::NotFound:
        return {404, "not_found"};
    case TApiError::NoSuchPreset:
        return {404, "no_such_preset"};
    case TApiError::MethodNotAllowed:
        return {405, "method_not_allowed"};
    case TApiError::PoweredOff:
        return {409, "powered_off"};
    case TApiError::BodyTooLarge:
        return {413, "body_too_large"};
    case TApiError::BadPreset:
        return {422, "bad_preset"};
    case TApiError::DeviceFailed:
        return {502, "device_failed"};
    case TApiError::Offline:
        return {503, "offline"};
    case TApiError::QueueFull:
        return {503, "queue_full"};
    case TApiError::ConnectionLimit:
        return {503, "connection_limit"};
    case TApiError::Busy:
        break;
    }
    return {503, "busy"};
}
} // namespace

int HttpStatus(TApiError error)
{
    return Kind(error).status;
}

QString ErrorCode(TApiError error)
{
    return QString::fromLatin1(Kind(error).code);
}

QJsonObject ErrorObject(TApiError error, const QString &message)
{
    return {{QStringLiteral("code"), ErrorCode(error)}, {QStringLiteral("message"), message}};
}

TWebResult ErrorResult(TApiError error, const QString &message)
{
    return {HttpStatus(error), {{QStringLiteral("error"), ErrorObject(error, message)}}};
}
