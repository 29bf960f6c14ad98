// The EDID mode list and the five port lists of the EDID tab, and the choices they stand for.
// The lists' texts and positions are what the operator picks and what Settings.ini stores;
// the choices are what the operations send.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A port's tag: input (true) or output (false) k = 1..8; empty when it has none.
using TPortTagLookup = std::function<QString(bool input, int k)>;

// The mode list as designed, "Auto EDID" last; the main window drops that last item when created.
QStringList EdidModeDesignItems();
// The list the operator sees: the design items without the last one.
QStringList EdidModeItems();

enum class TEdidModeKind { BuiltIn, User, Default };
struct TEdidModeChoice {
    TEdidModeKind kind = TEdidModeKind::BuiltIn;
    uint16_t word = 0; // the mode word of built-in and user modes; unused for Default
    bool operator==(const TEdidModeChoice &) const = default;
};

// What item `position` of the shown mode list stands for, computed from the position as the
// device numbers its modes: "USER" items count from the first of them, the last item is the
// default EDID, any other item p is 0xF000 + p. None for position 0 ("Select EDID").
std::optional<TEdidModeChoice> EdidModeAt(const QStringList &items, int position);
// A mode given by its list text (letter case ignored), by its number in the list or by
// "default"; for the command line.
std::optional<TEdidModeChoice> ParseEdidMode(const QString &text);

// Where a mode, a copy or a download goes.
enum class TEdidTargetKind { Input, AllInputs, UserMemory };
struct TEdidTarget {
    TEdidTargetKind kind = TEdidTargetKind::Input;
    int number = 0; // input 1..8 or user memory 1..2
    bool operator==(const TEdidTarget &) const = default;
};

constexpr int kEdidAllInputsPosition = 9;
constexpr int kEdidUserMemoryFirstPosition = 10;
constexpr int kEdidUserMemoryCount = 2;

// "Select Input", In1 .. In8, "All Inputs"; with user memories also "User1 Memory", "User2 Memory".
QStringList EdidInputItems(const TPortTagLookup &tags, bool withUserMemories);
// "Select Output", Out1 .. Out8.
QStringList EdidOutputItems(const TPortTagLookup &tags);
// "In" + k + " - [" + tag + "]" when tagged, else "In" + k ("Out" for outputs).
QString EdidPortItem(bool input, int k, const QString &tag);

// The target of an input list position; none for position 0 or past the end.
std::optional<TEdidTarget> EdidTargetAt(int position, bool withUserMemories);
// "1".."8", "all", "user1", "user2" (letter case ignored); user memories only where allowed.
std::optional<TEdidTarget> ParseEdidTarget(const QString &text, bool withUserMemories);
// An output number 1..8 from text; none otherwise.
std::optional<int> ParsePortNumber(const QString &text);
