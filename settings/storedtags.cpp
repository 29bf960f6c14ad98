/*
 * Builds the section and key names for one connection's port tags and reads all eight input and
 * output tags of that connection.
 */
#include "storedtags.h"

#include "profilefile.h"
#include "settingsschema.h"

QString TagSection(bool output, bool com, const QString &deviceMAC)
{
    // An output section for a TCP device with MAC m is "Tag of Output - TCP:" + m; the MAC is
    // ignored for the serial link.
    return (output ? Ini::OutputTagSectionPrefix : Ini::InputTagSectionPrefix) +
           (com ? Ini::ComTagOwner : Ini::TcpTagOwnerPrefix + deviceMAC);
}

QString TagKey(bool output, int k)
{
    return (output ? Ini::OutputTagKey : Ini::InputTagKey).arg(k);
}

TStoredTags ReadStoredTags(const TProfileFile &file, bool com, const QString &deviceMAC)
{
    TStoredTags tags;
    const QString inputs = TagSection(false, com, deviceMAC);
    const QString outputs = TagSection(true, com, deviceMAC);
    for (int k = 1; k <= StoredTagPorts; ++k) {
        tags.inputs[size_t(k - 1)] = file.ReadString(inputs, TagKey(false, k));
        tags.outputs[size_t(k - 1)] = file.ReadString(outputs, TagKey(true, k));
    }
    return tags;
}
