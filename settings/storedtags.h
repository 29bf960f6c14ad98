// The port tags of one connection as the settings file holds them, read without any window.
// The serial link has one set; each TCP device has its own, keyed by its MAC address.
#pragma once

#include <QString>
#include <array>

class TProfileFile;

inline constexpr int StoredTagPorts = 8;

struct TStoredTags {
    std::array<QString, StoredTagPorts> inputs;
    std::array<QString, StoredTagPorts> outputs;
};

// "Tag of Input - COM" or "Tag of Input - TCP:" + MAC (outputs alike).
QString TagSection(bool output, bool com, const QString &deviceMAC);
// Keys "In1" ... "In8" and "Out1" ... "Out8".
QString TagKey(bool output, int k);
TStoredTags ReadStoredTags(const TProfileFile &file, bool com, const QString &deviceMAC);
