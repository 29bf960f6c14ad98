/*
 * Builds the texts of the EDID mode list and the input and output lists, maps a list position to
 * the mode word or target it stands for, and parses the same choices from command-line text. The
 * parsers go through the same lists and position mapping as the tab, so a text and its list
 * position give the same choice. Mode words are 0xF000 plus either the built-in position or the
 * user slot shifted left by 8.
 */
#include "edidmodes.h"

#include "commands.h"

namespace {
constexpr uint16_t kModeWordBase = 0xF000;
constexpr int kUserStepShift = 8;
const QString kUserMarker = QStringLiteral("USER");
const QString kDefaultKeyword = QStringLiteral("default");
const QString kAllKeyword = QStringLiteral("all");
const QString kUserKeyword = QStringLiteral("user");
} // namespace

QStringList EdidModeDesignItems()
{
    return {QStringLiteral("Select EDID"),
            QStringLiteral("1080i, Stereo Audio 2.0"),
            QStringLiteral("1080i, Dolby/DTS 5.1"),
            QStringLiteral("1080i, HD Audio 7.1"),
            QStringLiteral("1080p, Stereo Audio 2.0"),
            QStringLiteral("1080p, Dolby/DTS 5.1"),
            QStringLiteral("1080p, HD Audio 7.1"),
            QStringLiteral("3D, Stereo Audio 2.0"),
            QStringLiteral("3D, Dolby/DTS 5.1"),
            QStringLiteral("3D, HD Audio 7.1"),
            QStringLiteral("4K2K, Stereo Audio 2.0"),
            QStringLiteral("4K2K, Dolby/DTS 5.1"),
            QStringLiteral("4K2K, HD Audio 7.1"),
            QStringLiteral("1024x768 DVI"),
            QStringLiteral("1920x1080 DVI"),
            QStringLiteral("1920x1200 DVI"),
            QStringLiteral("User1"),
            QStringLiteral("User2"),
            QStringLiteral("Default EDID"),
            QStringLiteral("Auto EDID")};
}

QStringList EdidModeItems()
{
    QStringList items = EdidModeDesignItems();
    // The guard keeps removeLast off an empty list; dropping "Auto EDID" leaves 19 items with
    // "Default EDID" at position 18.
    if (!items.isEmpty())
        items.removeLast();
    return items;
}

std::optional<TEdidModeChoice> EdidModeAt(const QStringList &items, int position)
{
    if (position <= 0 || position >= items.size())
        return std::nullopt;
    // The last position is Default whatever its text says, so the list has to end with the default
    // item.
    if (position == items.size() - 1)
        return TEdidModeChoice{TEdidModeKind::Default, 0};
    // Example: in the shown list "User1" at 16 is the first USER item, giving slot 1 and word
    // 0xF000 + 0x100 = 0xF100; "User2" at 17 gives slot 2 and 0xF200. The search for the first one
    // always stops, because items[position] itself matches.
    if (items[position].contains(kUserMarker, Qt::CaseInsensitive)) {
        int first = 0;
        while (!items[first].contains(kUserMarker, Qt::CaseInsensitive))
            ++first;
        const int slot = position - first + 1;
        return TEdidModeChoice{TEdidModeKind::User,
                               uint16_t(kModeWordBase + (slot << kUserStepShift))};
    }
    // Example: "1080p, Dolby/DTS 5.1" at position 5 gives 0xF005.
    return TEdidModeChoice{TEdidModeKind::BuiltIn, uint16_t(kModeWordBase + position)};
}

std::optional<TEdidModeChoice> ParseEdidMode(const QString &text)
{
    const QStringList items = EdidModeItems();
    const QString wanted = text.trimmed();
    // "default" resolves to the last position, the same choice as picking "Default EDID" in the
    // list.
    if (wanted.compare(kDefaultKeyword, Qt::CaseInsensitive) == 0)
        return EdidModeAt(items, int(items.size()) - 1);
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    // A number is a list position: "16" is User1, while "0" and numbers past the end give none
    // through EdidModeAt.
    if (isNumber)
        return EdidModeAt(items, number);
    // The search starts at 1, so "Select EDID" can never be chosen by name.
    for (int p = 1; p < items.size(); ++p)
        if (items[p].compare(wanted, Qt::CaseInsensitive) == 0)
            return EdidModeAt(items, p);
    return std::nullopt;
}

QString EdidPortItem(bool input, int k, const QString &tag)
{
    const QString base =
        (input ? QStringLiteral("In") : QStringLiteral("Out")) + QString::number(k);
    // Example: input 3 tagged "TV" gives "In3 - [TV]"; untagged output 3 gives "Out3".
    return tag.isEmpty() ? base : base + QStringLiteral(" - [") + tag + QStringLiteral("]");
}

QStringList EdidInputItems(const TPortTagLookup &tags, bool withUserMemories)
{
    QStringList items{QStringLiteral("Select Input")};
    // An empty lookup function is not called, and every port is then untagged.
    for (int k = 1; k <= kPortCount; ++k)
        items << EdidPortItem(true, k, tags ? tags(true, k) : QString());
    items << QStringLiteral("All Inputs");
    if (withUserMemories)
        items << QStringLiteral("User1 Memory") << QStringLiteral("User2 Memory");
    return items;
}

QStringList EdidOutputItems(const TPortTagLookup &tags)
{
    QStringList items{QStringLiteral("Select Output")};
    for (int k = 1; k <= kPortCount; ++k)
        items << EdidPortItem(false, k, tags ? tags(false, k) : QString());
    return items;
}

std::optional<TEdidTarget> EdidTargetAt(int position, bool withUserMemories)
{
    // Positions follow EdidInputItems: 1..kPortCount are the inputs and 9 is "All Inputs". User
    // memories start at 10, so 10 is memory 1 and 11 is memory 2; without user memories both give
    // none.
    if (position >= 1 && position <= kPortCount)
        return TEdidTarget{TEdidTargetKind::Input, position};
    if (position == kEdidAllInputsPosition)
        return TEdidTarget{TEdidTargetKind::AllInputs, 0};
    const int memory = position - kEdidUserMemoryFirstPosition + 1;
    if (withUserMemories && memory >= 1 && memory <= kEdidUserMemoryCount)
        return TEdidTarget{TEdidTargetKind::UserMemory, memory};
    return std::nullopt;
}

std::optional<int> ParsePortNumber(const QString &text)
{
    bool ok = false;
    const int k = text.trimmed().toInt(&ok);
    if (!ok || k < 1 || k > kPortCount)
        return std::nullopt;
    return k;
}

std::optional<TEdidTarget> ParseEdidTarget(const QString &text, bool withUserMemories)
{
    const QString wanted = text.trimmed();
    if (wanted.compare(kAllKeyword, Qt::CaseInsensitive) == 0)
        return TEdidTarget{TEdidTargetKind::AllInputs, 0};
    // With user memories off, "user1" falls through to the port parser and fails there as a
    // non-number. With them on, a bad suffix returns none at once.
    if (withUserMemories && wanted.startsWith(kUserKeyword, Qt::CaseInsensitive)) {
        bool ok = false;
        const int memory = wanted.mid(kUserKeyword.size()).toInt(&ok);
        if (ok && memory >= 1 && memory <= kEdidUserMemoryCount)
            return TEdidTarget{TEdidTargetKind::UserMemory, memory};
        return std::nullopt;
    }
    if (const auto k = ParsePortNumber(wanted))
        return TEdidTarget{TEdidTargetKind::Input, *k};
    return std::nullopt;
}
