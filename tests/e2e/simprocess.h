// matrix-sim as a process of its own, as an operator would run it beside the program: its
// received-item log and its state file are what the tests read to see what the program sent.
#pragma once

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class TSimProcess {
public:
    TSimProcess() = default;
    ~TSimProcess();
    TSimProcess(const TSimProcess &) = delete;
    TSimProcess &operator=(const TSimProcess &) = delete;

    // Starts the simulator with these options (plus its log and state files) and waits for it
    // to report its endpoints.
    bool start(const QStringList &options, QString *error);
    QString ptyPath() const { return FPtyPath; }

    QMap<QString, QString> state() const;
    QString stateValue(const QString &key) const { return state().value(key); }
    // Log lines of 13-byte frames whose bytes 2 and 3 are these ("02 03"), in order.
    QStringList frames(const QString &commandBytes) const;
    QStringList log() const;

    // Polls until `done` answers true; false when it never did within the time.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs);

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    QString FPtyPath;
};

// The frame "A5 5B " + bytes 2..11 as the log writes it, without its checksum, for comparisons.
QString FramePrefix(const QString &bytes2to11);
