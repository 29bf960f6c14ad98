// The bearer token that requests changing the matrix's state must carry.
#pragma once

#include <QByteArray>
#include <QString>

struct TTokenFile {
    QByteArray token;
    bool created = false; // made now: the caller prints it once
};

// Reads the token from `path`, or makes a new random one there that only this user can read.
// False with *error set when the file can be neither read nor made, or holds no token.
bool LoadOrCreateToken(const QString &path, TTokenFile *result, QString *error);
// Where the token goes when no --token-file is given.
QString DefaultTokenPath();
// True when an Authorization header value is "Bearer " (any case) + token; compares in constant
// time.
bool BearerMatches(const QByteArray &authorization, const QByteArray &token);
