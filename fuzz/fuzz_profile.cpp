// Settings files as a user, an editor or the other platform's program may leave them. The input
// is the file. Reading must never fail or lose a listed name, whichever line ends it uses; writing
// one value and saving must change that value only, and a file written back must read back as it
// was written. A save that runs out of room is refused and leaves the old file byte for byte; the
// tidy-up of the tag sections after loading erases blank tag sections and nothing else.
#include "fuzzcheck.h"
#include "profiledocument.h"
#include "profilefile.h"
#include "tagsections.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <csignal>
#include <sys/resource.h>

namespace {
// Keys the program itself writes; the value and the section come from the input.
const char *const kProgramKeys[] = {"Mode", "Name",   "Device No.1", "In1",
                                    "Out8", "value3", "EDID mode",   "MAC ID B1"};
constexpr size_t kMaxWrittenText = 3000; // past the read limit, so cut values are reached

using TValues = QHash<QPair<QString, QString>, QString>;

// Every value reachable through the listings, each of which must read back.
TValues ReadAll(const TProfileFile &file)
{
    TValues values;
    static const QString missing = QStringLiteral("\x01missing");
    for (const QString &section : file.ReadSections()) {
        const QStringList keys = file.ReadSectionKeys(section);
        const QStringList list = file.ReadList(section);
        FUZZ_REQUIRE(list.size() == keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString value = file.ReadString(section, keys[i], missing);
            FUZZ_REQUIRE(value != missing);
            FUZZ_REQUIRE(value.size() <= TProfileDocument::kMaxValueLength);
            FUZZ_REQUIRE(list[i] == value);
            const int number = file.ReadInteger(section, keys[i], -1);
            const auto parsed = ParseProfileInteger(value);
            if (parsed && *parsed >= INT_MIN && *parsed <= INT_MAX)
                FUZZ_REQUIRE(number == int(*parsed));
            file.ReadBool(section, keys[i], false);
            values.insert({section, keys[i]}, value);
        }
    }
    return values;
}

// Text that must read back exactly as written: nothing the file format cannot carry.
bool Plain(const QString &text)
{
    if (!text.isValidUtf16() || text.size() > TProfileDocument::kMaxValueLength)
        return false;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    }
    return text == text.trimmed();
}

QString TempFolder()
{
    // A save syncs the file to disk; on a memory file system that costs nothing per input.
    static const QString base = QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/fuzz-profile-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/fuzz-profile-XXXXXX");
    static QTemporaryDir folder(base);
    return folder.path();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_REQUIRE(file.write(bytes) == bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// CR LF, LF and a lone CR end lines alike: the same text with each kind reads the same.
void CheckLineEnds(const QByteArray &bytes)
{
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n").replace('\r', '\n');
    const TProfileDocument reference = TProfileDocument::Parse(lf);
    for (const char *end : {"\r\n", "\r"}) {
        const TProfileDocument other = TProfileDocument::Parse(QByteArray(lf).replace("\n", end));
        FUZZ_REQUIRE(other.Sections() == reference.Sections());
        for (const QString &section : reference.Sections()) {
            FUZZ_REQUIRE(other.SectionKeys(section) == reference.SectionKeys(section));
            for (const QString &key : reference.SectionKeys(section))
                FUZZ_REQUIRE(other.Value(section, key) == reference.Value(section, key));
        }
    }
}

// Sections the tidy-up may erase: a tag section of blank values only.
bool Prunable(const TValues &values, const QString &section)
{
    if (!section.contains(QStringLiteral("Tag of")))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().first == section && !std::all_of(it.value().begin(), it.value().end(),
                                                      [](QChar c) { return c.unicode() <= u' '; }))
            return false;
    }
    return true;
}

void CheckPrune(const QString &path, const TValues &before)
{
    TProfileFile file(path);
    PruneTagSections(file);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString now =
            file.ReadString(it.key().first, it.key().second, QStringLiteral("\x01gone"));
        FUZZ_REQUIRE(now == it.value() || Prunable(before, it.key().first));
    }
}

// A save refused by a file size limit (what a full disk does to the write) leaves the old file.
void CheckRefusedSave(const QString &path, const QString &section, const QString &key,
                      const QString &value, rlim_t room)
{
    const QByteArray old = ReadBytes(path);
    TProfileDocument document = TProfileDocument::Parse(old);
    const bool changes = document.SetValue(section, key, value);
    const QByteArray meant = document.Serialize();

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    FUZZ_REQUIRE(getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    rlimit limited = unlimited;
    limited.rlim_cur = room;
    FUZZ_REQUIRE(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    bool flushed = false;
    QString error;
    {
        TProfileFile file(path);
        file.WriteString(section, key, value);
        flushed = file.Flush();
        error = file.ErrorText();
    } // the last close tries once more, under the same limit
    FUZZ_REQUIRE(setrlimit(RLIMIT_FSIZE, &unlimited) == 0);

    const QByteArray now = ReadBytes(path);
    if (!changes) {
        FUZZ_REQUIRE(flushed && now == old);
    } else if (rlim_t(meant.size()) > room) {
        FUZZ_REQUIRE(!flushed);
        FUZZ_REQUIRE(error.startsWith(QStringLiteral("Unable to write to ")));
        FUZZ_REQUIRE(now == old);
    } else {
        FUZZ_REQUIRE(flushed && now == meant);
    }
    FUZZ_REQUIRE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden) ==
                 QStringList{QFileInfo(path).fileName()});
}

void CheckDocument(const QByteArray &bytes)
{
    // Serializing is a fixed point after one pass: what was written reads as written.
    const QByteArray once = TProfileDocument::Parse(bytes).Serialize();
    const TProfileDocument again = TProfileDocument::Parse(once);
    FUZZ_REQUIRE(again.Serialize() == once);
    FUZZ_REQUIRE(again.Sections() == TProfileDocument::Parse(bytes).Sections());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString key = QString::fromLatin1(in.PickValueInArray(kProgramKeys));
    const QString section = QString::fromStdString(in.ConsumeRandomLengthString(kMaxWrittenText));
    const QString value = QString::fromStdString(in.ConsumeRandomLengthString(kMaxWrittenText));
    const rlim_t room = in.ConsumeIntegralInRange<rlim_t>(0, size * 2);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray contents(rest.data(), qsizetype(rest.size()));

    CheckDocument(contents);
    CheckLineEnds(contents);

    const QString path = TempFolder() + QStringLiteral("/Settings.ini");
    WriteFile(path, contents);
    TValues before;
    {
        TProfileFile file(path);
        before = ReadAll(file);
    }
    CheckPrune(path, before);
    CheckRefusedSave(path, section, key, value, room);
    WriteFile(path, contents);
    {
        TProfileFile file(path);
        file.WriteString(section, key, value);
        FUZZ_REQUIRE(file.Flush());
        FUZZ_REQUIRE(file.ErrorText().isEmpty());
    }
    QFile saved(path);
    FUZZ_REQUIRE(saved.open(QIODevice::ReadOnly));
    CheckDocument(saved.readAll());

    TProfileFile reread(path);
    const TValues after = ReadAll(reread);
    const QString cleanSection = TProfileDocument::CleanName(section);
    if (Plain(cleanSection) && Plain(value))
        FUZZ_REQUIRE(reread.ReadString(section, key) == value);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key().first.compare(cleanSection, Qt::CaseInsensitive) == 0 &&
            it.key().second.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        // A name listed before may have dropped out of the listing past its byte limit, but it
        // still reads as it did.
        const QString now =
            reread.ReadString(it.key().first, it.key().second, QStringLiteral("\x01gone"));
        FUZZ_REQUIRE(now == it.value());
    }
    return 0;
}
