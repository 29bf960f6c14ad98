#include "jobfile.h"

#include "presetvalue.h"
#include "profilefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

const QString TJob::kComTags = QStringLiteral("COM");

namespace {
namespace Ini {
const QString DeviceList = QStringLiteral("TCP control device list");
const QString DeviceKey = QStringLiteral("Device No.");
const QString Selected = QStringLiteral("TCP control device");
const QString Name = QStringLiteral("Name");
const QString InputTags = QStringLiteral("Tag of Input - ");
const QString OutputTags = QStringLiteral("Tag of Output - ");
const QString TcpPrefix = QStringLiteral("TCP:");
const QString PresetNames = QStringLiteral("Pre-Setting name");
const QString PresetValues = QStringLiteral("Pre-Setting value");
const QString InputNames = QStringLiteral("In device name");
const QString InputNameKey = QStringLiteral("Device");
const QString DisplayNames = QStringLiteral("Out display name");
const QString DisplayNameKey = QStringLiteral("Display");
const QString Edid = QStringLiteral("EDID setting");
} // namespace Ini

namespace Field {
const QString Devices = QStringLiteral("devices");
const QString Selected = QStringLiteral("selectedDevice");
const QString Tags = QStringLiteral("tags");
const QString Inputs = QStringLiteral("inputs");
const QString Outputs = QStringLiteral("outputs");
const QString Presets = QStringLiteral("presets");
const QString Name = QStringLiteral("name");
const QString Routes = QStringLiteral("routes");
const QString InputNames = QStringLiteral("inputNames");
const QString DisplayNames = QStringLiteral("displayNames");
const QString Edid = QStringLiteral("edid");
} // namespace Field

constexpr int kJobVersion = 1;
const QString kVersionField = QStringLiteral("version");
const QString kEntrySeparator = QStringLiteral("] - [");
constexpr int kEntryMACField = 5;
const QRegularExpression kMAC(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$"),
                              QRegularExpression::CaseInsensitiveOption);

QString TagSectionName(bool input, const QString &owner)
{
    return (input ? Ini::InputTags : Ini::OutputTags) +
           (owner == TJob::kComTags ? owner : Ini::TcpPrefix + owner);
}

QString PresetKey(const QString &stem, int k)
{
    return stem + QString::number(k);
}

QJsonArray ToArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

template <size_t N> QJsonArray ToArray(const std::array<QString, N> &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// Readers of one field each; every failure names the field it was reading.
class TReader {
public:
    QString error;

    bool Fail(const QString &field, const QString &why)
    {
        if (error.isEmpty())
            error = field + QStringLiteral(": ") + why;
        return false;
    }
    bool Text(const QJsonValue &v, const QString &field, QString &out)
    {
        if (!v.isString())
            return Fail(field, QStringLiteral("must be a text"));
        out = v.toString();
        return true;
    }
    bool Texts(const QJsonValue &v, const QString &field, QStringList &out)
    {
        if (!v.isArray())
            return Fail(field, QStringLiteral("must be a list of texts"));
        const QJsonArray array = v.toArray();
        for (int i = 0; i < array.size(); ++i) {
            QString text;
            if (!Text(array[i], QStringLiteral("%1[%2]").arg(field).arg(i), text))
                return false;
            out << text;
        }
        return true;
    }
    template <size_t N>
    bool FixedTexts(const QJsonValue &v, const QString &field, std::array<QString, N> &out)
    {
        QStringList list;
        if (!Texts(v, field, list))
            return false;
        if (list.size() != qsizetype(N))
            return Fail(field, QStringLiteral("must hold %1 texts").arg(N));
        std::copy(list.begin(), list.end(), out.begin());
        return true;
    }
    bool Object(const QJsonValue &v, const QString &field, QJsonObject &out)
    {
        if (!v.isObject())
            return Fail(field, QStringLiteral("must be an object"));
        out = v.toObject();
        return true;
    }
};
} // namespace

namespace JobFile {
const QStringList &EdidKeys()
{
    static const QStringList keys{
        QStringLiteral("EDID mode"),        QStringLiteral("In of EDID mode"),
        QStringLiteral("Out of Copy EDID"), QStringLiteral("In of Copy EDID"),
        QStringLiteral("Out of Read EDID"), QStringLiteral("In of Download EDID")};
    return keys;
}

QString EntryMAC(const QString &entry)
{
    const QStringList fields = entry.split(kEntrySeparator);
    if (fields.size() <= kEntryMACField)
        return {};
    // Copied unchanged: the tag sections are named with the entry's own text.
    const QString mac = fields[kEntryMACField].trimmed();
    return kMAC.match(mac).hasMatch() ? mac : QString();
}

TJob Read(const TProfileFile &ini)
{
    TJob job;
    job.devices = ini.ReadList(Ini::DeviceList);
    job.selectedDevice = ini.ReadString(Ini::Selected, Ini::Name);
    QStringList owners{TJob::kComTags};
    for (const QString &entry : job.devices)
        if (const QString mac = EntryMAC(entry); !mac.isEmpty() && !owners.contains(mac))
            owners << mac;
    for (const QString &owner : owners) {
        TJob::TTags tags;
        bool any = false;
        for (int k = 1; k <= TJob::kPorts; ++k) {
            tags.inputs[size_t(k - 1)] =
                ini.ReadString(TagSectionName(true, owner), QStringLiteral("In%1").arg(k));
            tags.outputs[size_t(k - 1)] =
                ini.ReadString(TagSectionName(false, owner), QStringLiteral("Out%1").arg(k));
            any = any || !tags.inputs[size_t(k - 1)].isEmpty() ||
                  !tags.outputs[size_t(k - 1)].isEmpty();
        }
        if (any)
            job.tags.insert(owner, tags);
    }
    for (int k = 1; k <= TJob::kPresets; ++k) {
        TJob::TPreset &preset = job.presets[size_t(k - 1)];
        preset.name = ini.ReadString(Ini::PresetNames, PresetKey(QStringLiteral("Setting"), k),
                                     PresetKey(QStringLiteral("Setting"), k));
        const QStringList entries = ParsePresetValue(
            ini.ReadString(Ini::PresetValues, PresetKey(QStringLiteral("value"), k)));
        // An entry that is no input number goes out as 0, which an import refuses.
        for (int j = 0; j < TJob::kPorts; ++j)
            preset.routes[size_t(j)] = entries.value(j).toInt();
    }
    job.inputNames = ini.ReadList(Ini::InputNames);
    job.displayNames = ini.ReadList(Ini::DisplayNames);
    for (const QString &key : EdidKeys())
        job.edid.insert(key, ini.ReadString(Ini::Edid, key));
    return job;
}

QByteArray ToJson(const TJob &job)
{
    QJsonObject tags;
    for (auto it = job.tags.cbegin(); it != job.tags.cend(); ++it)
        tags.insert(it.key(), QJsonObject{{Field::Inputs, ToArray(it->inputs)},
                                          {Field::Outputs, ToArray(it->outputs)}});
    QJsonArray presets;
    for (const TJob::TPreset &preset : job.presets) {
        QJsonArray routes;
        for (int input : preset.routes)
            routes.append(input);
        presets.append(QJsonObject{{Field::Name, preset.name}, {Field::Routes, routes}});
    }
    QJsonObject edid;
    for (auto it = job.edid.cbegin(); it != job.edid.cend(); ++it)
        edid.insert(it.key(), *it);
    const QJsonObject root{{kVersionField, kJobVersion},
                           {Field::Devices, ToArray(job.devices)},
                           {Field::Selected, job.selectedDevice},
                           {Field::Tags, tags},
                           {Field::Presets, presets},
                           {Field::InputNames, ToArray(job.inputNames)},
                           {Field::DisplayNames, ToArray(job.displayNames)},
                           {Field::Edid, edid}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<TJob> FromJson(const QByteArray &json, QString *error)
{
    TReader r;
    TJob job;
    const auto failed = [&r, error] {
        if (error)
            *error = r.error;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        r.Fail(QStringLiteral("file"), QStringLiteral("not JSON (%1 at byte %2)")
                                           .arg(parseError.errorString())
                                           .arg(parseError.offset));
        return failed();
    }
    if (!document.isObject()) {
        r.Fail(QStringLiteral("file"), QStringLiteral("must hold one JSON object"));
        return failed();
    }
    const QJsonObject root = document.object();
    if (root.value(kVersionField).toInt(-1) != kJobVersion) {
        r.Fail(kVersionField, QStringLiteral("must be %1").arg(kJobVersion));
        return failed();
    }
    if (!r.Texts(root.value(Field::Devices), Field::Devices, job.devices))
        return failed();
    QStringList macs;
    for (int i = 0; i < job.devices.size(); ++i) {
        const QString mac = EntryMAC(job.devices[i]);
        if (mac.isEmpty()) {
            r.Fail(QStringLiteral("devices[%1]").arg(i),
                   QStringLiteral("not a device entry with a MAC address"));
            return failed();
        }
        macs << mac;
    }
    if (!r.Text(root.value(Field::Selected), Field::Selected, job.selectedDevice))
        return failed();
    if (!job.selectedDevice.isEmpty() && !job.devices.contains(job.selectedDevice)) {
        r.Fail(Field::Selected, QStringLiteral("not in the device list"));
        return failed();
    }

    QJsonObject tags;
    if (!r.Object(root.value(Field::Tags), Field::Tags, tags))
        return failed();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        const QString field = Field::Tags + QLatin1Char('.') + it.key();
        if (it.key() != TJob::kComTags && !macs.contains(it.key())) {
            r.Fail(field, QStringLiteral("unknown device (not in the device list)"));
            return failed();
        }
        QJsonObject set;
        TJob::TTags parsed;
        if (!r.Object(it.value(), field, set) ||
            !r.FixedTexts(set.value(Field::Inputs), field + QStringLiteral(".inputs"),
                          parsed.inputs) ||
            !r.FixedTexts(set.value(Field::Outputs), field + QStringLiteral(".outputs"),
                          parsed.outputs))
            return failed();
        job.tags.insert(it.key(), parsed);
    }

    const QJsonValue presets = root.value(Field::Presets);
    if (!presets.isArray() || presets.toArray().size() != TJob::kPresets) {
        r.Fail(Field::Presets, QStringLiteral("must be a list of %1 presets").arg(TJob::kPresets));
        return failed();
    }
    for (int p = 0; p < TJob::kPresets; ++p) {
        const QString field = QStringLiteral("presets[%1]").arg(p);
        QJsonObject preset;
        TJob::TPreset &parsed = job.presets[size_t(p)];
        if (!r.Object(presets.toArray()[p], field, preset) ||
            !r.Text(preset.value(Field::Name), field + QStringLiteral(".name"), parsed.name))
            return failed();
        const QJsonValue routes = preset.value(Field::Routes);
        if (!routes.isArray() || routes.toArray().size() != TJob::kPorts) {
            r.Fail(field + QStringLiteral(".routes"),
                   QStringLiteral("must be a list of %1 input numbers").arg(TJob::kPorts));
            return failed();
        }
        for (int k = 0; k < TJob::kPorts; ++k) {
            const QJsonValue input = routes.toArray()[k];
            const double n = input.toDouble(-1);
            if (!input.isDouble() || n != int(n) || n < 1 || n > TJob::kPorts) {
                r.Fail(QStringLiteral("%1.routes[%2]").arg(field).arg(k),
                       QStringLiteral("must be an input number 1 to %1").arg(TJob::kPorts));
                return failed();
            }
            parsed.routes[size_t(k)] = int(n);
        }
    }

    if (!r.Texts(root.value(Field::InputNames), Field::InputNames, job.inputNames) ||
        !r.Texts(root.value(Field::DisplayNames), Field::DisplayNames, job.displayNames))
        return failed();
    QJsonObject edid;
    if (!r.Object(root.value(Field::Edid), Field::Edid, edid))
        return failed();
    for (auto it = edid.constBegin(); it != edid.constEnd(); ++it) {
        const QString field = Field::Edid + QLatin1Char('.') + it.key();
        if (!EdidKeys().contains(it.key())) {
            r.Fail(field, QStringLiteral("unknown EDID selection"));
            return failed();
        }
        QString text;
        if (!r.Text(it.value(), field, text))
            return failed();
        job.edid.insert(it.key(), text);
    }
    return job;
}

QStringList Changes(const TJob &job, const TProfileFile &ini)
{
    const TJob now = Read(ini);
    QStringList lines;
    const auto quoted = [](const QString &text) {
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    if (now.devices != job.devices)
        lines << QStringLiteral("LAN device list: %1 entries -> %2 entries")
                     .arg(now.devices.size())
                     .arg(job.devices.size());
    if (!job.selectedDevice.isEmpty() && now.selectedDevice != job.selectedDevice)
        lines << QStringLiteral("LAN device in use: %1").arg(quoted(job.selectedDevice));
    for (auto it = job.tags.cbegin(); it != job.tags.cend(); ++it) {
        const TJob::TTags before = now.tags.value(it.key());
        for (int k = 0; k < TJob::kPorts; ++k) {
            if (before.inputs[size_t(k)] != it->inputs[size_t(k)])
                lines << QStringLiteral("Tags of %1: In%2 %3 -> %4")
                             .arg(it.key())
                             .arg(k + 1)
                             .arg(quoted(before.inputs[size_t(k)]), quoted(it->inputs[size_t(k)]));
            if (before.outputs[size_t(k)] != it->outputs[size_t(k)])
                lines << QStringLiteral("Tags of %1: Out%2 %3 -> %4")
                             .arg(it.key())
                             .arg(k + 1)
                             .arg(quoted(before.outputs[size_t(k)]),
                                  quoted(it->outputs[size_t(k)]));
        }
    }
    const auto routesText = [](const TJob::TPreset &p) {
        QStringList list;
        for (int input : p.routes)
            list << QString::number(input);
        return list.join(QLatin1Char(','));
    };
    for (int p = 0; p < TJob::kPresets; ++p) {
        const TJob::TPreset &before = now.presets[size_t(p)];
        const TJob::TPreset &after = job.presets[size_t(p)];
        if (before != after)
            lines << QStringLiteral("Preset %1: %2 %3 -> %4 %5")
                         .arg(p + 1)
                         .arg(quoted(before.name), routesText(before), quoted(after.name),
                              routesText(after));
    }
    if (now.inputNames != job.inputNames)
        lines << QStringLiteral("Known input names: %1")
                     .arg(job.inputNames.join(QStringLiteral(", ")));
    if (now.displayNames != job.displayNames)
        lines << QStringLiteral("Known display names: %1")
                     .arg(job.displayNames.join(QStringLiteral(", ")));
    for (auto it = job.edid.cbegin(); it != job.edid.cend(); ++it)
        if (now.edid.value(it.key()) != *it)
            lines << QStringLiteral("EDID %1: %2").arg(it.key(), quoted(*it));
    return lines;
}

void Write(const TJob &job, TProfileFile &ini)
{
    ini.WriteList(Ini::DeviceList, Ini::DeviceKey, job.devices);
    if (!job.selectedDevice.isEmpty())
        ini.WriteString(Ini::Selected, Ini::Name, job.selectedDevice);
    for (auto it = job.tags.cbegin(); it != job.tags.cend(); ++it) {
        const auto writeSet = [&ini, &it](bool input,
                                          const std::array<QString, TJob::kPorts> &set) {
            const QString section = TagSectionName(input, it.key());
            // A set of empty tags is no set: the file keeps no blank tag sections.
            if (std::all_of(set.begin(), set.end(),
                            [](const QString &t) { return t.trimmed().isEmpty(); })) {
                ini.EraseSection(section);
                return;
            }
            for (int k = 1; k <= TJob::kPorts; ++k)
                ini.WriteString(section,
                                (input ? QStringLiteral("In%1") : QStringLiteral("Out%1")).arg(k),
                                set[size_t(k - 1)]);
        };
        writeSet(true, it->inputs);
        writeSet(false, it->outputs);
    }
    for (int k = 1; k <= TJob::kPresets; ++k) {
        const TJob::TPreset &preset = job.presets[size_t(k - 1)];
        QStringList routes;
        for (int input : preset.routes)
            routes << QString::number(input);
        ini.WriteString(Ini::PresetNames, PresetKey(QStringLiteral("Setting"), k), preset.name);
        ini.WriteString(Ini::PresetValues, PresetKey(QStringLiteral("value"), k),
                        FormatPresetValue(routes));
    }
    ini.WriteList(Ini::InputNames, Ini::InputNameKey, job.inputNames);
    ini.WriteList(Ini::DisplayNames, Ini::DisplayNameKey, job.displayNames);
    for (auto it = job.edid.cbegin(); it != job.edid.cend(); ++it)
        ini.WriteString(Ini::Edid, it.key(), *it);
}
} // namespace JobFile
