// The "Port Tag" tab: the sixteen port tags of the current connection, their edit buttons, and
// the operations that keep one tag set per connection in the settings file.
#pragma once

#include "commands.h"
#include "porttagsource.h"

#include <QString>
#include <QWidget>
#include <array>

class QLineEdit;
class QPushButton;
class TDialogs;
class TProfileFile;
class TfrmPreSettingEdit;
enum class TTagKind;

class TPortTagTab : public QWidget, public TPortTagSource {
    Q_OBJECT
public:
    static constexpr int kOutputNumberBase = 40; // output k's tag field carries 40 + k
    // The device MAC while no LAN device is selected; its tag sections are never written.
    static const QString kNoDeviceMAC;

    TPortTagTab(TfrmPreSettingEdit &editor, TDialogs &dialogs, const QString &settingsPath,
                QWidget *parent = nullptr);

    // 1..8 the input tag fields, 41..48 the output tag fields; none for other numbers.
    QLineEdit *FindTagEdit(int number) const;
    QString InputTag(int k) const override;
    QString OutputTag(int k) const override;

    // Fills the fields with the connection's stored set; later edits are stored for it.
    void LoadPortTags(TControlMode mode, const QString &deviceMAC);
    // Writes the fields as the connection's set, flushes and prunes. A refused write gives false
    // (LastError() says why) and nothing more is done; the caller reports it.
    bool SavePortTags(TControlMode mode, const QString &deviceMAC);
    // Removes every tag section (a name holding "Tag of") whose values are all blank.
    bool PruneTagSections();
    QString LastError() const { return FLastError; }
    void ClearPortTags();

    void btnEditInputPortTagClick();
    void btnEditOutputPortTagClick();

    // Section names of a connection's tag sets.
    static QString InputSection(TControlMode mode, const QString &deviceMAC);
    static QString OutputSection(TControlMode mode, const QString &deviceMAC);

signals:
    // The fields changed by an edit, a load or a clear.
    void tagsChanged();

private:
    void EditTags(TTagKind kind);
    bool Flush(TProfileFile &file);

    TfrmPreSettingEdit &FEditor;
    TDialogs &FDialogs;
    QString FSettingsPath;
    QString FLastError;
    TControlMode FMode = TControlMode::cmLAN;
    QString FDeviceMAC = kNoDeviceMAC;
    std::array<QLineEdit *, 8> FInputTags{};
    std::array<QLineEdit *, 8> FOutputTags{};
    QPushButton *FEditInput = nullptr;
    QPushButton *FEditOutput = nullptr;
};
