// The stored form of one routing preset: the inputs that feed outputs 1..8, comma-separated.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int PresetOutputCount = 8;

// Commas separate entries, so do blanks; an entry may be in double quotes (a doubled quote
// inside stands for one). An empty value gives no entries. Short lists are padded with
// "1", "2", "3" ... up to eight entries; entries past the eighth are kept as they are.
QStringList ParsePresetValue(const QString &value);

// Entries joined with ","; an entry that the parser would split or lose (a blank, comma or
// quote inside) is quoted, so whatever was read is written back unchanged.
QString FormatPresetValue(const QStringList &entries);
