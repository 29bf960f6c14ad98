// A throw-away certificate for a test's TLS server on 127.0.0.1, made by Debian's openssl.
#pragma once

#include <QProcess>
#include <QString>

namespace WebTest {

inline const QString kOpenssl = QStringLiteral("/usr/bin/openssl");

// cert.pem and key.pem in `folder`, a certificate for 127.0.0.1 signed by its own key. Empty
// when made; the reason otherwise.
inline QString MakeSelfSignedCertificate(const QString &folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(kOpenssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                   QStringLiteral("cert.pem")});
    constexpr int kOpensslMs = 30000;
    if (!openssl.waitForFinished(kOpensslMs) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return QStringLiteral("openssl made no certificate: ") +
               QString::fromLocal8Bit(openssl.readAllStandardError());
    return {};
}

} // namespace WebTest
