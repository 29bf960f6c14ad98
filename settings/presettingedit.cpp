/*
 * Builds one fixed-size dialog whose three groups share the same spot, with SetMode keeping just
 * one of them visible. EditTags and EditPreset each set the mode, load their group, run exec()
 * modally and copy the group's contents back to the caller only when the dialog is accepted.
 * btnOKClick lets the visible tag group merge typed names into its known names before accepting.
 * LoadKnownNames and SaveKnownNames move those known names between the tag groups and a profile
 * file.
 */
#include "presettingedit.h"

#include "commands.h"
#include "outputsettinggroup.h"
#include "profilefile.h"
#include "settingsschema.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kFontPixels = 16;
constexpr QRect kGroupPlace{8, 8, 619, 280};
constexpr QRect kOutputSettingPlace{8, 8, 551, 336};
constexpr QSize kTagDialogSize{635, 358};
constexpr QSize kPresetDialogSize{567, 413};
constexpr QPoint kTagOKPlace{320, 296};
constexpr QPoint kTagCancelPlace{448, 296};
constexpr QPoint kPresetOKPlace{296, 352};
constexpr QPoint kPresetCancelPlace{424, 352};
constexpr QSize kButtonSize{113, 33};
} // namespace

TfrmPreSettingEdit::TfrmPreSettingEdit(TDialogs &dialogs, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreSettingEdit"));
    QFont windowFont(QStringLiteral("Times New Roman"));
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);

    FInputTags = new TTagEditorGroup(TTagKind::Input, dialogs, this);
    FOutputTags = new TTagEditorGroup(TTagKind::Output, dialogs, this);
    FOutputSetting = new TOutputSettingGroup(this);
    // Both tag groups take the same rectangle; their visibility, set in SetMode, decides which one
    // is seen.
    FInputTags->setGeometry(kGroupPlace);
    FOutputTags->setGeometry(kGroupPlace);
    FOutputSetting->setGeometry(kOutputSettingPlace);

    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter accepts from any editor.
    FOK->setDefault(true);
    FOK->resize(kButtonSize);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Cancel would become the default while it has focus, and Enter would then
    // cancel.
    FCancel->setAutoDefault(false);
    FCancel->resize(kButtonSize);
    connect(FOK, &QPushButton::clicked, this, &TfrmPreSettingEdit::btnOKClick);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Escape cancels wherever the focus is, before an editor can take the key for itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // The dialog starts in preset mode; each Edit call sets its own mode again before running.
    SetMode(TEditMode::OutputSetting);
}

// The number ranges do not overlap, so the first group that knows the number answers; numbers
// outside both tag ranges fall through to the preset group.
QComboBox *TfrmPreSettingEdit::FindDialogCombo(int number) const
{
    if (QComboBox *combo = FInputTags->EditorByNumber(number))
        return combo;
    if (QComboBox *combo = FOutputTags->EditorByNumber(number))
        return combo;
    return FOutputSetting->ListByNumber(number);
}

QLabel *TfrmPreSettingEdit::FindDialogLabel(int number) const
{
    return FOutputSetting->LabelByNumber(number);
}

void TfrmPreSettingEdit::SetMode(TEditMode mode)
{
    FMode = mode;
    const bool preset = mode == TEditMode::OutputSetting;
    // Preset mode is smaller and places the buttons differently from the two tag modes.
    setFixedSize(preset ? kPresetDialogSize : kTagDialogSize);
    FOK->move(preset ? kPresetOKPlace : kTagOKPlace);
    FCancel->move(preset ? kPresetCancelPlace : kTagCancelPlace);
    FInputTags->setVisible(mode == TEditMode::InputTags);
    FOutputTags->setVisible(mode == TEditMode::OutputTags);
    FOutputSetting->setVisible(preset);
    switch (mode) {
    case TEditMode::InputTags:
        setWindowTitle(QStringLiteral("Edit Input port tags"));
        break;
    case TEditMode::OutputTags:
        setWindowTitle(QStringLiteral("Edit Output port tags"));
        break;
    case TEditMode::OutputSetting:
        setWindowTitle(QStringLiteral("Edit Output setting"));
        break;
    }
}

bool TfrmPreSettingEdit::EditTags(TTagKind kind, std::array<QString, 8> &tags)
{
    const bool input = kind == TTagKind::Input;
    SetMode(input ? TEditMode::InputTags : TEditMode::OutputTags);
    TTagEditorGroup *group = input ? FInputTags : FOutputTags;
    group->SetTexts(tags);
    // Focus starts in the first editor of the group being edited.
    group->Editor(1)->setFocus();
    // On Cancel or Escape the caller's tags stay as they were.
    if (exec() != QDialog::Accepted)
        return false;
    tags = group->Texts();
    return true;
}

bool TfrmPreSettingEdit::EditPreset(QString &name, QStringList &entries, const TPortTagSource &tags)
{
    SetMode(TEditMode::OutputSetting);
    FOutputSetting->FillPresetDialog(name, tags);
    FOutputSetting->SelectRouting(entries);
    FOutputSetting->SettingName()->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    name = FOutputSetting->SettingName()->text();
    const QStringList routing = FOutputSetting->Routing();
    // Entries are padded with empty strings up to the number of output lists, and only that many
    // are overwritten, so entries beyond it survive unchanged.
    while (entries.size() < routing.size())
        entries << QString();
    for (int i = 0; i < routing.size(); ++i)
        entries[i] = routing.at(i);
    return true;
}

void TfrmPreSettingEdit::btnOKClick()
{
    // In preset mode OK only accepts; names typed in a tag editor are merged into its known names
    // first.
    if (FMode == TEditMode::InputTags)
        FInputTags->MergeTypedNames();
    else if (FMode == TEditMode::OutputTags)
        FOutputTags->MergeTypedNames();
    accept();
}

bool TfrmPreSettingEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on every child, so Escape is caught before the focused editor sees it;
    // returning true consumes the key. While the dialog is hidden, key presses pass through.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && isVisible()) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreSettingEdit::LoadKnownNames(const TProfileFile &file)
{
    // Input tag editors take their names from the input names section, output tag editors from the
    // display names section.
    FInputTags->SetKnownNames(file.ReadList(Ini::InputNamesSection));
    FOutputTags->SetKnownNames(file.ReadList(Ini::DisplayNamesSection));
}

void TfrmPreSettingEdit::SaveKnownNames(TProfileFile &file) const
{
    // WriteList erases each section first, so the file ends up holding the current known names,
    // renumbered from 1.
    file.WriteList(Ini::InputNamesSection, Ini::InputNameKeyPrefix, FInputTags->KnownNames());
    file.WriteList(Ini::DisplayNamesSection, Ini::DisplayNameKeyPrefix, FOutputTags->KnownNames());
}
