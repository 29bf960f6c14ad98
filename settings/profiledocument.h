// The text of one profile (INI) file held as lines, so that whatever the program never touches
// (comments, blank lines, unknown sections, lines that are not UTF-8) is written back byte for
// byte, while the profile rules decide where the program's own writes land.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TProfileDocument {
public:
    // A value is read through a 2048-byte buffer on the platform these files come from.
    static constexpr int kMaxValueLength = 2047;
    // Key and section listings fill a 16384-byte buffer of zero-terminated names.
    static constexpr int kMaxListingBytes = 16384;

    static TProfileDocument Parse(const QByteArray &bytes);
    // Lines end in CR LF, the form these files have always had, so a file moved to or from the
    // other platform's program or opened in its editors stays as it was.
    QByteArray Serialize() const;

    // The stored value stripped of blanks and cut to kMaxValueLength; nothing when the section
    // or key is missing. Look-ups ignore letter case; the first of duplicate names wins.
    std::optional<QString> Value(const QString &section, const QString &key) const;
    // Returns whether the text changed.
    bool SetValue(const QString &section, const QString &key, const QString &value);
    bool EraseSection(const QString &section);
    QStringList SectionKeys(const QString &section) const;
    QStringList Sections() const;

    // Line breaks or zero characters inside a name or value would split the line and let one
    // value forge keys or sections of its own; they are stored as blanks.
    static QString CleanText(const QString &text);
    static QString CleanName(const QString &name);

private:
    enum class TLineKind { Text, Section, Key };
    struct TLine {
        TLineKind kind = TLineKind::Text;
        QByteArray raw; // the bytes read, written back unless the line was rewritten
        QString name;   // section or key name, blanks stripped
        QString value;  // key value as stored, blanks included
        bool rewritten = false;
    };
    struct TExtent {
        std::size_t header; // index of the section's header line
        std::size_t end;    // one past its last line
    };

    static TLine ParseLine(const QByteArray &bytes);
    static QStringList LimitListing(const QStringList &names);
    std::optional<TExtent> FindSection(const QString &section, std::size_t from = 0) const;
    std::optional<std::size_t> FindKey(const TExtent &extent, const QString &key) const;

    std::vector<TLine> FLines;
    bool FByteOrderMark = false;
};
