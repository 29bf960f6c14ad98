// Two complete, realistic settings files' worth of values (every section the window saves, about
// a hundred keys) and the save that writes one of them the way the window's save does: plain
// keys replaced in place, lists erased and written anew.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TProfileFile;

enum class TContent { A, B };

struct TSettingValue {
    QString section;
    QString key;
    QString value;
};

// Every value the save writes, lists included, in the order it writes them.
QList<TSettingValue> SettingsValues(TContent content);
QStringList SettingsSections();
// Writes one content and flushes; false when the flush is refused.
bool SaveSettingsContent(const QString &path, TContent content);
// Writes one content into an open file without flushing (for callers that add more first).
void WriteSettingsContent(TProfileFile &file, TContent content);
