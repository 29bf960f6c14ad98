/*
 * Builds the preset panel of the edit dialog and moves routes in and out of it. FillPresetDialog
 * gives every output list the eight input texts in port order, so index i of a list stands for
 * input i + 1. SelectRouting and Routing convert between that index and input numbers, and the
 * "All Outputs from" list sets all outputs at once.
 */
#include "outputsettinggroup.h"

#include "commands.h"
#include "placed.h"
#include "porttagsource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr int kLeft[2] = {12, 290};
constexpr int kNameTop = 22;
constexpr int kFirstOutputTop = 84;
constexpr int kRowPitch = 62;
constexpr int kRowsPerColumn = 4;
constexpr int kFieldWidth = 250;
constexpr int kLabelHeight = 20;
constexpr int kFieldHeight = 26;

const QString kSelectInput = QStringLiteral("Select Input");
const QString kPortToPort = QStringLiteral("Port to Port");
} // namespace

TOutputSettingGroup::TOutputSettingGroup(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("gbOutputSetting"));
    setTitle(QStringLiteral("Output setting"));

    auto *nameLabel = new QLabel(QStringLiteral("Setting name"), this);
    nameLabel->setGeometry(kLeft[0], kNameTop, kFieldWidth, kLabelHeight);
    FSettingName = Placed(new QLineEdit(this), QStringLiteral("leSettingName"),
                          QRect(kLeft[0], kNameTop + kLabelHeight, kFieldWidth, kFieldHeight));
    nameLabel->setBuddy(FSettingName);

    auto *allLabel = new QLabel(QStringLiteral("All Outputs from"), this);
    allLabel->setGeometry(kLeft[1], kNameTop, kFieldWidth, kLabelHeight);
    FAllOutputs = Placed(new QComboBox(this), QStringLiteral("cbFromDeviceOfAllOutput"),
                         QRect(kLeft[1], kNameTop + kLabelHeight, kFieldWidth, kFieldHeight));
    allLabel->setBuddy(FAllOutputs);
    // Filling selects "Select Input", which does nothing; choosing the same item again re-applies.
    connect(FAllOutputs, &QComboBox::currentIndexChanged, this,
            &TOutputSettingGroup::cbFromDeviceOfAllOutputChange);
    connect(FAllOutputs, &QComboBox::activated, this,
            &TOutputSettingGroup::cbFromDeviceOfAllOutputChange);

    // Outputs 1 to 4 fill the left column and 5 to 8 the right; e.g. output 6 goes to column 5 / 4
    // = 1 (x 290) and row 5 % 4 = 1 (y 84 + 62 = 146), with its list 20 pixels below its label.
    for (int k = 1; k <= kPortCount; ++k) {
        const int left = kLeft[(k - 1) / kRowsPerColumn];
        const int top = kFirstOutputTop + ((k - 1) % kRowsPerColumn) * kRowPitch;
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblOutput%1").arg(k));
        // Output 1 carries 81 and output 8 carries 88; ListByNumber and LabelByNumber search for
        // this value.
        label->setProperty("number", kFirstNumber - 1 + k);
        label->setGeometry(left, top, kFieldWidth, kLabelHeight);
        auto *list = new QComboBox(this);
        list->setObjectName(QStringLiteral("cbFromDeviceOfOutput%1").arg(k));
        list->setProperty("number", kFirstNumber - 1 + k);
        list->setGeometry(left, top + kLabelHeight, kFieldWidth, kFieldHeight);
        label->setBuddy(list);
        FLabels[size_t(k - 1)] = label;
        FLists[size_t(k - 1)] = list;
    }
}

QComboBox *TOutputSettingGroup::ListByNumber(int number) const
{
    for (QComboBox *list : FLists)
        if (list->property("number").toInt() == number)
            return list;
    return nullptr;
}

QLabel *TOutputSettingGroup::LabelByNumber(int number) const
{
    for (QLabel *label : FLabels)
        if (label->property("number").toInt() == number)
            return label;
    return nullptr;
}

void TOutputSettingGroup::FillPresetDialog(const QString &name, const TPortTagSource &tags)
{
    FSettingName->setText(name);
    QStringList inputs;
    for (int k = 1; k <= kPortCount; ++k)
        inputs << InputPortText(tags, k);
    for (int k = 1; k <= kPortCount; ++k) {
        OutputList(k)->clear();
        OutputList(k)->addItems(inputs);
        OutputLabel(k)->setText(OutputPortText(tags, k) + QStringLiteral(" from"));
    }
    FAllOutputs->clear();
    // Index 0 is "Select Input", 1 to 8 are the inputs and the last, 9, is "Port to Port";
    // cbFromDeviceOfAllOutputChange relies on this order.
    FAllOutputs->addItems(QStringList{kSelectInput} + inputs + QStringList{kPortToPort});
    FAllOutputs->setCurrentIndex(0);
}

void TOutputSettingGroup::SelectRouting(const QStringList &entries)
{
    for (int k = 1; k <= kPortCount; ++k) {
        bool isNumber = false;
        // An entry missing from a short list reads as no number. Example: {"3", "x", "9"} selects
        // input 3 for output 1, input 2 for output 2, nothing for output 3 and input k for outputs
        // 4 to 8.
        const int n = k <= entries.size() ? entries.at(k - 1).toInt(&isNumber, 10) : 0;
        const int input = isNumber ? n : k;
        OutputList(k)->setCurrentIndex(input >= 1 && input <= kPortCount ? input - 1 : -1);
    }
}

QStringList TOutputSettingGroup::Routing() const
{
    QStringList routing;
    for (const QComboBox *list : FLists)
        routing << QString::number(list->currentIndex() + 1);
    return routing;
}

void TOutputSettingGroup::cbFromDeviceOfAllOutputChange(int index)
{
    const int last = FAllOutputs->count() - 1;
    // Index 0 and the -1 sent when the list is cleared do nothing; an input item routes every
    // output from that input, and the last item routes output k from input k.
    if (index <= 0 || index > last)
        return;
    for (int k = 1; k <= kPortCount; ++k)
        OutputList(k)->setCurrentIndex(index == last ? k - 1 : index - 1);
}
