/*
 * Removes port tag sections from the settings file when none of their values holds any text.
 */
#include "tagsections.h"

#include "profilefile.h"
#include "settingsschema.h"

#include <algorithm>

namespace {
bool IsBlank(const QString &value)
{
    // Every character at or below a space counts as blank, control characters included, and an
    // empty string is blank.
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() <= 0x20; });
}
} // namespace

void PruneTagSections(TProfileFile &file)
{
    const QStringList sections = file.ReadSections();
    for (const QString &section : sections) {
        if (!section.contains(Ini::TagSectionMark))
            continue;
        const QStringList values = file.ReadList(section);
        if (std::all_of(values.begin(), values.end(), IsBlank))
            file.EraseSection(section);
    }
}
