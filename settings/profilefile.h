// TProfileFile: the settings file read and written by the profile-file rules (look-ups that
// ignore letter case, values replaced in place, new keys at the end of their section, new
// sections at the end of the file).
//
// Every TProfileFile open on the same file in this process shares one document, so a write
// through one is seen at once by all the others: a save may open the file a second time in its
// middle (the tag save inside the settings save) without either overwriting the other. The
// document is read from disk when the first of them opens the file and dropped when the last
// closes; unflushed writes are flushed then. Use from one thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

struct TProfileShared;

class TProfileFile {
public:
    explicit TProfileFile(const QString &path);
    ~TProfileFile();
    TProfileFile(const TProfileFile &) = delete;
    TProfileFile &operator=(const TProfileFile &) = delete;

    QString Path() const;

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    // "1"/"0" when written; read as an integer (decimal or 0x hexadecimal), non-zero is true.
    // A value that is not an integer counts as missing.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteBool(const QString &section, const QString &key, bool value);

    QStringList ReadSectionKeys(const QString &section) const;
    QStringList ReadSections() const;
    // The values of every key of the section in file order; the key names are not looked at.
    QStringList ReadList(const QString &section) const;
    // Erases the section, then writes keyPrefix + "1" ... keyPrefix + "N"; no values, no section.
    void WriteList(const QString &section, const QString &keyPrefix, const QStringList &values);
    void EraseSection(const QString &section);

    // Replaces the file in one step (old file or new file, never half of one). False when the
    // system refuses; ErrorText() then says so.
    bool Flush();
    QString ErrorText() const { return FErrorText; }

private:
    std::shared_ptr<TProfileShared> FShared;
    QString FErrorText;
};

// Decimal with an optional sign, or "0x"/"0X" followed by hexadecimal digits; nothing else.
std::optional<qint64> ParseProfileInteger(const QString &text);
