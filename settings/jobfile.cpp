/*
 * Moves a job (device list, selected device, per-owner tags, presets, known names, EDID
 * selections) between the settings file and a versioned JSON document. Read and Write map a job to
 * and from the profile file, while ToJson and Parse map it to and from JSON. Parse checks every
 * field, stops at the first error and collects notes for members it drops. Load feeds a
 * size-limited file to Parse, and Changes compares a job with the file's current contents so they
 * can be shown before Write.
 */
#include "jobfile.h"

#include "jsonpositions.h"
#include "presetfile.h"
#include "presetvalue.h"
#include "profilefile.h"
#include "regularfile.h"
#include "settingsschema.h"
#include "storedtags.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The job's key for COM tags is the settings file's own COM owner name, so that key passes through
// both directions unchanged.
const QString TJob::kComTags = Ini::ComTagOwner;

namespace {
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

// Parse refuses any other version, and ToJson always writes this one.
constexpr int kJobVersion = 1;
const QString kVersionField = QStringLiteral("version");
const QString kEntrySeparator = QStringLiteral("] - [");
// Index into the entry's fields split by kEntrySeparator: the sixth field holds the MAC address.
constexpr int kEntryMACField = 5;
// Six hex pairs joined by hyphens, either letter case, matching the whole text, as in
// "00-1A-2B-3C-4D-5E".
const QRegularExpression kMAC(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$"),
                              QRegularExpression::CaseInsensitiveOption);

// The settings file's tag section of a job's tag owner (kComTags or a device MAC).
QString TagSectionName(bool input, const QString &owner)
{
    // TagSection gets the inverted flag, and ReadTags and Write pass the inverted flag to TagKey
    // too; any new caller must keep the same inversion.
    return TagSection(!input, owner == TJob::kComTags, owner);
}

QJsonArray ToArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// Empty texts are appended too, so the array keeps all N positions.
template <size_t N> QJsonArray ToArray(const std::array<QString, N> &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// Reads one owner's input and output tags, port 1 first, from the two sections TagSectionName
// gives.
TJob::TTags ReadTags(const TProfileFile &ini, const QString &owner)
{
    TJob::TTags tags;
    for (int k = 1; k <= TJob::kPorts; ++k) {
        tags.inputs[size_t(k - 1)] = ini.ReadString(TagSectionName(true, owner), TagKey(false, k));
        tags.outputs[size_t(k - 1)] = ini.ReadString(TagSectionName(false, owner), TagKey(true, k));
    }
    return tags;
}

// Readers of one field each; every failure names the field it was reading and where it stands.
class TReader {
public:
    explicit TReader(const QByteArray &json) : FJson(json) {}

    QString error;
    QStringList notes;

    // Only the first failure is kept; later calls still return false, so a caller can write return
    // Fail(...).
    bool Fail(const QString &field, const QString &why)
    {
        // The message joins position, field path and reason with ": ".
        if (error.isEmpty())
            error = PositionOf(Positions(), field).text() + QStringLiteral(": ") + field +
                    QStringLiteral(": ") + why;
        return false;
    }
    // A note never stops the parse; it records the field's line and what became of it.
    void Note(const QString &field, const QString &what)
    {
        notes << QStringLiteral("line %1: %2: %3")
                     .arg(PositionOf(Positions(), field).line)
                     .arg(field, what);
    }
    // Notes each member of `object` that is not one of `known`.
    void NoteUnknown(const QJsonObject &object, const QString &path, const QStringList &known,
                     const QString &what)
    {
        // Keys are compared exactly, and the path prefix makes a note name the member in full,
        // such as "presets[0].colour".
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (!known.contains(it.key()))
                Note(path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key(), what);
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
            // Each element gets an indexed field name, such as "devices[3]", so a failure points
            // at the element.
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
        // The count must match exactly: one text short or one over fails.
        if (list.size() != qsizetype(N))
            return Fail(field, QStringLiteral("must hold %1 texts").arg(N));
        // The sizes are already equal here, so the copy fills out exactly.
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

private:
    // Found only when a message needs them: a good file is not scanned twice.
    const QHash<QString, TTextPosition> &Positions()
    {
        // Computed on the first message and reused after. FJson is a reference to Parse's bytes,
        // so a reader must not outlive them.
        if (!FPositions)
            FPositions = JsonPositions(FJson);
        return *FPositions;
    }

    const QByteArray &FJson;
    std::optional<QHash<QString, TTextPosition>> FPositions;
};

// Members a job does not know. A job file may be someone's own work, or come from a later version
// of the program; what it holds beyond a job is listed in the import's result, never silently
// dropped, and decided so that no guess is written into the settings file:
// - a root member, or a member of a preset or of a tag set, that is no part of a job: not imported
//   (nothing in the settings file is made from it); the rest imports;
// - tags of a MAC address that is not in the device list: imported anyway (harmless: tag sections
//   are kept by MAC and apply once that device is added; nothing else reads them);
// - tags of an owner that is neither COM nor a MAC address: not imported (no connection would
//   ever read such a section);
// - an EDID key that is not one of the six selections: not imported (that section also holds
//   this computer's EDID file paths, which a job must not set).
const QString kNotPartOfJob = QStringLiteral("not part of a job; not imported");
// The members NoteUnknown accepts at the root. A new root member must be added here as well as to
// ToJson and Parse, or imports would note it as not part of a job.
const QStringList kRootFields{kVersionField,  Field::Devices,    Field::Selected,     Field::Tags,
                              Field::Presets, Field::InputNames, Field::DisplayNames, Field::Edid};
} // namespace

namespace JobFile {
QString EntryMAC(const QString &entry)
{
    // An entry with fewer than six fields has no MAC and gives an empty text.
    const QStringList fields = entry.split(kEntrySeparator);
    if (fields.size() <= kEntryMACField)
        return {};
    // Copied unchanged: the tag sections are named with the entry's own text.
    const QString mac = fields[kEntryMACField].trimmed();
    // A sixth field that is no MAC also gives an empty text. Parse refuses such an entry, and Read
    // does not take it as a tag owner.
    return kMAC.match(mac).hasMatch() ? mac : QString();
}

TJob Read(const TProfileFile &ini)
{
    TJob job;
    job.devices = ini.ReadList(Ini::DeviceListSection);
    job.selectedDevice = ini.ReadString(Ini::SelectedDeviceSection, Ini::NameKey);
    // COM is always an owner. Each MAC is added once, even when two entries share it.
    QStringList owners{TJob::kComTags};
    for (const QString &entry : job.devices)
        if (const QString mac = EntryMAC(entry); !mac.isEmpty() && !owners.contains(mac))
            owners << mac;
    for (const QString &owner : owners) {
        const TJob::TTags tags = ReadTags(ini, owner);
        // An owner whose tags all equal the default TTags is left out, so an export carries only
        // tag sets that hold something.
        if (tags != TJob::TTags())
            job.tags.insert(owner, tags);
    }
    for (int k = 1; k <= TJob::kPresets; ++k) {
        TJob::TPreset &preset = job.presets[size_t(k - 1)];
        // A preset with no stored name gets DefaultPresetName(k).
        preset.name =
            ini.ReadString(Ini::PresetNameSection, Ini::PresetNameKey.arg(k), DefaultPresetName(k));
        const QStringList entries =
            ParsePresetValue(ini.ReadString(Ini::PresetValueSection, Ini::PresetValueKey.arg(k)));
        // An entry that is no input number goes out as 0, which an import refuses.
        for (int j = 0; j < TJob::kPorts; ++j)
            preset.routes[size_t(j)] = entries.value(j).toInt();
    }
    job.inputNames = ini.ReadList(Ini::InputNamesSection);
    job.displayNames = ini.ReadList(Ini::DisplayNamesSection);
    // Only the keys in Ini::EdidListKeys are read, so nothing else in that section enters a job.
    for (const QString &key : Ini::EdidListKeys)
        job.edid.insert(key, ini.ReadString(Ini::EdidSection, key));
    return job;
}

QByteArray ToJson(const TJob &job)
{
    QJsonObject tags;
    // Each owner becomes an object holding an "inputs" array and an "outputs" array.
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
    // QJsonObject keeps its keys sorted, so the file lists members alphabetically, not in this
    // order.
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

TLoad Parse(const QByteArray &json)
{
    TReader r(json);
    TJob job;
    // A failure keeps only the reader's first error and drops the notes gathered so far.
    const auto failed = [&r] { return TLoad{std::nullopt, r.error, {}}; };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Syntax errors come from Qt's parser with a byte offset, which is turned into a position
    // directly instead of going through TReader.
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt,
                QStringLiteral("%1: not JSON: %2")
                    .arg(PositionAt(json, parseError.offset).text(), parseError.errorString()),
                {}};
    if (!document.isObject()) {
        r.Fail(QStringLiteral("file"), QStringLiteral("must hold one JSON object"));
        return failed();
    }
    const QJsonObject root = document.object();
    r.NoteUnknown(root, QString(), kRootFields, kNotPartOfJob);
    // A missing or non-integer version reads as -1 and fails the same way a wrong one does.
    if (root.value(kVersionField).toInt(-1) != kJobVersion) {
        r.Fail(kVersionField, QStringLiteral("must be %1").arg(kJobVersion));
        return failed();
    }
    if (!r.Texts(root.value(Field::Devices), Field::Devices, job.devices))
        return failed();
    QStringList macs;
    // Every device entry must carry a MAC. The MACs are collected in entry order for the tag-owner
    // check below.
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
    // An empty selection is accepted and means none; Write then leaves the stored selection as it
    // is.
    if (!job.selectedDevice.isEmpty() && !job.devices.contains(job.selectedDevice)) {
        r.Fail(Field::Selected, QStringLiteral("not in the device list"));
        return failed();
    }

    QJsonObject tags;
    if (!r.Object(root.value(Field::Tags), Field::Tags, tags))
        return failed();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        const QString field = Field::Tags + QLatin1Char('.') + it.key();
        // kMAC ignores case but macs.contains does not, so an owner key "aa-…" with a list entry
        // "AA-…" is imported and also noted as not in the list.
        if (it.key() != TJob::kComTags && !kMAC.match(it.key()).hasMatch()) {
            r.Note(field, QStringLiteral("neither COM nor a MAC address; not imported"));
            continue;
        }
        if (it.key() != TJob::kComTags && !macs.contains(it.key()))
            r.Note(field, QStringLiteral("a device not in the device list; imported anyway (its "
                                         "tags apply once the device is added)"));
        QJsonObject set;
        TJob::TTags parsed;
        // A malformed tag set fails the whole import, while an unknown owner is only noted.
        if (!r.Object(it.value(), field, set))
            return failed();
        r.NoteUnknown(set, field, {Field::Inputs, Field::Outputs}, kNotPartOfJob);
        if (!r.FixedTexts(set.value(Field::Inputs), field + QStringLiteral(".inputs"),
                          parsed.inputs) ||
            !r.FixedTexts(set.value(Field::Outputs), field + QStringLiteral(".outputs"),
                          parsed.outputs))
            return failed();
        job.tags.insert(it.key(), parsed);
    }

    const QJsonValue presets = root.value(Field::Presets);
    // Exactly kPresets presets are required; a shorter or longer list fails.
    if (!presets.isArray() || presets.toArray().size() != TJob::kPresets) {
        r.Fail(Field::Presets, QStringLiteral("must be a list of %1 presets").arg(TJob::kPresets));
        return failed();
    }
    for (int p = 0; p < TJob::kPresets; ++p) {
        const QString field = QStringLiteral("presets[%1]").arg(p);
        QJsonObject preset;
        TJob::TPreset &parsed = job.presets[size_t(p)];
        // The name must be a text, but an empty name is accepted.
        if (!r.Object(presets.toArray()[p], field, preset) ||
            !r.Text(preset.value(Field::Name), field + QStringLiteral(".name"), parsed.name))
            return failed();
        r.NoteUnknown(preset, field, {Field::Name, Field::Routes}, kNotPartOfJob);
        const QJsonValue routes = preset.value(Field::Routes);
        if (!routes.isArray() || routes.toArray().size() != TJob::kPorts) {
            r.Fail(field + QStringLiteral(".routes"),
                   QStringLiteral("must be a list of %1 input numbers").arg(TJob::kPorts));
            return failed();
        }
        for (int k = 0; k < TJob::kPorts; ++k) {
            const QJsonValue input = routes.toArray()[k];
            // A value that is not a number maps to -1 and so fails the range check.
            const double n = input.toDouble(-1);
            // The whole-number test rejects fractions: 2.5 fails, while 2.0 is taken as input 2.
            if (!input.isDouble() || n != int(n) || n < 1 || n > TJob::kPorts) {
                r.Fail(QStringLiteral("%1.routes[%2]").arg(field).arg(k),
                       QStringLiteral("must be an input number 1 to %1").arg(TJob::kPorts));
                return failed();
            }
            parsed.routes[size_t(k)] = int(n);
        }
    }

    // Both name lists may have any length, including none.
    if (!r.Texts(root.value(Field::InputNames), Field::InputNames, job.inputNames) ||
        !r.Texts(root.value(Field::DisplayNames), Field::DisplayNames, job.displayNames))
        return failed();
    QJsonObject edid;
    if (!r.Object(root.value(Field::Edid), Field::Edid, edid))
        return failed();
    for (auto it = edid.constBegin(); it != edid.constEnd(); ++it) {
        const QString field = Field::Edid + QLatin1Char('.') + it.key();
        // An unknown key is only noted and the rest continues to import.
        if (!Ini::EdidListKeys.contains(it.key())) {
            r.Note(field, QStringLiteral("not one of the EDID selections a job carries; not "
                                         "imported"));
            continue;
        }
        QString text;
        // A known key whose value is not a text fails the import.
        if (!r.Text(it.value(), field, text))
            return failed();
        job.edid.insert(it.key(), text);
    }
    // A success carries the notes, so the caller can show what was not imported.
    return {job, QString(), r.notes};
}

TLoad Load(const QString &path)
{
    // A file over kMaxFileSize is refused as a whole, not parsed in part.
    const TRegularFileRead file = ReadRegularFile(path, kMaxFileSize, TOverLimit::Refuse);
    switch (file.status) {
    case TRegularFileRead::TStatus::Ok:
        return Parse(file.bytes);
    case TRegularFileRead::TStatus::TooLarge:
        return {std::nullopt,
                QStringLiteral("%1 is larger than a job file can be (at most %2 bytes)")
                    .arg(path)
                    .arg(kMaxFileSize),
                {}};
    case TRegularFileRead::TStatus::NotRegular:
        // ReadRegularFile's own error text is passed on as it stands.
        return {std::nullopt, file.error, {}};
    case TRegularFileRead::TStatus::Unreadable:
        // Unreadable leaves the switch and reaches the shared message below, as would any status
        // not listed.
        break;
    }
    return {std::nullopt, QStringLiteral("Unable to read %1: %2").arg(path, file.error), {}};
}

QStringList Changes(const TJob &job, const TProfileFile &ini)
{
    // The current state is taken with the same Read an export uses, so both sides of each
    // comparison share its defaults.
    const TJob now = Read(ini);
    QStringList lines;
    const auto quoted = [](const QString &text) {
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    // The device list is reported only by size, such as "3 entries -> 4 entries", even when the
    // entries change but the count does not.
    if (now.devices != job.devices)
        lines << QStringLiteral("LAN device list: %1 entries -> %2 entries")
                     .arg(now.devices.size())
                     .arg(job.devices.size());
    // An empty selection is not written, so it is not reported as a change.
    if (!job.selectedDevice.isEmpty() && now.selectedDevice != job.selectedDevice)
        lines << QStringLiteral("LAN device in use: %1").arg(quoted(job.selectedDevice));
    for (auto it = job.tags.cbegin(); it != job.tags.cend(); ++it) {
        // Read by owner: the file may hold tags of a device that is not in its list.
        const TJob::TTags before = ReadTags(ini, it.key());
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
        // TPreset's comparison covers both name and routes; a line reads like: Preset 2: "A" 1,2,…
        // -> "B" 3,1,….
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
    // Only keys the job carries are compared; a key missing from the current state compares as an
    // empty text.
    for (auto it = job.edid.cbegin(); it != job.edid.cend(); ++it)
        if (now.edid.value(it.key()) != *it)
            lines << QStringLiteral("EDID %1: %2").arg(it.key(), quoted(*it));
    return lines;
}

void Write(const TJob &job, TProfileFile &ini)
{
    ini.WriteList(Ini::DeviceListSection, Ini::DeviceKeyPrefix, job.devices);
    // An empty selection leaves the stored one untouched, matching what Changes reports.
    if (!job.selectedDevice.isEmpty())
        ini.WriteString(Ini::SelectedDeviceSection, Ini::NameKey, job.selectedDevice);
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
                ini.WriteString(section, TagKey(!input, k), set[size_t(k - 1)]);
        };
        // Inputs and outputs are handled separately, so a job whose input tags are all blank
        // erases the input section and still writes the output section.
        writeSet(true, it->inputs);
        writeSet(false, it->outputs);
    }
    for (int k = 1; k <= TJob::kPresets; ++k) {
        const TJob::TPreset &preset = job.presets[size_t(k - 1)];
        QStringList routes;
        for (int input : preset.routes)
            routes << QString::number(input);
        // Every preset is rewritten, name and value, so all stored presets are replaced by the
        // job's.
        ini.WriteString(Ini::PresetNameSection, Ini::PresetNameKey.arg(k), preset.name);
        ini.WriteString(Ini::PresetValueSection, Ini::PresetValueKey.arg(k),
                        FormatPresetValue(routes));
    }
    ini.WriteList(Ini::InputNamesSection, Ini::InputNameKeyPrefix, job.inputNames);
    ini.WriteList(Ini::DisplayNamesSection, Ini::DisplayNameKeyPrefix, job.displayNames);
    // Only keys the job carries are written; Parse admits no key outside the EDID list, so the
    // rest of that section is never touched.
    for (auto it = job.edid.cbegin(); it != job.edid.cend(); ++it)
        ini.WriteString(Ini::EdidSection, it.key(), *it);
}
} // namespace JobFile
