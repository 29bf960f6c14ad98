// The preset part of the edit dialog: the preset's name and, for each output, the input feeding it.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class TPortTagSource;

class TOutputSettingGroup : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kFirstNumber = 81; // output k's label and list carry 80 + k

    explicit TOutputSettingGroup(QWidget *parent = nullptr);

    QLineEdit *SettingName() const { return FSettingName; }
    QComboBox *AllOutputs() const { return FAllOutputs; }
    QComboBox *OutputList(int k) const { return FLists[size_t(k - 1)]; }
    QLabel *OutputLabel(int k) const { return FLabels[size_t(k - 1)]; }
    QComboBox *ListByNumber(int number) const;
    QLabel *LabelByNumber(int number) const;

    void FillPresetDialog(const QString &name, const TPortTagSource &tags);
    // Entry k selects input k's item; an entry that is no number selects input k, one outside
    // 1..8 leaves the list without a selection.
    void SelectRouting(const QStringList &entries);
    // Selected position + 1 per output, "0" for a list without a selection.
    QStringList Routing() const;

    void cbFromDeviceOfAllOutputChange(int index);

private:
    QLineEdit *FSettingName = nullptr;
    QComboBox *FAllOutputs = nullptr;
    std::array<QComboBox *, 8> FLists{};
    std::array<QLabel *, 8> FLabels{};
};
