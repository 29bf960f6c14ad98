#include "storedtags.h"

#include "profilefile.h"

QString TagSection(bool output, bool com, const QString &deviceMAC)
{
    const QString kind = output ? QStringLiteral("Output") : QStringLiteral("Input");
    return com ? QStringLiteral("Tag of %1 - COM").arg(kind)
               : QStringLiteral("Tag of %1 - TCP:").arg(kind) + deviceMAC;
}

QString TagKey(bool output, int k)
{
    return (output ? QStringLiteral("Out%1") : QStringLiteral("In%1")).arg(k);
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
