// Settings files as a user, an editor or the other platform's program may leave them. The input
// is the file. Reading must never fail or lose a listed name; writing one value and saving must
// change that value only, and a file written back must read back as it was written.
#include "fuzzcheck.h"
#include "profiledocument.h"
#include "profilefile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <climits>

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
            FUZZ_REQUIRE(value.size() <= TProfileDocument::MaxValueLength);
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
    if (!text.isValidUtf16() || text.size() > TProfileDocument::MaxValueLength)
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
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray contents(rest.data(), qsizetype(rest.size()));

    CheckDocument(contents);

    const QString path = TempFolder() + QStringLiteral("/Settings.ini");
    WriteFile(path, contents);
    TValues before;
    {
        TProfileFile file(path);
        before = ReadAll(file);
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
