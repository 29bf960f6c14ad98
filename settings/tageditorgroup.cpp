/*
 * Builds a group box of eight editable combo boxes, each with a delete button, laid out in two
 * columns of four, and keeps one shared list of known names in all eight. Every editor holds the
 * same item list, so KnownNames reads the first editor alone, and SetKnownNames sorts the list and
 * replaces it in all eight while keeping the typed texts. MergeTypedNames adds typed texts to the
 * list. A delete button removes a name from the list, but only after checking that no other editor
 * shows it and asking the operator.
 */
#include "tageditorgroup.h"

#include "dialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
// Output editors and buttons carry 41..48 as their number and inputs carry 1..8, so one number
// names both the group and the port.
constexpr int kOutputNumberBase = 40;
constexpr int kRowsPerColumn = 4;
// Left edges of the two columns: ports 1..4 go in the first, 5..8 in the second.
constexpr int kColumnLeft[2] = {12, 316};
constexpr int kFirstRowTop = 22;
constexpr int kRowPitch = 64;
constexpr int kLabelHeight = 20;
constexpr int kEditorWidth = 250;
constexpr int kEditorHeight = 26;
constexpr int kDeleteGap = 6;
constexpr int kDeleteWidth = 26;
constexpr int kVisibleRows = 16;
const QChar kDeleteGlyph(0x00D7);

void SortNames(QStringList &names)
{
    // The stable sort keeps names that differ only in letter case in their given order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

bool ContainsIgnoringCase(const QStringList &names, const QString &name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString &n) {
        return QString::compare(n, name, Qt::CaseInsensitive) == 0;
    });
}

// Replacing the items of an editable combo box moves its text to the first item; keep it.
void ReplaceItems(QComboBox *combo, const QStringList &items)
{
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setEditText(text);
}
} // namespace

TTagEditorGroup::TTagEditorGroup(TTagKind kind, TDialogs &dialogs, QWidget *parent)
    : QGroupBox(parent), FKind(kind), FDialogs(dialogs)
{
    const bool input = kind == TTagKind::Input;
    setTitle(input ? QStringLiteral("Input port tags") : QStringLiteral("Output port tags"));
    setObjectName(input ? QStringLiteral("gbInputPortTags") : QStringLiteral("gbOutputPortTags"));

    for (int k = 1; k <= 8; ++k) {
        // Port k sits in column (k-1)/4 and row (k-1)%4: port 6 is column 1, row 1, at left 316
        // and top 22 + 64 = 86.
        const int column = (k - 1) / kRowsPerColumn;
        const int row = (k - 1) % kRowsPerColumn;
        const int left = kColumnLeft[column];
        const int top = kFirstRowTop + row * kRowPitch;

        auto *label = new QLabel(input ? QStringLiteral("Device name connect Input%1").arg(k)
                                       : QStringLiteral("Display name connect Output%1").arg(k),
                                 this);
        label->setGeometry(left, top, kEditorWidth, kLabelHeight);

        auto *editor = new QComboBox(this);
        editor->setObjectName(input ? QStringLiteral("cbDevNameOfInput%1").arg(k)
                                    : QStringLiteral("cbDispNameOfOutput%1").arg(k));
        editor->setEditable(true);
        // Names join the lists only through OK; Enter must reach the dialog's default button.
        editor->setInsertPolicy(QComboBox::NoInsert);
        // A name typed in another letter case than a known one stays as typed: neither Enter
        // nor the completion may swap it for the known spelling.
        editor->setDuplicatesEnabled(true);
        editor->completer()->setCaseSensitivity(Qt::CaseSensitive);
        editor->setMaxVisibleItems(kVisibleRows);
        // EditorByNumber and DeleteButtonByNumber find this editor and its button through this
        // property.
        editor->setProperty("number", NumberOf(k));
        editor->setGeometry(left, top + kLabelHeight, kEditorWidth, kEditorHeight);
        label->setBuddy(editor);
        FEditors[size_t(k - 1)] = editor;

        auto *del = new QPushButton(QString(kDeleteGlyph), this);
        del->setObjectName(input ? QStringLiteral("btnDeleteInput%1Tag").arg(k)
                                 : QStringLiteral("btnDeleteOutput%1Tag").arg(k));
        del->setProperty("number", NumberOf(k));
        // Without auto-default, a focused delete button does not take Enter away from the dialog's
        // default button.
        del->setAutoDefault(false);
        del->setGeometry(left + kEditorWidth + kDeleteGap, top + kLabelHeight, kDeleteWidth,
                         kEditorHeight);
        // Each button passes its own number, so btnDeleteTagClick finds the editor beside it.
        const int number = NumberOf(k);
        connect(del, &QPushButton::clicked, this, [this, number] { btnDeleteTagClick(number); });
        FDeleteButtons[size_t(k - 1)] = del;
    }
}

int TTagEditorGroup::NumberOf(int k) const
{
    return FKind == TTagKind::Input ? k : kOutputNumberBase + k;
}

QComboBox *TTagEditorGroup::EditorByNumber(int number) const
{
    for (QComboBox *editor : FEditors)
        if (editor->property("number").toInt() == number)
            return editor;
    return nullptr;
}

QPushButton *TTagEditorGroup::DeleteButtonByNumber(int number) const
{
    for (QPushButton *button : FDeleteButtons)
        if (button->property("number").toInt() == number)
            return button;
    return nullptr;
}

QStringList TTagEditorGroup::KnownNames() const
{
    QStringList names;
    // The first editor stands for all eight, because SetKnownNames is the only place the lists are
    // set.
    const QComboBox *first = FEditors.front();
    for (int i = 0; i < first->count(); ++i)
        names << first->itemText(i);
    return names;
}

void TTagEditorGroup::SetKnownNames(QStringList names)
{
    SortNames(names);
    for (QComboBox *editor : FEditors)
        ReplaceItems(editor, names);
}

std::array<QString, 8> TTagEditorGroup::Texts() const
{
    std::array<QString, 8> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = FEditors[i]->currentText();
    return texts;
}

void TTagEditorGroup::SetTexts(const std::array<QString, 8> &texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        FEditors[i]->setEditText(texts[i]);
}

void TTagEditorGroup::MergeTypedNames()
{
    QStringList names = KnownNames();
    for (const QComboBox *editor : FEditors) {
        const QString text = editor->currentText();
        // Empty texts are skipped, and a name already known in another letter case is not added
        // again; "hdmi" is not added while "HDMI" is listed.
        if (!text.isEmpty() && !ContainsIgnoringCase(names, text))
            names << text;
    }
    SetKnownNames(names);
}

QString TTagEditorGroup::Noun() const
{
    return FKind == TTagKind::Input ? QStringLiteral("Input") : QStringLiteral("Output");
}

void TTagEditorGroup::btnDeleteTagClick(int number)
{
    QComboBox *target = EditorByNumber(number);
    if (!target)
        return;
    const QString text = target->currentText();
    if (text.isEmpty())
        return;
    for (const QComboBox *editor : FEditors) {
        // The in-use check compares exactly, letter case included, so a name shown elsewhere in
        // another case does not block the deletion.
        if (editor != target && editor->currentText() == text) {
            FDialogs.Information(Noun() + QStringLiteral(" port tag in use, can't be deleted."));
            return;
        }
    }
    if (!FDialogs.Confirm(QStringLiteral("Sure to delete ") + Noun() +
                          QStringLiteral(" port tag: [") + text + QStringLiteral("] ?")))
        return;

    QStringList names = KnownNames();
    // Removal ignores letter case, so deleting "hdmi" also drops "HDMI" from every list.
    names.removeIf(
        [&](const QString &n) { return QString::compare(n, text, Qt::CaseInsensitive) == 0; });
    SetKnownNames(names);
    // The text is cleared after the lists are replaced, because SetKnownNames puts the old text
    // back.
    target->setEditText(QString());
}
