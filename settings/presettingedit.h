// TfrmPreSettingEdit: the one edit dialog of the program, shown in one of three modes: the input
// port tags, the output port tags, or a routing preset ("Output setting"). It also holds the known
// device and display names in its tag editors' drop-down lists for the whole run.
#pragma once

#include "tageditorgroup.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class TDialogs;
class TOutputSettingGroup;
class TPortTagSource;
class TProfileFile;

class TfrmPreSettingEdit : public QDialog {
    Q_OBJECT
public:
    enum class TEditMode { InputTags, OutputTags, OutputSetting };

    explicit TfrmPreSettingEdit(TDialogs &dialogs, QWidget *parent = nullptr);

    TTagEditorGroup *InputTagGroup() const { return FInputTags; }
    TTagEditorGroup *OutputTagGroup() const { return FOutputTags; }
    TOutputSettingGroup *OutputSettingGroup() const { return FOutputSetting; }
    QPushButton *OKButton() const { return FOK; }
    QPushButton *CancelButton() const { return FCancel; }
    TEditMode Mode() const { return FMode; }

    // 1..8 input name editors, 41..48 display name editors, 81..88 the preset's output lists.
    QComboBox *FindDialogCombo(int number) const;
    // 81..88: the preset's output labels.
    QLabel *FindDialogLabel(int number) const;

    // Sizes the dialog, shows the group of the mode and sets the caption.
    void SetMode(TEditMode mode);
    // Shows the tags in the editors and runs the dialog; on OK the editors' texts replace them.
    bool EditTags(TTagKind kind, std::array<QString, 8> &tags);
    // Runs the dialog for one preset; on OK the name and the first eight entries are replaced.
    bool EditPreset(QString &name, QStringList &entries, const TPortTagSource &tags);

    // The known names, shared by all connections ("In device name", "Out display name").
    void LoadKnownNames(const TProfileFile &file);
    void SaveKnownNames(TProfileFile &file) const;

    void btnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTagEditorGroup *FInputTags = nullptr;
    TTagEditorGroup *FOutputTags = nullptr;
    TOutputSettingGroup *FOutputSetting = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
    TEditMode FMode = TEditMode::OutputSetting;
};
