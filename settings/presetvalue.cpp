/*
 * Converts between a preset's stored text and its list of entries. The parser walks the text once
 * with an index, reading either a quoted entry, with doubled quotes standing for one, or a bare
 * run up to a comma or blank, then pads the list to PresetOutputCount. The formatter quotes an
 * entry that holds a comma or blank or that starts with a quote.
 */
#include "presetvalue.h"

namespace {

constexpr QChar Delimiter = u',';
constexpr QChar Quote = u'"';

// Control characters count as blanks, as in the list form these values were written in.
bool IsSeparatorBlank(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

QStringList ParsePresetValue(const QString &value)
{
    QStringList entries;
    const qsizetype size = value.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && IsSeparatorBlank(value.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < size) {
        QString entry;
        if (value.at(i) == Quote) {
            ++i;
            while (i < size) {
                if (value.at(i) == Quote) {
                    // For example, "a""b" in quotes reads as a"b.
                    if (i + 1 < size && value.at(i + 1) == Quote) {
                        entry += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += value.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < size && value.at(i) != Delimiter && !IsSeparatorBlank(value.at(i)))
                ++i;
            entry = value.mid(start, i - start);
        }
        entries << entry;
        skipBlanks();
        if (i < size && value.at(i) == Delimiter) {
            // For example, "1,2," gives "1", "2" and an empty entry before padding.
            if (i + 1 == size)
                entries << QString(); // a trailing comma ends in one empty entry
            ++i;
            skipBlanks();
        }
    }
    // The padding count starts at 1 whatever the list already holds: "4,5" becomes 4, 5, 1, 2, 3,
    // 4, 5, 6.
    for (int next = 1; entries.size() < PresetOutputCount; ++next)
        entries << QString::number(next);
    return entries;
}

QString FormatPresetValue(const QStringList &entries)
{
    QStringList written;
    for (const QString &entry : entries) {
        // A leading quote would be taken by the parser as an opening quote, so such an entry is
        // quoted too.
        bool needsQuotes = entry.startsWith(Quote);
        for (QChar c : entry)
            needsQuotes = needsQuotes || c == Delimiter || IsSeparatorBlank(c);
        if (needsQuotes) {
            QString quoted = entry;
            quoted.replace(Quote, QStringLiteral("\"\""));
            written << Quote + quoted + Quote;
        } else {
            written << entry;
        }
    }
    return written.join(Delimiter);
}
