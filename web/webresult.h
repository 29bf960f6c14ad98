// What an API request ends with: an HTTP status and a JSON body. Errors carry a stable code for
// scripts (apierror.h, shared with matrixctl) and the program's own failure text for people.
#pragma once

#include "apierror.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct TWebResult {
    int status = 200;
    QJsonObject body;
    QByteArray json = {}; // the body already serialised, sent in place of `body` when not empty
};

int HttpStatus(TApiError error);
TWebResult ErrorResult(TApiError error, const QString &message);
