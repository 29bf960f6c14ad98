// What an API request ends with: an HTTP status and a JSON body. Errors carry a stable code for
// scripts (apierror.h, shared with matrixctl) and the program's own failure text for people.
#pragma once

#include "apierror.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct TWebResult {
    TWebResult() = default;
    TWebResult(int code, QJsonObject object) : status(code), body(std::move(object)) {}
    // An answer kept ready: its body already serialised, sent as it is.
    static TWebResult Serialized(int code, QByteArray text);

    int status = 200;
    QJsonObject body;
    QByteArray json; // when not null, the body as sent, in place of `body`
};

int HttpStatus(TApiError error);
TWebResult ErrorResult(TApiError error, const QString &message);
