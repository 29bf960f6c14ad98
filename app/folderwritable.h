// The start-up test that the program folder takes new files: the settings file lives there.
#pragma once

#include <QString>

class QRandomGenerator;

// Path lengths up to this many characters are padded with random letters to make the scratch name.
constexpr int kScratchNameLength = 240;

// Folder (with a trailing separator added when missing) + random "A".."Z" up to
// kScratchNameLength characters + ".tmp". A folder text already that long gets no letters.
QString ScratchFileName(const QString &folder, QRandomGenerator &random);

// The folder with a trailing separator (added when missing).
QString WithSeparator(const QString &folder);

// True when a new file can be created (and is then removed again) in the folder.
bool IsFolderWritable(const QString &folder);
