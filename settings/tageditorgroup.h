// One group of eight tag editors in the tag dialog: the input device names or the display names,
// each an editable combo box offering the known names, with a delete button beside it.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class TDialogs;

enum class TTagKind { Input, Output };

class TTagEditorGroup : public QGroupBox {
    Q_OBJECT
public:
    TTagEditorGroup(TTagKind kind, TDialogs &dialogs, QWidget *parent = nullptr);

    TTagKind Kind() const { return FKind; }
    // Numbers as the tag fields carry them: 1..8 for inputs, 41..48 for outputs.
    int NumberOf(int k) const;
    // The editor or delete button with that number, or none when the number is not this group's.
    QComboBox *EditorByNumber(int number) const;
    QPushButton *DeleteButtonByNumber(int number) const;
    QComboBox *Editor(int k) const { return FEditors[size_t(k - 1)]; }

    QStringList KnownNames() const;
    // Gives all eight editors the list, sorted; the typed texts stay as they are.
    void SetKnownNames(QStringList names);
    std::array<QString, 8> Texts() const;
    void SetTexts(const std::array<QString, 8> &texts);

    // Adds every typed name not yet known (letter case ignored) to all eight lists.
    void MergeTypedNames();
    void btnDeleteTagClick(int number);

private:
    QString Noun() const;

    TTagKind FKind;
    TDialogs &FDialogs;
    std::array<QComboBox *, 8> FEditors{};
    std::array<QPushButton *, 8> FDeleteButtons{};
};
