/*
 * Maps every member and element of a JSON text to its 1-based line and column, and turns a
 * parser's byte offset into the same form. A single-pass scanner records each path into the
 * caller's hash as it meets it, without checking syntax, and PositionOf climbs from a path to its
 * nearest recorded ancestor.
 */
#include "jsonpositions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {
// UTF-8 continuation bytes belong to the character before them: they take no column.
constexpr uchar kContinuationMask = 0xC0;
constexpr uchar kContinuation = 0x80;

// Value, Object, Array and String call one another recursively over one cursor, FIndex, with FAt
// the position of the byte under it; each leaves the cursor just past what it read.
class TScanner {
public:
    TScanner(const QByteArray &json, QHash<QString, TTextPosition> &out) : FJson(json), FOut(out) {}

    // Elements are recorded here, where their value starts; members pass false because Object
    // records them at their name. Numbers, true, false and null run to the next delimiter or
    // blank.
    void Value(const QString &path, bool recordHere)
    {
        SkipSpace();
        if (recordHere)
            FOut.insert(path, FAt);
        if (Peek() == '{')
            Object(path);
        else if (Peek() == '[')
            Array(path);
        else if (Peek() == '"')
            String(false);
        else
            while (FIndex < FJson.size() && !IsEnd(Peek()))
                Step();
    }

private:
    static bool IsEnd(char c) { return c == ',' || c == '}' || c == ']' || IsSpace(c); }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    char Peek() const { return FIndex < FJson.size() ? FJson[FIndex] : '\0'; }

    // Every byte passes through here: a newline starts column 1 of the next line, and only lead or
    // ASCII bytes add a column, so a two-byte "é" counts once.
    void Step()
    {
        const char c = FJson[FIndex++];
        if (c == '\n') {
            ++FAt.line;
            FAt.column = 1;
        } else if ((uchar(c) & kContinuationMask) != kContinuation) {
            ++FAt.column;
        }
    }

    void SkipSpace()
    {
        while (FIndex < FJson.size() && IsSpace(Peek()))
            Step();
    }

    // Steps over a string; its text when `decode`, by the JSON parser itself so that escapes
    // read as it reads them.
    QString String(bool decode)
    {
        const qsizetype start = FIndex;
        Step();
        while (FIndex < FJson.size() && Peek() != '"') {
            // A backslash steps over itself and the escaped byte, so \" does not end the string.
            if (Peek() == '\\')
                Step();
            if (FIndex < FJson.size())
                Step();
        }
        if (FIndex < FJson.size())
            Step();
        if (!decode)
            return {};
        const QByteArray literal = '[' + FJson.mid(start, FIndex - start) + ']';
        return QJsonDocument::fromJson(literal).array().at(0).toString();
    }

    void Object(const QString &path)
    {
        Step();
        for (;;) {
            SkipSpace();
            if (Peek() != '"') {
                Close();
                return;
            }
            const TTextPosition at = FAt;
            const QString name = String(true);
            const QString member = path.isEmpty() ? name : path + QLatin1Char('.') + name;
            // insert replaces an earlier entry, so of a name given twice the last position stays.
            FOut.insert(member, at);
            SkipSpace();
            if (Peek() == ':')
                Step();
            Value(member, false);
            SkipSpace();
            if (Peek() != ',') {
                Close();
                return;
            }
            Step();
        }
    }

    void Array(const QString &path)
    {
        Step();
        for (int index = 0;; ++index) {
            SkipSpace();
            if (Peek() == ']' || FIndex >= FJson.size()) {
                Close();
                return;
            }
            Value(QStringLiteral("%1[%2]").arg(path).arg(index), true);
            SkipSpace();
            if (Peek() != ',') {
                Close();
                return;
            }
            Step();
        }
    }

    void Close()
    {
        if (FIndex < FJson.size())
            Step();
    }

    const QByteArray &FJson;
    QHash<QString, TTextPosition> &FOut;
    qsizetype FIndex = 0;
    TTextPosition FAt;
};
} // namespace

QString TTextPosition::text() const
{
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

TTextPosition PositionAt(const QByteArray &text, qsizetype offset)
{
    TTextPosition at;
    const qsizetype end = std::min(offset, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((uchar(text[i]) & kContinuationMask) != kContinuation) {
            ++at.column;
        }
    }
    return at;
}

QHash<QString, TTextPosition> JsonPositions(const QByteArray &json)
{
    QHash<QString, TTextPosition> positions;
    TScanner(json, positions).Value(QString(), false);
    return positions;
}

TTextPosition PositionOf(const QHash<QString, TTextPosition> &positions, QString path)
{
    while (!path.isEmpty()) {
        if (const auto it = positions.constFind(path); it != positions.constEnd())
            return *it;
        const qsizetype cut =
            std::max(path.lastIndexOf(QLatin1Char('.')), path.lastIndexOf(QLatin1Char('[')));
        path.truncate(std::max<qsizetype>(cut, 0));
    }
    return {};
}
