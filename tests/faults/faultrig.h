// One operator session for a fault case: a matrix-sim in this process, reached over 127.0.0.1 or
// its pty, and the main window in a folder of its own, with the power state already read.
// Reply waits last half a second (1 ms poll cycles) and the matrix reboots in a blink, so a case
// that times out five times costs seconds, not minutes.
#pragma once

#include "scripteddialogs.h"
#include "simulator.h"

#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

class TForm1;

enum class TWire { Tcp, Pty };

class TFaultRig {
public:
    static constexpr std::chrono::milliseconds kPollInterval{1};
    static constexpr int kRebootSilenceMs = 20;

    explicit TFaultRig(TWire wire);
    ~TFaultRig();
    TFaultRig(const TFaultRig &) = delete;
    TFaultRig &operator=(const TFaultRig &) = delete;

    // Simulator up, window shown and connected, power state known to be on.
    bool start(QString *error);

    TForm1 &form() { return *FForm; }
    mxsim::Simulator &sim() { return *FSim; }
    TWire wire() const { return FWire; }
    QString activity() const; // status bar panel 2
    QStringList messageBoxes() const { return FDialogs.texts(); }

    // The window's command operation on a harmless query; true when it says "Done".
    bool nextCommandWorks();

    // What the link reported while the case ran: its failure notifications as the operator
    // reads them, and how many transfers it declared complete.
    QStringList failureTexts;
    int transfersDone = 0;
    void forgetReports();

private:
    QString settingsText() const;

    TWire FWire;
    QTemporaryDir FDir;
    TScriptedDialogs FDialogs;
    std::unique_ptr<mxsim::Simulator> FSim;
    std::unique_ptr<TForm1> FForm;
};
