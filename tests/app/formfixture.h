// A TForm1 in a folder of its own, talking to an in-process matrix-sim over 127.0.0.1 (and a
// pty when asked), with scripted message boxes and shortened delays.
#pragma once

#include "apptexts.h"
#include "comcontrol.h"
#include "connection.h"
#include "devicestatus.h"
#include "form1.h"
#include "generaltab.h"
#include "scripteddialogs.h"
#include "simulator.h"
#include "statusbar.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

class TFormFixture {
public:
    // Members are destroyed in reverse order, so the temporary folder outlives the form and the
    // simulator.
    QTemporaryDir dir;
    TScriptedDialogs dialogs;
    std::unique_ptr<mxsim::Simulator> sim;
    std::unique_ptr<TForm1> form;

    // Keeps the application running when a test's window closes.
    TFormFixture() { QApplication::setQuitOnLastWindowClosed(false); }
    ~TFormFixture()
    {
        if (form) {
            // Closing may ask; the answer lets it go.
            form->Flags().AppClosing = true;
            // The form goes before the simulator, so it drops its link while the simulator still
            // runs.
            form.reset();
        }
        sim.reset();
    }

    bool startSim(bool withPty = false)
    {
        mxsim::SimOptions options;
        // Port 0 lets the system choose; makeForm reads the chosen port back through tcpPort().
        options.tcpPort = 0;
        options.pty = withPty;
        sim = std::make_unique<mxsim::Simulator>(options);
        QString error;
        if (!sim->start(&error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        return true;
    }

    QString settingsPath() const { return dir.filePath(AppText::SettingsFileName); }

    void writeSettings(const QString &text) const
    {
        QFile file(settingsPath());
        // The settings are written as Latin-1 and replace the whole file.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toLatin1());
    }

    QString readSettings() const
    {
        QFile file(settingsPath());
        // A missing settings file reads as an empty string.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // CRLF becomes LF, so tests can compare with "\n".
        return QString::fromLatin1(file.readAll())
            .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    // The simulator as a known TCP device, as the settings file names it.
    static QString simEntry()
    {
        return QStringLiteral("[Sim] - [Static IP] - [127.0.0.1] - [0.0.0.0] - [255.0.0.0] - "
                              "[02-4D-58-00-00-01] - [Same Subnet]");
    }

    static QString tcpSettings()
    {
        // Mode=1, with the simulator's entry both as the current TCP device and as list entry 1.
        return QStringLiteral("[Control mode]\nMode=1\n[TCP control device]\nName=%1\n"
                              "[TCP control device list]\nDevice No.1=%1\n")
            .arg(simEntry());
    }

    void makeForm()
    {
        // Must come after startSim to pick up the simulator's port and pty. Without a simulator,
        // no device port is set and no serial port is offered.
        form = std::make_unique<TForm1>(dialogs, dir.path());
        form->setBlinkStep(1ms);
        // Blinking and toggle settling are shortened so the tests do not wait on them.
        TLinkTimings timings = form->COMControl().Timings();
        timings.toggleSettle = 0ms;
        form->COMControl().setTimings(timings);
        if (sim)
            form->COMControl().setDevicePort(sim->tcpPort());
        // Only the simulator's line is offered; the machine's own serial ports stay untouched.
        const QString pty = sim ? sim->ptyPath() : QString();
        form->Connection().setPortSource(
            [pty] { return pty.isEmpty() ? QStringList() : QStringList{pty}; });
    }

    bool show()
    {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    bool startAll(const QString &settings = tcpSettings(), bool withPty = false)
    {
        if (!startSim(withPty))
            return false;
        // A null settings string writes nothing and leaves the folder's file as it is. An empty
        // but non-null string still truncates the file.
        if (!settings.isNull())
            writeSettings(settings);
        makeForm();
        return show();
    }

    QString panel(int n) const { return form->StatusBar().PanelText(n); }

    // "CC:SS" of every 13-byte frame the simulator received, in order.
    QStringList commands() const
    {
        QStringList list;
        // Bytes 2 and 3 of each frame, as two uppercase hex digits each; for example, 02 03 gives
        // "02:03".
        for (const QByteArray &frame : sim->receivedFrames())
            list << QStringLiteral("%1:%2")
                        .arg(uint8_t(frame[2]), 2, 16, QLatin1Char('0'))
                        .arg(uint8_t(frame[3]), 2, 16, QLatin1Char('0'))
                        .toUpper();
        return list;
    }

    static uint16_t param1(const QByteArray &frame)
    {
        // Parameter 1 is little-endian in bytes 4 and 5: 03 00 gives 3.
        return uint16_t(uint8_t(frame[4]) | (uint8_t(frame[5]) << 8));
    }
};
