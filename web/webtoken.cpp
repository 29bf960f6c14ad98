/*
 * Loads or makes the bearer token file, and checks an Authorization header against the token. A
 * new token is 24 random bytes from the system generator, base64url-encoded to 32 characters and
 * written through QSaveFile with owner-only permissions.
 */
#include "webtoken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// A multiple of 4, so fillRange fills it in quint32 words, and of 3, so base64 needs no padding:
// 24 bytes give 32 characters.
constexpr int kTokenBytes = 24;
const QByteArray kBearer = QByteArrayLiteral("bearer ");
} // namespace

QString DefaultTokenPath()
{
    // On Linux this is usually ~/.config/matrix-web/token.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("matrix-web/token"));
}

bool LoadOrCreateToken(const QString &path, TTokenFile *result, QString *error)
{
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Cannot read the token file %1: %2")
                         .arg(path, existing.errorString());
            return false;
        }
        // trimmed drops the newline written when the file was made.
        result->token = existing.readAll().trimmed();
        result->created = false;
        // An empty file, or one with a space inside, is refused rather than used.
        if (result->token.isEmpty() || result->token.contains(' ')) {
            *error = QStringLiteral("The token file %1 holds no token.").arg(path);
            return false;
        }
        return true;
    }
    QByteArray raw(kTokenBytes, Qt::Uninitialized);
    // The count is in quint32 words: 24 / 4 = 6.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()),
                                          kTokenBytes / sizeof(quint32));
    const QByteArray token =
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // A directory that cannot be made shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes a temporary file and renames it on commit, so a partly written token never
    // takes the path.
    QSaveFile file(path);
    // The permissions are set before the token is written, so it is never readable by others.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(token + '\n') < 0 || !file.commit()) {
        *error = QStringLiteral("Cannot write the token file %1: %2").arg(path, file.errorString());
        return false;
    }
    result->token = token;
    result->created = true;
    return true;
}

bool BearerMatches(const QByteArray &authorization, const QByteArray &token)
{
    // The scheme's name is case-insensitive; one or more spaces follow it.
    if (token.isEmpty() || authorization.size() <= kBearer.size() ||
        authorization.left(kBearer.size()).toLower() != kBearer)
        return false;
    // trimmed removes any extra spaces after "bearer " and trailing whitespace.
    const QByteArray given = authorization.mid(kBearer.size()).trimmed();
    // A length difference already makes diff nonzero. The loop runs over the whole token whatever
    // differs, and compares missing bytes of `given` as 0.
    unsigned diff = unsigned(given.size() ^ token.size());
    for (qsizetype i = 0; i < token.size(); ++i)
        diff |= unsigned(uchar(i < given.size() ? given[i] : 0) ^ uchar(token[i]));
    return diff == 0;
}
