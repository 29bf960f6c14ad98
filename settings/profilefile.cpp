/*
 * Keeps one TProfileShared per file, found through a process-wide registry of weak pointers keyed
 * by a canonical path, so every TProfileFile on that file reads and edits the same
 * TProfileDocument. Writes mark the shared state dirty only when the document reports a change.
 * Flush, or the destruction of the last owner, saves through QSaveFile. Typed reads go through
 * ParseProfileInteger.
 */
#include "profilefile.h"

#include "profiledocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <limits>

struct TProfileShared {
    QString path; // absolute, as the caller named it
    TProfileDocument document;
    bool dirty = false;
    // The file exists but could not be read: writing it from an empty document would wipe it.
    bool unreadable = false;

    bool Save()
    {
        // A file that exists but could not be read is never written.
        if (unreadable)
            return false;
        QSaveFile file(path);
        // Unbuffered, so a short write (full disk, size limit) shows in write()'s count: a
        // buffered QSaveFile commits a file cut at its buffer's size, or an empty one, and still
        // reports success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray bytes = document.Serialize();
        // On failure dirty stays set, so the next Flush or the final release tries again.
        if (file.write(bytes) != bytes.size() || !file.commit())
            return false;
        dirty = false;
        return true;
    }

    ~TProfileShared()
    {
        // This runs when the last TProfileFile on the file goes away; a failed save here goes
        // unreported.
        if (dirty)
            Save();
    }
};

namespace {

// Two spellings of one file (relative, through a linked folder) must share one document.
QString RegistryKey(const QString &absolutePath)
{
    // An existing file gets its canonical path. A file not yet created gets its folder's canonical
    // path plus its name, and a missing folder falls back to the cleaned absolute path.
    const QFileInfo info(absolutePath);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (!folder.isEmpty())
        return folder + u'/' + info.fileName();
    return QDir::cleanPath(absolutePath);
}

std::shared_ptr<TProfileShared> OpenShared(const QString &path)
{
    static QHash<QString, std::weak_ptr<TProfileShared>> open;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString key = RegistryKey(absolute);
    // While another owner holds the document it is shared as it is, and the file is not read from
    // disk again.
    if (auto shared = open.value(key).lock())
        return shared;
    // Expired entries are removed only when a new document is made.
    for (auto it = open.begin(); it != open.end();)
        it = it->expired() ? open.erase(it) : std::next(it);

    auto shared = std::make_shared<TProfileShared>();
    shared->path = absolute;
    QFile file(absolute);
    // A missing file leaves an empty document that is not marked unreadable, so the first save
    // creates the file.
    if (file.open(QIODevice::ReadOnly))
        shared->document = TProfileDocument::Parse(file.readAll());
    else
        shared->unreadable = file.exists();
    open.insert(key, shared);
    return shared;
}

bool IsAsciiDigits(QStringView text, int base)
{
    // An empty digit string fails, so "0x", "-" and "" are rejected.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(base == 16 && hex))
            return false;
    }
    return true;
}

} // namespace

std::optional<qint64> ParseProfileInteger(const QString &text)
{
    constexpr int decimalBase = 10;
    constexpr int hexBase = 16;
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(text).mid(2);
        if (!IsAsciiDigits(digits, hexBase))
            return std::nullopt;
        // Parsed unsigned and then cast, so "0xFFFFFFFFFFFFFFFF" gives -1; more than 16 hex digits
        // overflows, leaves ok false and returns nothing.
        const quint64 unsignedValue = digits.toULongLong(&ok, hexBase);
        value = static_cast<qint64>(unsignedValue);
    } else {
        const QStringView unsignedPart =
            (text.startsWith(u'-') || text.startsWith(u'+')) ? QStringView(text).mid(1) : text;
        if (!IsAsciiDigits(unsignedPart, decimalBase))
            return std::nullopt;
        // A decimal value outside the qint64 range leaves ok false and returns nothing.
        value = text.toLongLong(&ok, decimalBase);
    }
    if (!ok)
        return std::nullopt;
    return value;
}

TProfileFile::TProfileFile(const QString &path) : FShared(OpenShared(path)) {}

TProfileFile::~TProfileFile() = default;

QString TProfileFile::Path() const
{
    return FShared->path;
}

QString TProfileFile::ReadString(const QString &section, const QString &key,
                                 const QString &defaultValue) const
{
    return FShared->document.Value(section, key).value_or(defaultValue);
}

bool TProfileFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    const auto text = FShared->document.Value(section, key);
    const auto number = text ? ParseProfileInteger(*text) : std::nullopt;
    return number ? *number != 0 : defaultValue;
}

int TProfileFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const auto text = FShared->document.Value(section, key);
    const auto number = text ? ParseProfileInteger(*text) : std::nullopt;
    // A value outside the int range gives the default rather than a wrapped number.
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(*number);
}

void TProfileFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Only a real change marks the file dirty, so rewriting the same value never triggers a save.
    if (FShared->document.SetValue(section, key, value))
        FShared->dirty = true;
}

void TProfileFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TProfileFile::ReadSectionKeys(const QString &section) const
{
    return FShared->document.SectionKeys(section);
}

QStringList TProfileFile::ReadSections() const
{
    return FShared->document.Sections();
}

QStringList TProfileFile::ReadList(const QString &section) const
{
    QStringList values;
    // The keys come from the limited, de-duplicated listing, and each value is read with the first
    // of any duplicate keys.
    for (const QString &key : ReadSectionKeys(section))
        values << ReadString(section, key);
    return values;
}

void TProfileFile::WriteList(const QString &section, const QString &keyPrefix,
                             const QStringList &values)
{
    // The old section goes first, so an empty list leaves no section at all.
    EraseSection(section);
    for (qsizetype i = 0; i < values.size(); ++i)
        WriteString(section, keyPrefix + QString::number(i + 1), values.at(i));
}

void TProfileFile::EraseSection(const QString &section)
{
    if (FShared->document.EraseSection(section))
        FShared->dirty = true;
}

bool TProfileFile::Flush()
{
    FErrorText.clear();
    // With nothing changed, Flush succeeds without touching the file; the error text is cleared on
    // every call.
    if (!FShared->dirty || FShared->Save())
        return true;
    FErrorText =
        QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(FShared->path));
    return false;
}
