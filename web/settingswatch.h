// Says when the settings file may have changed: the desktop program saves by writing a new file
// and renaming it over the old one, which a watch on the file alone loses, so its folder is
// watched too; SIGHUP asks for a reload by hand (systemctl reload). Bursts come out as one.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

class TSettingsWatch : public QObject {
    Q_OBJECT
public:
    explicit TSettingsWatch(const QString &path, QObject *parent = nullptr);
    ~TSettingsWatch() override;
    TSettingsWatch(const TSettingsWatch &) = delete;
    TSettingsWatch &operator=(const TSettingsWatch &) = delete;

signals:
    void changed();

private:
    void Rewatch();

    QString FPath;
    QFileSystemWatcher FWatcher;
    QTimer FSettle;
    std::unique_ptr<QSocketNotifier> FHangup;
};
