// The stable error codes of the programs' JSON answers: matrix-web's API and matrixctl --json
// both answer a failure with {"error": {"code": ..., "message": ...}}, the code for scripts and
// the program's own failure text for people. One list, so a script reads both the same way.
#pragma once

#include <QJsonObject>
#include <QString>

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
    Refused,  // the matrix answered every attempt with its refusal status
    NoAnswer, // no reply to any attempt
    TimedOut, // the caller's time limit ended the command first
    Failed,   // a failure that is not the matrix's (a file that cannot be read or written)
};

QString ErrorCode(TApiError error);
QJsonObject ErrorObject(TApiError error, const QString &message);
