// Debian's chromium driven through chromedriver's WebDriver protocol: headless, a fresh profile,
// nothing downloaded, only 127.0.0.1 reached.
#pragma once

#include "webfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace WebTest {

// Start hands kChromium to chromedriver as the browser binary and runs kChromeDriver itself as a
// child process.
inline const QString kChromium = QStringLiteral("/usr/bin/chromium");
inline const QString kChromeDriver = QStringLiteral("/usr/bin/chromedriver");
// How WebDriver names an element reference in JSON.
inline constexpr char kElementKey[] = "element-6066-11e4-a52e-4f735466cecf";

// Start must come first, because it makes FHttp and FSession and every other call goes through
// them; a TBrowser holds one chromedriver process and at most one browser session.
class TBrowser {
public:
    // Empty when the browser is up; the reason otherwise. `extra`: more of chromium's switches.
    QString Start(int width, int height, const QStringList &extra = {})
    {
        FDriverPort = FreePort();
        FDriver.setProgram(kChromeDriver);
        FDriver.setArguments({QStringLiteral("--port=%1").arg(FDriverPort)});
        FDriver.start();
        if (!FDriver.waitForStarted(5000))
            return QStringLiteral("chromedriver did not start");
        FHttp = std::make_unique<THttpClient>(QHostAddress(QHostAddress::LocalHost), FDriverPort);
        // A started process may not be listening yet, so /status is polled up to 50 times, 100 ms
        // apart (about 5 s). If it never answers 200, the session request below fails and Start
        // returns that reason.
        for (int i = 0; i < 50 && Call("GET", "/status").status != 200; ++i)
            QTest::qWait(100);
        // --user-data-dir points at FProfile, an empty temporary directory, so each browser begins
        // with a fresh profile.
        QJsonArray args{QStringLiteral("--headless"),
                        QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--user-data-dir=") + FProfile.path(),
                        QStringLiteral("--window-size=%1,%2").arg(width).arg(height)};
        for (const QString &option : extra)
            args.append(option);
        const QJsonObject capabilities{
            {QStringLiteral("alwaysMatch"),
             QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                         {QStringLiteral("goog:chromeOptions"),
                          QJsonObject{{QStringLiteral("binary"), kChromium},
                                      {QStringLiteral("args"), args}}}}}};
        const THttpAnswer session =
            Call("POST", "/session", QJsonObject{{QStringLiteral("capabilities"), capabilities}});
        // The new session's id is read from value.sessionId. It is empty when the answer carries
        // none, and Start then returns the driver's body as the reason.
        FSession = session.json()[QStringLiteral("value")][QStringLiteral("sessionId")]
                       .toString()
                       .toUtf8();
        return FSession.isEmpty()
                   ? QStringLiteral("no browser session: ") + QString::fromUtf8(session.body)
                   : QString();
    }

    // The session is deleted only when Start made one. The driver is asked to end and is killed if
    // it has not ended after 3 s.
    ~TBrowser()
    {
        if (!FSession.isEmpty())
            Call("DELETE", "/session/" + FSession);
        FDriver.terminate();
        if (!FDriver.waitForFinished(3000))
            FDriver.kill();
    }

    void Open(const QString &url) { Session("POST", "/url", {{QStringLiteral("url"), url}}); }

    // The value a script returns; the script reads `args` as arguments[0], ...
    QJsonValue Run(const QString &script, const QJsonArray &args = {})
    {
        // The script runs synchronously, and the answer's "value" field is what it returned. A
        // script with no return statement gives null, which converts to false or an empty string.
        return Session("POST", "/execute/sync",
                       {{QStringLiteral("script"), script}, {QStringLiteral("args"), args}})
            .json()[QStringLiteral("value")];
    }

    // A real click: WebDriver refuses it (false) when the element is hidden or covered.
    bool Click(const QString &css)
    {
        const QByteArray id = Element(css);
        if (id.isEmpty())
            return false;
        // As a person would, the element is brought to the middle of the window first: one left
        // under the sticky header is in the window, but hidden.
        Run(QStringLiteral("arguments[0].scrollIntoView({block: 'center'});"),
            {QJsonObject{{QLatin1String(kElementKey), QString::fromLatin1(id)}}});
        // The empty object is still sent as a body, because Session passes withBody for every
        // POST.
        const THttpAnswer answer = Session("POST", "/element/" + id + "/click", QJsonObject());
        if (answer.status != 200)
            qWarning("click on %s refused: %s", qPrintable(css), answer.body.left(300).constData());
        return answer.status == 200;
    }

    bool Type(const QString &css, const QString &text)
    {
        const QByteArray id = Element(css);
        // False when the element is missing or the driver refuses to send the keys.
        return !id.isEmpty() &&
               Session("POST", "/element/" + id + "/value", {{QStringLiteral("text"), text}})
                       .status == 200;
    }

    void Reload() { Session("POST", "/refresh", QJsonObject()); }

    void Resize(int width, int height)
    {
        Session("POST", "/window/rect",
                {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    }

    bool Screenshot(const QString &path)
    {
        // The driver returns the PNG as base64 in "value". An empty decode, a failed open or a
        // short write all give false.
        const QByteArray png = QByteArray::fromBase64(
            Session("GET", "/screenshot").json()[QStringLiteral("value")].toString().toLatin1());
        QFile file(path);
        return !png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
    }

private:
    // The WebDriver id of the first element `css` selects; empty when there is none.
    QByteArray Element(const QString &css)
    {
        const QJsonObject found =
            Session("POST", "/element",
                    {{QStringLiteral("using"), QStringLiteral("css selector")},
                     {QStringLiteral("value"), css}})
                .json()[QStringLiteral("value")]
                .toObject();
        // An element that is not found comes back as a value holding "error". An answer whose
        // value is not an object converts to an empty object.
        if (found.isEmpty() || found.contains(QStringLiteral("error"))) {
            qWarning("no element %s", qPrintable(css));
            return {};
        }
        // An element reference is an object with one key (kElementKey), and its value is the id
        // used in /element/<id>/... paths.
        return found.begin().value().toString().toUtf8();
    }

    THttpAnswer Call(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {},
                     bool withBody = false)
    {
        // A body is sent when one is asked for or has fields. QJsonDocument of an empty object
        // gives "{}", so a POST with no fields still carries valid JSON.
        return FHttp->Request(method, path,
                              withBody || !body.isEmpty() ? QJsonDocument(body).toJson()
                                                          : QByteArray());
    }
    THttpAnswer Session(const QByteArray &method, const QByteArray &path,
                        const QJsonObject &body = {})
    {
        // Every session call is prefixed with /session/<FSession>, so it only reaches the browser
        // after Start has set FSession.
        return Call(method, "/session/" + FSession + path, body, method == "POST");
    }

    // Lives as long as the TBrowser, so the profile directory outlasts the browser that uses it.
    QTemporaryDir FProfile;
    QProcess FDriver;
    quint16 FDriverPort = 0;
    std::unique_ptr<THttpClient> FHttp;
    QByteArray FSession;
};

} // namespace WebTest
