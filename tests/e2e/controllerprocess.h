// The installed program: matrix-controller copied into a folder of its own, with the
// Settings.ini it keeps beside itself, run as a process on the test's display.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TControllerProcess {
public:
    TControllerProcess() = default;
    ~TControllerProcess();
    TControllerProcess(const TControllerProcess &) = delete;
    TControllerProcess &operator=(const TControllerProcess &) = delete;

    // Copies the built program into a fresh folder and writes `settings` (empty: no file) there.
    bool install(const QString &settings, QString *error);
    bool start(const QProcessEnvironment &environment, QString *error);
    qint64 pid() const { return FProcess.processId(); }
    bool running() const { return FProcess.state() == QProcess::Running; }
    // True when the program ended by itself, with exit code 0, within the time.
    bool waitForExit(int timeoutMs);
    QString settings() const; // Settings.ini as the program left it, line ends normalised
    QString folder() const { return FDir.path(); }
    QString output() { return QString::fromLocal8Bit(FProcess.readAll()); }

    static QString Value(const QString &settings, const QString &section, const QString &key);

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};
