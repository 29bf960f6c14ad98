/*
 * Maps each TApiError to a fixed snake_case code string and wraps that code with a message in a
 * JSON object.
 */
#include "apierror.h"

QString ErrorCode(TApiError error)
{
    // Each listed error returns its own code; Failed, and any value outside the listed ones, falls
    // through to "failed".
    switch (error) {
    case TApiError::BadJson:
        return QStringLiteral("bad_json");
    case TApiError::BadRequest:
        return QStringLiteral("bad_request");
    case TApiError::OutOfRange:
        return QStringLiteral("out_of_range");
    case TApiError::Unauthorized:
        return QStringLiteral("unauthorized");
    case TApiError::CrossOrigin:
        return QStringLiteral("cross_origin");
    case TApiError::NotFound:
        return QStringLiteral("not_found");
    case TApiError::NoSuchPreset:
        return QStringLiteral("no_such_preset");
    case TApiError::MethodNotAllowed:
        return QStringLiteral("method_not_allowed");
    case TApiError::PoweredOff:
        return QStringLiteral("powered_off");
    case TApiError::BodyTooLarge:
        return QStringLiteral("body_too_large");
    case TApiError::BadPreset:
        return QStringLiteral("bad_preset");
    case TApiError::DeviceFailed:
        return QStringLiteral("device_failed");
    case TApiError::Offline:
        return QStringLiteral("offline");
    case TApiError::QueueFull:
        return QStringLiteral("queue_full");
    case TApiError::ConnectionLimit:
        return QStringLiteral("connection_limit");
    case TApiError::Busy:
        return QStringLiteral("busy");
    case TApiError::Refused:
        return QStringLiteral("refused");
    case TApiError::NoAnswer:
        return QStringLiteral("no_answer");
    case TApiError::TimedOut:
        // This code is "timeout", not a snake_case form of the enum name.
        return QStringLiteral("timeout");
    case TApiError::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QJsonObject ErrorObject(TApiError error, const QString &message)
{
    // For example, NotFound with message "x" gives {"code":"not_found","message":"x"}.
    return {{QStringLiteral("code"), ErrorCode(error)}, {QStringLiteral("message"), message}};
}
