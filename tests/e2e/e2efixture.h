// One operator session: a display, the simulated matrix as a process, the installed program on
// that display, and the operator's moves on the program's window.
#pragma once

#include "controllerprocess.h"
#include "simprocess.h"
#include "windowmap.h"
#include "xsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <functional>

namespace E2E {
const QString kWindowName = QStringLiteral("8x8 HDMI Matrix Controller");
constexpr int kWindowMs = 20000;
constexpr int kDialogMs = 10000;
// Moves that change only the screen get this long to be painted before the next look.
constexpr int kSettleMs = 400;
constexpr int kPopupClicks = 2; // clicks on a drop-down list before its popup is given up
// A failure text blinks for about 2.1 s before the panel settles in the alert colours.
constexpr int kBlinkMs = 2600;
// How long the window gets to show what a move changed.
constexpr int kLookMs = 5000;
enum class TTab { General, PortTag, Setting, EDIDCtrl, Advanced, FWUpgrade, Crosspoint, Log };
constexpr int kTabCount = 8;
// Room for the window at twice its size.
const QString kScaledScreen = QStringLiteral("2560x1600x24");

// A loopback address of this run's own, so that the matrix can listen on the fixed port 8000
// beside other runs on the same machine.
inline QString OwnLoopbackAddress()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QStringLiteral("127.77.%1.%2").arg((pid >> 8) % 256).arg(pid % 254 + 1);
}

inline QString ShotFolder()
{
    return QStringLiteral(MX_BINARY_DIR "/e2e-shots");
}

inline bool ToolsPresent(QString *missing)
{
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            *missing = QLatin1String(tool);
            return false;
        }
    return true;
}

class TSession {
public:
    TXSession x;
    TSimProcess sim;
    TControllerProcess program;
    QString window;

    // scale: the program's scale factor (QT_SCALE_FACTOR), as on a high-density screen; the
    // display grows with it.
    bool start(const QStringList &simOptions, const QString &settings, QString *error,
               int scale = 1)
    {
        if (scale != 1)
            x.setScreen(kScaledScreen);
        if (!x.start(error) || !sim.start(simOptions, error) || !program.install(settings, error))
            return false;
        QProcessEnvironment environment = x.environment();
        if (scale != 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        if (!program.start(environment, error))
            return false;
        window = x.waitForWindow(kWindowName, kWindowMs);
        if (window.isEmpty()) {
            *error = QStringLiteral("the window never showed: ") + program.output();
            return false;
        }
        QThread::msleep(kSettleMs);
        return true;
    }

    QImage look() const { return x.windowShot(window); }
    // Looks at the window until it shows what `seen` wants; the last look when it never did.
    bool lookUntil(const std::function<bool(const QImage &)> &seen, QImage *last = nullptr,
                   int timeoutMs = kLookMs) const
    {
        QImage shot;
        const bool shown = TSimProcess::waitFor([&] { return seen(shot = look()); }, timeoutMs);
        if (last)
            *last = shot;
        return shown;
    }
    bool click(QPoint at) const { return x.click(window, at); }

    bool showTab(TTab tab) const
    {
        const QList<int> centres = WindowProbe::TabCentres(look());
        const int index = int(tab);
        if (index >= centres.size())
            return false;
        const bool clicked = click({centres[index], WindowMap::kTabClickY});
        QThread::msleep(kSettleMs);
        return clicked;
    }

    // Opens a drop-down list and picks the entry `steps` places below the one it shows. The keys
    // wait for the list's popup window: sent before it holds the keyboard, one would be lost and
    // the pick would land a place short on a loaded machine.
    bool pickFromList(QPoint list, int steps) const
    {
        // A click that reaches a window still busy from the step before (a file just read, a
        // loaded machine) can be lost: with no popup after a while, the list is clicked again.
        QString popup;
        for (int attempt = 0; attempt < kPopupClicks && popup.isEmpty(); ++attempt) {
            if (!click(list))
                return false;
            popup = x.waitForPopup(window, kDialogMs / kPopupClicks);
        }
        if (popup.isEmpty())
            return false;
        QThread::msleep(kSettleMs);
        for (int i = 0; i < steps; ++i)
            if (!x.key(QStringLiteral("Down")))
                return false;
        const bool picked = x.key(QStringLiteral("Return")) && x.waitUntilGone(popup, kDialogMs);
        QThread::msleep(kSettleMs);
        return picked;
    }

    // A message box or file dialog over the window; empty when none came.
    QString waitForDialog(const QString &namePattern = QStringLiteral(".")) const
    {
        return x.waitForOtherWindow(namePattern, window, kDialogMs);
    }

    // Types a full path into the file dialog that has the focus and confirms it.
    bool answerFileDialog(const QString &dialog, const QString &path) const
    {
        QThread::msleep(kSettleMs);
        return x.focus(dialog) && x.key(QStringLiteral("ctrl+a")) && x.type(path) &&
               x.key(QStringLiteral("Return")) && x.waitUntilGone(dialog, kDialogMs);
    }

    // Answers a message box with its default button.
    bool acceptMessage(const QString &box) const
    {
        QThread::msleep(kSettleMs);
        return x.focus(box) && x.key(QStringLiteral("Return")) && x.waitUntilGone(box, kDialogMs);
    }

    bool keepShot(const QString &name) const
    {
        return x.saveWindowShot(window, ShotFolder() + QLatin1Char('/') + name);
    }

    // Closes the window as its close button would and waits for the program to end.
    bool closeProgram(int timeoutMs = kWindowMs)
    {
        return x.requestClose(window) && program.waitForExit(timeoutMs);
    }
};
} // namespace E2E
