// A bare X display of the test's own (Xvfb, no window manager: windows sit where the program puts
// them, without frames) and the operator's hands on it: xdotool moves the pointer, clicks and
// types; import takes screenshots; x11-close asks a window to close as a close button would.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class TXSession {
public:
    TXSession() = default;
    ~TXSession();
    TXSession(const TXSession &) = delete;
    TXSession &operator=(const TXSession &) = delete;

    // Xvfb on a display number nobody uses.
    bool start(QString *error);
    // The screen Xvfb offers ("WIDTHxHEIGHTxDEPTH"), for a window larger than the usual one; set
    // before start.
    void setScreen(const QString &geometry) { FScreen = geometry; }
    QString display() const { return FDisplay; }
    // DISPLAY and a private XDG_RUNTIME_DIR for the programs run on this display.
    QProcessEnvironment environment() const;

    // Runs xdotool with these arguments; its standard output, or nothing when it failed.
    std::optional<QString> xdo(const QStringList &arguments, int timeoutMs = 15000) const;
    // Visible windows whose name matches the pattern (xdotool's regular expression).
    QStringList windows(const QString &namePattern) const;
    // The first visible window matching the pattern, waiting for it; empty when none came.
    QString waitForWindow(const QString &namePattern, int timeoutMs) const;
    // A visible window matching the pattern other than `except` (a dialog over the main window).
    QString waitForOtherWindow(const QString &namePattern, const QString &except,
                               int timeoutMs) const;
    // A visible window of the program's other than `except`, named or not: a drop-down list's
    // popup has no name.
    QString waitForPopup(const QString &except, int timeoutMs) const;
    bool waitUntilGone(const QString &window, int timeoutMs) const;
    QRect geometry(const QString &window) const;
    // The title a window manager shows (_NET_WM_NAME, read with xprop); empty when unset.
    QString windowManagerName(const QString &window) const;

    // Input, at positions relative to the window's top-left corner.
    bool click(const QString &window, QPoint at, int button = 1) const;
    bool doubleClick(const QString &window, QPoint at) const;
    bool focus(const QString &window) const; // gives a window the keyboard, as a click on it would
    bool
    key(const QString &keys) const; // to the window that has the focus, e.g. "Return", "ctrl+a"
    bool type(const QString &text) const; // typed into the window that has the focus

    QImage screenshot() const;                      // the whole screen
    QImage windowShot(const QString &window) const; // the window's rectangle of it
    bool saveWindowShot(const QString &window, const QString &path) const;

    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    bool requestClose(const QString &window) const;

private:
    QStringList windowsMatching(const QString &property, const QString &pattern) const;
    QString waitForWindowOtherThan(const QString &property, const QString &pattern,
                                   const QString &except, int timeoutMs) const;
    std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs,
                               QByteArray *raw = nullptr) const;

    QString FDisplay;
    QString FScreen = QStringLiteral("1280x1024x24");
    std::unique_ptr<QTemporaryDir> FRuntimeDir;
    std::unique_ptr<QProcess> FServer;
};
