/*
 * Shows the sixteen port tags of one connection in read-only fields and stores them in the
 * settings file per connection. LoadPortTags fills the fields and remembers the mode and MAC. An
 * edit button opens the editor's dialog on one side's eight tags, writes the result into the
 * fields and saves it for the remembered connection. Each change of the fields emits tagsChanged,
 * and each save flushes the file, then removes tag sections left all blank.
 */
#include "porttagtab.h"

#include "dialogs.h"
#include "placed.h"
#include "presettingedit.h"
#include "profilefile.h"
#include "storedtags.h"
#include "tagsections.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString TPortTagTab::kNoDeviceMAC = QStringLiteral("00-00-00-00-00-00");

namespace {

constexpr QRect kInputBox{8, 0, 489, 457};
constexpr QRect kOutputBox{512, 0, 489, 457};
constexpr int kCaptionLeft = 16;
constexpr int kCaptionWidth = 120;
constexpr int kFieldLeft = 140;
constexpr int kFieldWidth = 330;
constexpr int kRowHeight = 26;
constexpr int kFirstRowTop = 30;
constexpr int kRowPitch = 44;
constexpr QRect kEditButtonPlace{kFieldLeft, 400, 97, 33};

// Blanks and control characters both count as nothing.
} // namespace

TPortTagTab::TPortTagTab(TfrmPreSettingEdit &editor, TDialogs &dialogs, const QString &settingsPath,
                         QWidget *parent)
    : QWidget(parent), FEditor(editor), FDialogs(dialogs), FSettingsPath(settingsPath)
{
    setObjectName(QStringLiteral("tsPortTag"));
    for (const bool input : {true, false}) {
        auto *box =
            Placed(new QGroupBox(input ? QStringLiteral("Input port tags")
                                       : QStringLiteral("Output port tags"),
                                 this),
                   input ? QStringLiteral("gbInputPortTag") : QStringLiteral("gbOutputPortTag"),
                   input ? kInputBox : kOutputBox);
        auto &fields = input ? FInputTags : FOutputTags;
        for (int k = 1; k <= kPortCount; ++k) {
            // Row k sits 44 pixels below row k - 1, so input 8 is at y 338, above the edit button
            // at 400.
            const int top = kFirstRowTop + (k - 1) * kRowPitch;
            auto *caption = new QLabel(
                (input ? QStringLiteral("Tag of Input%1") : QStringLiteral("Tag of Output%1"))
                    .arg(k),
                box);
            caption->setGeometry(kCaptionLeft, top, kCaptionWidth, kRowHeight);
            auto *field = new QLineEdit(box);
            field->setObjectName(
                (input ? QStringLiteral("leInput%1Tag") : QStringLiteral("leOutput%1Tag")).arg(k));
            // Input k carries k and output k carries 40 + k, giving FindTagEdit one number space
            // across both boxes.
            field->setProperty("number", input ? k : kOutputNumberBase + k);
            // Tags change only through the edit dialog, not by typing into the fields.
            field->setReadOnly(true);
            field->setGeometry(kFieldLeft, top, kFieldWidth, kRowHeight);
            caption->setBuddy(field);
            fields[size_t(k - 1)] = field;
        }
        auto *edit =
            new QPushButton(input ? QStringLiteral("&Edit") : QStringLiteral("E&dit"), box);
        edit->setObjectName(input ? QStringLiteral("btnEditInputPortTag")
                                  : QStringLiteral("btnEditOutputPortTag"));
        edit->setGeometry(kEditButtonPlace);
        if (input) {
            FEditInput = edit;
            connect(edit, &QPushButton::clicked, this, &TPortTagTab::btnEditInputPortTagClick);
        } else {
            FEditOutput = edit;
            connect(edit, &QPushButton::clicked, this, &TPortTagTab::btnEditOutputPortTagClick);
        }
    }
}

QLineEdit *TPortTagTab::FindTagEdit(int number) const
{
    // A linear search over both arrays; an unknown number, such as k outside 1..8, gives null,
    // which InputTag and OutputTag turn into an empty tag.
    for (const auto *fields : {&FInputTags, &FOutputTags})
        for (QLineEdit *field : *fields)
            if (field->property("number").toInt() == number)
                return field;
    return nullptr;
}

QString TPortTagTab::InputTag(int k) const
{
    const QLineEdit *field = FindTagEdit(k);
    return field ? field->text() : QString();
}

QString TPortTagTab::OutputTag(int k) const
{
    const QLineEdit *field = FindTagEdit(kOutputNumberBase + k);
    return field ? field->text() : QString();
}

QString TPortTagTab::InputSection(TControlMode mode, const QString &deviceMAC)
{
    // The first argument is false for the input section and true for the output one, matching
    // TagKey(false, …) and TagKey(true, …) in SavePortTags.
    return TagSection(false, mode == TControlMode::cmCOM, deviceMAC);
}

QString TPortTagTab::OutputSection(TControlMode mode, const QString &deviceMAC)
{
    return TagSection(true, mode == TControlMode::cmCOM, deviceMAC);
}

void TPortTagTab::LoadPortTags(TControlMode mode, const QString &deviceMAC)
{
    // Remembered so that later edits are saved to the connection loaded here.
    FMode = mode;
    FDeviceMAC = deviceMAC;
    const TProfileFile file(FSettingsPath);
    const TStoredTags tags = ReadStoredTags(file, mode == TControlMode::cmCOM, deviceMAC);
    for (int k = 1; k <= kPortCount; ++k) {
        FindTagEdit(k)->setText(tags.inputs[size_t(k - 1)]);
        FindTagEdit(kOutputNumberBase + k)->setText(tags.outputs[size_t(k - 1)]);
    }
    emit tagsChanged();
}

bool TPortTagTab::SavePortTags(TControlMode mode, const QString &deviceMAC)
{
    TProfileFile file(FSettingsPath);
    // A COM connection is always written; a LAN one only with a real MAC, so no tag sections are
    // made for kNoDeviceMAC, though the file is still flushed and pruned.
    if (mode == TControlMode::cmCOM || deviceMAC != kNoDeviceMAC) {
        const QString inputs = InputSection(mode, deviceMAC);
        const QString outputs = OutputSection(mode, deviceMAC);
        for (int k = 1; k <= kPortCount; ++k)
            file.WriteString(inputs, TagKey(false, k), InputTag(k));
        for (int k = 1; k <= kPortCount; ++k)
            file.WriteString(outputs, TagKey(true, k), OutputTag(k));
    }
    // The prune opens the file again from FSettingsPath, so these writes are flushed first; a
    // failed flush skips the prune.
    if (!Flush(file))
        return false;
    return PruneTagSections();
}

bool TPortTagTab::PruneTagSections()
{
    TProfileFile file(FSettingsPath);
    ::PruneTagSections(file);
    return Flush(file);
}

void TPortTagTab::ClearPortTags()
{
    for (const auto *fields : {&FInputTags, &FOutputTags})
        for (QLineEdit *field : *fields)
            field->clear();
    emit tagsChanged();
}

bool TPortTagTab::Flush(TProfileFile &file)
{
    if (file.Flush())
        return true;
    // Kept for LastError, which callers show, as EditTags does.
    FLastError = file.ErrorText();
    return false;
}

void TPortTagTab::btnEditInputPortTagClick()
{
    EditTags(TTagKind::Input);
}

void TPortTagTab::btnEditOutputPortTagClick()
{
    EditTags(TTagKind::Output);
}

void TPortTagTab::EditTags(TTagKind kind)
{
    auto &fields = kind == TTagKind::Input ? FInputTags : FOutputTags;
    std::array<QString, 8> tags;
    for (size_t i = 0; i < tags.size(); ++i)
        tags[i] = fields[i]->text();
    // A false return leaves the fields and the file as they were.
    if (!FEditor.EditTags(kind, tags))
        return;
    for (size_t i = 0; i < tags.size(); ++i)
        fields[i]->setText(tags[i]);
    emit tagsChanged();
    // The fields keep the edited tags even when the save fails; only the error is shown.
    if (!SavePortTags(FMode, FDeviceMAC))
        FDialogs.Error(FLastError);
}
