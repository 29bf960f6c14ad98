/*
 * Maps each API error code to an HTTP status, and wraps a code and message into the JSON body
 * {"error": ...} that ErrorResult returns.
 */
#include "webresult.h"

int HttpStatus(TApiError error)
{
    switch (error) {
    case TApiError::BadJson:
    case TApiError::BadRequest:
    case TApiError::OutOfRange:
        return 400;
    case TApiError::Unauthorized:
        return 401;
    case TApiError::CrossOrigin:
        return 403;
    case TApiError::NotFound:
    case TApiError::NoSuchPreset:
        return 404;
    case TApiError::MethodNotAllowed:
        return 405;
    case TApiError::PoweredOff:
        return 409;
    case TApiError::BodyTooLarge:
        return 413;
    case TApiError::BadPreset:
        return 422;
    case TApiError::Failed:
        return 500;
    case TApiError::DeviceFailed:
    case TApiError::Refused:
    case TApiError::NoAnswer:
        return 502;
    case TApiError::TimedOut:
        return 504;
    // These four leave the switch and get 503, as does any value outside the listed enumerators.
    case TApiError::Offline:
    case TApiError::QueueFull:
    case TApiError::ConnectionLimit:
    case TApiError::Busy:
        break;
    }
    return 503;
}

TWebResult ErrorResult(TApiError error, const QString &message)
{
    // ErrorObject builds the inner object from the code and the message.
    return {HttpStatus(error), {{QStringLiteral("error"), ErrorObject(error, message)}}};
}
