/*
 * Splits the file's bytes into lines, marking each as a section header, a key line or other text
 * while keeping its raw bytes. Reads search these lines by name, ignoring letter case. Writes
 * change a key line in place, add a key after its section's last non-blank line, or add a new
 * section at the end, and mark each line they touch as rewritten. Serialize writes untouched lines
 * as their raw bytes and rewritten ones as UTF-8 text, each followed by CR LF, with the byte order
 * mark put back if the input had one.
 */
#include "profiledocument.h"

#include <QSet>
#include <QStringDecoder>

namespace {

const QByteArray Utf8ByteOrderMark("\xEF\xBB\xBF");
const QByteArray LineEnd("\r\n");

// Only space and tab are blanks here, unlike the preset parser, which also counts control
// characters as blanks.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString StripBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text.at(first)))
        ++first;
    while (last > first && IsBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// Files written by the other platform's program are in its 8-bit code page; a line that is not
// valid UTF-8 is taken byte for byte so that it still reads as text close to what was meant.
QString DecodeLine(const QByteArray &bytes)
{
    // A stateless decoder treats each line on its own; one invalid byte anywhere makes the whole
    // line fall back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TProfileDocument::CleanText(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    return clean;
}

QString TProfileDocument::CleanName(const QString &name)
{
    return StripBlanks(CleanText(name));
}

TProfileDocument::TLine TProfileDocument::ParseLine(const QByteArray &bytes)
{
    TLine line;
    line.raw = bytes;
    const QString text = DecodeLine(bytes);
    const QString stripped = StripBlanks(text);
    // The name runs from after '[' up to the last ']': "[Presets]" has ']' at index 8, so length 7
    // gives "Presets". With no ']' at all, the rest of the line is taken.
    if (stripped.startsWith(u'[')) {
        const qsizetype close = stripped.lastIndexOf(u']');
        const qsizetype length = close > 0 ? close - 1 : stripped.size() - 1;
        line.kind = TLineKind::Section;
        line.name = CleanName(stripped.mid(1, length));
        return line;
    }
    // Comment lines stay Text, so look-ups never see them.
    if (stripped.startsWith(u';') || stripped.startsWith(u'#'))
        return line;
    // The first '=' in the unstripped line splits it; the value keeps every character after it,
    // blanks included, and only Value strips them.
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return line;
    const QString key = CleanName(text.left(equals));
    // A line such as "=x" has no key name and stays plain text.
    if (key.isEmpty())
        return line;
    line.kind = TLineKind::Key;
    line.name = key;
    line.value = text.mid(equals + 1);
    return line;
}

TProfileDocument TProfileDocument::Parse(const QByteArray &bytes)
{
    TProfileDocument document;
    qsizetype start = 0;
    // The mark is remembered and skipped here, and Serialize writes it back.
    if (bytes.startsWith(Utf8ByteOrderMark)) {
        document.FByteOrderMark = true;
        start = Utf8ByteOrderMark.size();
    }
    // CR LF, LF and a lone CR (older editors of the other platform) all end a line: read as one
    // line, a CR-only file would be one section whose name holds every other, lost at the next
    // tidy-up of the tag sections.
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        document.FLines.push_back(ParseLine(bytes.sliced(start, end - start)));
        // CR LF counts as one break and a lone CR or LF as one each. A final break ends the loop
        // without adding an empty line, and an empty file gives no lines.
        const bool crLf =
            end + 1 < bytes.size() && bytes.at(end) == '\r' && bytes.at(end + 1) == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return document;
}

QByteArray TProfileDocument::Serialize() const
{
    QByteArray out;
    if (FByteOrderMark)
        out += Utf8ByteOrderMark;
    for (const TLine &line : FLines) {
        // A rewritten line is always written as UTF-8, even if it was read as Latin-1.
        if (!line.rewritten)
            out += line.raw;
        else if (line.kind == TLineKind::Section)
            out += (u'[' + line.name + u']').toUtf8();
        else
            out += (line.name + u'=' + line.value).toUtf8();
        out += LineEnd;
    }
    return out;
}

std::optional<TProfileDocument::TExtent> TProfileDocument::FindSection(const QString &section,
                                                                       std::size_t from) const
{
    // The first header with a matching name wins; its extent runs up to the next header of any
    // name, or to the end of the file.
    for (std::size_t i = from; i < FLines.size(); ++i) {
        if (FLines[i].kind != TLineKind::Section || !SameName(FLines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < FLines.size() && FLines[end].kind != TLineKind::Section)
            ++end;
        return TExtent{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> TProfileDocument::FindKey(const TExtent &extent,
                                                     const QString &key) const
{
    // Only the section's own lines are searched, so the same key in a later duplicate section is
    // never found.
    for (std::size_t i = extent.header + 1; i < extent.end; ++i) {
        if (FLines[i].kind == TLineKind::Key && SameName(FLines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> TProfileDocument::Value(const QString &section, const QString &key) const
{
    const auto extent = FindSection(CleanName(section));
    if (!extent)
        return std::nullopt;
    const auto index = FindKey(*extent, CleanName(key));
    if (!index)
        return std::nullopt;
    QString value = StripBlanks(FLines[*index].value);
    // The limit counts UTF-16 units, not bytes: a 3000-unit value keeps 2047 units, or 2046 if
    // unit 2047 is a high surrogate.
    if (value.size() > kMaxValueLength) {
        qsizetype keep = kMaxValueLength;
        // Never leave half of a surrogate pair behind.
        if (value.at(keep - 1).isHighSurrogate())
            --keep;
        value.truncate(keep);
    }
    return value;
}

bool TProfileDocument::SetValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = CleanName(section);
    const QString keyName = CleanName(key);
    const QString text = CleanText(value);
    // An empty key name changes nothing.
    if (keyName.isEmpty())
        return false;

    TLine keyLine;
    keyLine.kind = TLineKind::Key;
    keyLine.name = keyName;
    keyLine.value = text;
    keyLine.rewritten = true;

    const auto extent = FindSection(sectionName);
    // A missing section is added at the end of the file with its one key.
    if (!extent) {
        TLine header;
        header.kind = TLineKind::Section;
        header.name = sectionName;
        header.rewritten = true;
        FLines.push_back(header);
        FLines.push_back(keyLine);
        return true;
    }
    if (const auto index = FindKey(*extent, keyName)) {
        TLine &line = FLines[*index];
        // An unchanged value reports false, so the file is not marked for saving.
        if (line.value == text)
            return false;
        line.value = text;
        line.rewritten = true;
        return true;
    }
    // After the section's last non-blank line, so a blank line that separates it from the next
    // section stays where it is.
    std::size_t insertAt = extent->header + 1;
    for (std::size_t i = extent->header + 1; i < extent->end; ++i) {
        // Lines added by earlier writes have empty raw bytes, so the rewritten flag keeps them
        // from being taken as blank. For example, with a header at 3, "a=1" at 4, a blank line at
        // 5 and the next header at 6, the new key goes in at 5, before the blank line.
        if (!FLines[i].raw.trimmed().isEmpty() || FLines[i].rewritten)
            insertAt = i + 1;
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), keyLine);
    return true;
}

bool TProfileDocument::EraseSection(const QString &section)
{
    const QString name = CleanName(section);
    bool erased = false;
    // The search starts over after each erase, so every duplicate of the section goes.
    while (const auto extent = FindSection(name)) {
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(extent->header),
                     FLines.begin() + static_cast<std::ptrdiff_t>(extent->end));
        erased = true;
    }
    return erased;
}

// Drops repeated names, ignoring letter case, and keeps the first spelling seen. Each name costs
// its UTF-8 size plus one byte.
QStringList TProfileDocument::LimitListing(const QStringList &names)
{
    QStringList listed;
    QSet<QString> seen;
    qsizetype used = 0;
    for (const QString &name : names) {
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        const qsizetype needed = name.toUtf8().size() + 1; // the name's terminating zero
        // The listing stops at the first name that does not fit, so later names are left out even
        // if they are shorter.
        if (used + needed > kMaxListingBytes)
            break;
        used += needed;
        seen.insert(folded);
        listed << name;
    }
    return listed;
}

QStringList TProfileDocument::SectionKeys(const QString &section) const
{
    const auto extent = FindSection(CleanName(section));
    if (!extent)
        return {};
    QStringList keys;
    for (std::size_t i = extent->header + 1; i < extent->end; ++i) {
        if (FLines[i].kind == TLineKind::Key)
            keys << FLines[i].name;
    }
    // Duplicate keys are listed once, under their first spelling.
    return LimitListing(keys);
}

QStringList TProfileDocument::Sections() const
{
    QStringList sections;
    for (const TLine &line : FLines) {
        if (line.kind == TLineKind::Section)
            sections << line.name;
    }
    return LimitListing(sections);
}
