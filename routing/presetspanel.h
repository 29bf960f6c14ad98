// The "Pre-Settings" box: eight named routings of all outputs, edited in the edit dialog and
// applied one output after another through the routing view's own routing action.
#pragma once

#include "presetfile.h"

#include <QGroupBox>
#include <QStringList>

class QPushButton;
class QTableWidget;
class TCommandSession;
class TDialogs;
class TPortTagSource;
class TProfileFile;
class TRoutingView;
class TSalvo;
class TfrmPreSettingEdit;
struct TSharedFlags;

class TPresetsPanel : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kPresetCount = ::kPresetCount;

    TPresetsPanel(TRoutingView &view, TfrmPreSettingEdit &editor, const TPortTagSource &tags,
                  TCommandSession &host, TSharedFlags &flags, TDialogs &dialogs,
                  QWidget *parent = nullptr);

    QTableWidget *List() const { return FList; }
    // The selected row (0-based), or -1.
    int SelectedRow() const;
    void SelectFirstIfNone();

    // Row 0..7: the name and every stored entry, those past the eighth included.
    QString PresetName(int row) const;
    QStringList PresetEntries(int row) const;
    // The row still has the name and routing it has before anyone edits it.
    bool IsDefault(int row) const;
    void SetPreset(int row, const QString &name, const QStringList &entries);
    // As SetPreset, for a change the operator made: it is written to the settings file at once.
    void ChangePreset(int row, const QString &name, const QStringList &entries);

    // Fixes the columns: "Name" 125 pixels, each output 90, all centred.
    void LayOutColumns();
    void LoadPresets(const TProfileFile &file);
    void SavePresets(TProfileFile &file) const;

    void btnPreEditClick();
    void btnSetClick();

signals:
    // A row was given a new name or routing by the operator.
    void presetsChanged();

private:
    bool RequireSelection();

    TfrmPreSettingEdit &FEditor;
    const TPortTagSource &FTags;
    TCommandSession &FHost;
    TSharedFlags &FFlags;
    TDialogs &FDialogs;
    QTableWidget *FList = nullptr;
    QPushButton *FEdit = nullptr;
    QPushButton *FSet = nullptr;
    TSalvo *FSalvo = nullptr;
};
