/*
 * Tests whether a folder takes new files by creating a randomly named scratch file and removing it
 * again. Up to kMaxTries names are tried. A name that already exists is skipped, and the first
 * failed create ends the test with false.
 */
#include "folderwritable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {
constexpr int kLetters = 26;
// A folder too long for random letters always yields the same name; should that file exist,
// these extra letters keep the search for a free name from running forever.
constexpr int kFallbackLetters = 8;
constexpr int kMaxTries = 1000;
const QString kSuffix = QStringLiteral(".tmp");

// Each letter is drawn evenly from A to Z.
QString RandomLetters(int count, QRandomGenerator &random)
{
    QString letters;
    letters.reserve(count);
    for (int i = 0; i < count; ++i)
        letters += QChar(u'A' + random.bounded(kLetters));
    return letters;
}
} // namespace

QString WithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator())
               ? folder
               : folder + QLatin1Char('/');
}

QString ScratchFileName(const QString &folder, QRandomGenerator &random)
{
    const QString base = WithSeparator(folder);
    // For example, a 20-character folder with its separator gets 220 letters, 244 characters with
    // ".tmp"; a base of 240 or more gets none.
    return base + RandomLetters(std::max(0, kScratchNameLength - int(base.size())), random) +
           kSuffix;
}

bool IsFolderWritable(const QString &folder)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        QString name = ScratchFileName(folder, random);
        // Without random letters every try repeats the same name, so eight letters are inserted
        // before ".tmp".
        if (QFile::exists(name) && WithSeparator(folder).size() >= kScratchNameLength)
            name.insert(name.size() - kSuffix.size(), RandomLetters(kFallbackLetters, random));
        if (QFile::exists(name))
            continue;
        QFile scratch(name);
        // NewOnly fails if the file appeared meanwhile, so an existing file is never opened or
        // removed; any failure here counts as not writable.
        if (!scratch.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        scratch.close();
        scratch.remove();
        return true;
    }
    return false;
}
