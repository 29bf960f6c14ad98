// Job files: what an installer carries from one computer to the next, read from and written to
// the settings file as one JSON document. The LAN device list (and the device in use), each
// connection's sixteen port tags, the eight presets, the known input and display names and the
// EDID tab's selections. Everything is validated before anything is written: a bad file changes
// nothing, and its message names the field.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TProfileFile;

struct TJob {
    static constexpr int kPorts = 8;
    static constexpr int kPresets = 8;
    // The tag set of the serial connection is stored under this name; LAN devices by their MAC.
    static const QString kComTags;

    struct TTags {
        std::array<QString, kPorts> inputs;
        std::array<QString, kPorts> outputs;
        bool operator==(const TTags &) const = default;
    };
    struct TPreset {
        QString name;
        std::array<int, kPorts> routes{};
        bool operator==(const TPreset &) const = default;
    };

    QStringList devices;
    QString selectedDevice;
    QMap<QString, TTags> tags; // kComTags or a device MAC
    std::array<TPreset, kPresets> presets;
    QStringList inputNames;
    QStringList displayNames;
    QMap<QString, QString> edid; // "EDID setting" key -> selection text

    bool operator==(const TJob &) const = default;
};

namespace JobFile {
// The MAC of a LAN device entry ("[name] - [mode] - [IP] - ... - [MAC] - [...]"); empty when the
// entry does not have one.
QString EntryMAC(const QString &entry);

TJob Read(const TProfileFile &ini);
QByteArray ToJson(const TJob &job);
// Job files are a few kilobytes; anything past this is not one, and is refused unread.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// What an import reads from a job file.
struct TLoad {
    std::optional<TJob> job;
    // Why the file is refused (nothing is imported), with where: "line 12, column 9:
    // presets[2].routes[4]: must be an input number 1 to 8" (lines and columns from 1).
    QString error;
    // The members the job does not know, each with its line and what became of it ("imported
    // anyway" or "not imported", and why); the import goes on without them.
    QStringList notes;
};
// The job in `json`.
TLoad Parse(const QByteArray &json);
// The job in the file at `path`: a file over kMaxFileSize, or one that is not a regular file,
// is refused before any of it is read.
TLoad Load(const QString &path);
// One line for each thing the job would change in the settings file; empty when none.
QStringList Changes(const TJob &job, const TProfileFile &ini);
// Writes the job into the settings file (not flushed).
void Write(const TJob &job, TProfileFile &ini);
} // namespace JobFile
