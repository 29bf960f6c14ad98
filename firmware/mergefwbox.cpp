/*
 * Builds the merge box: one row per microcontroller, each with a browse button, a path field and
 * two version fields, and a Merge button below them. Rows are indexed by TMcu, while callers name
 * path fields by number, 1 for the main row and 11 onward for the slaves; RowOfNumber maps such a
 * number back to a row. Merge gathers every row into the sources and runs TFirmwareMerge with
 * callbacks into the log and the dialogs. It then writes the sources back into the fields.
 */
#include "mergefwbox.h"

#include "dialogs.h"
#include "messagelog.h"
#include "placed.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
constexpr int kMainNumber = 1;
constexpr int kFirstSlaveNumber = 11;
constexpr int kLeft = 16;
// Vertical step between rows, which holds three lines: button, path field and version fields, each
// a field height plus a gap of four.
constexpr int kRowHeight = 112;
constexpr int kFirstRowTop = 24;
constexpr int kFieldHeight = 25;
constexpr int kButtonWidth = 161;
constexpr int kPathWidth = 417;
constexpr int kVersionWidth = 49;
constexpr int kVersionLabelWidth = 81;
constexpr int kMergeTop = 472;
const QString kImageFilter = QStringLiteral("FW binary file(*.bin)");

// Captions and object names of one row, in TMcu order, as FRows is.
struct TRowTexts {
    const char *button;
    const char *buttonName;
    const char *pathName;
    const char *ver1Label;
    const char *ver1Name;
    const char *ver2Label;
    const char *ver2Name;
};
const std::array<TRowTexts, kMcuCount> kRowTexts{{
    {"Open Main MCU FW", "btnOpenMain", "edtMainMCUFW", "Main Ver1", "leMainFWVer1", "Main Ver2",
     "leMainFWVer2"},
    {"Open Slave MCU1 FW", "btnOpenSlave1", "edtSlaveMCU1FW", "Slave Ver1", "leSlave1FWVer1",
     "Slave Ver2", "leSlave1FWVer2"},
    {"Open IR MCU2 FW", "btnOpenSlave2", "edtSlaveMCU2FW", "IR Ver1", "leSlave2FWVer1", "IR Ver2",
     "leSlave2FWVer2"},
    {"Open Panel MCU3 FW", "btnOpenSlave3", "edtSlaveMCU3FW", "Panel Ver1", "leSlave3FWVer1",
     "Panel Ver2", "leSlave3FWVer2"},
}};

int RowOfNumber(int number)
{
    if (number == kMainNumber)
        return 0;
    // Slave numbers count up from 11 to rows from 1, so 12 gives row 2. Numbers below 11 or past
    // the last row give -1; 10, for example, gives slave 0 here.
    const int slave = number - kFirstSlaveNumber + 1;
    return slave >= 1 && slave < kMcuCount ? slave : -1;
}
} // namespace

TMergeFWBox::TMergeFWBox(TDialogs &dialogs, TMessageLog &log, QString &firmwareFolder,
                         QWidget *parent)
    : QGroupBox(QStringLiteral("Merge FW"), parent), FDialogs(dialogs), FLog(log),
      FFirmwareFolder(firmwareFolder)
{
    setObjectName(QStringLiteral("gbMergeFW"));
    // Row n starts at 24 + n * 112, so the second row's top is 136.
    for (int n = 0; n < kMcuCount; ++n)
        BuildRow(TMcu(n), kFirstRowTop + n * kRowHeight);
    btnMerge = Placed(new QPushButton(QStringLiteral("&Merge"), this), QStringLiteral("btnMerge"),
                      QRect(kLeft, kMergeTop, kButtonWidth, kFieldHeight));
    connect(btnMerge, &QPushButton::clicked, this, &TMergeFWBox::btnMergeClick);
}

void TMergeFWBox::BuildRow(TMcu mcu, int top)
{
    const TRowTexts &t = kRowTexts[size_t(mcu)];
    TRow &row = FRows[size_t(mcu)];
    row.open = Placed(new QPushButton(QLatin1String(t.button), this), QLatin1String(t.buttonName),
                      QRect(kLeft, top, kButtonWidth, kFieldHeight));
    row.path = Placed(new QLineEdit(this), QLatin1String(t.pathName),
                      QRect(kLeft, top + kFieldHeight + 4, kPathWidth, kFieldHeight));

    // Digits only, at most three: the merge reads them as a version number 0..255.
    auto *digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    const auto versionField = [&](const char *label, const char *name, int left) {
        auto *caption = new QLabel(QLatin1String(label), this);
        // The version fields sit on the row's third line, two field heights and gaps below its
        // top, each edit 81 pixels right of its label.
        caption->setGeometry(left, top + 2 * (kFieldHeight + 4), kVersionLabelWidth, kFieldHeight);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(Fw::kVersionTextMax);
        // One validator, owned by the box, serves both version fields of the row.
        edit->setValidator(digits);
        edit->setGeometry(left + kVersionLabelWidth, top + 2 * (kFieldHeight + 4), kVersionWidth,
                          kFieldHeight);
        caption->setBuddy(edit);
        return edit;
    };
    row.version1 = versionField(t.ver1Label, t.ver1Name, kLeft);
    row.version2 = versionField(t.ver2Label, t.ver2Name, kLeft + 2 * kVersionLabelWidth);

    if (mcu == TMcu::Main) {
        connect(row.open, &QPushButton::clicked, this, &TMergeFWBox::btnOpenMainClick);
    } else {
        // The reverse of RowOfNumber: row 1 gets 11. The number is captured by value, so each
        // button keeps its own.
        const int number = kFirstSlaveNumber + int(mcu) - 1;
        connect(row.open, &QPushButton::clicked, this,
                [this, number] { btnOpenSlaveClick(number); });
    }
}

QLineEdit *TMergeFWBox::FindPathEdit(int number) const
{
    const int row = RowOfNumber(number);
    return row < 0 ? nullptr : FRows[size_t(row)].path;
}

void TMergeFWBox::Browse(QLineEdit *field)
{
    // Same start folder as the package browse; this method reads the shared folder but never
    // changes it.
    const QString folder =
        FFirmwareFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FFirmwareFolder;
    const QString path = FDialogs.OpenFileName(QStringLiteral("Open"), kImageFilter, folder);
    if (path.isEmpty())
        return;
    field->setText(path);
    field->end(false);
}

void TMergeFWBox::btnOpenMainClick()
{
    // Number 1 always maps to row 0, so the field here is never null.
    Browse(FindPathEdit(kMainNumber));
}

void TMergeFWBox::btnOpenSlaveClick(int number)
{
    // A number with no row leaves nothing to browse into.
    if (QLineEdit *field = FindPathEdit(number))
        Browse(field);
}

void TMergeFWBox::btnMergeClick()
{
    TMergeSources sources;
    // The rows' texts go to the merge as typed; nothing here checks them first.
    for (size_t n = 0; n < sources.size(); ++n)
        sources[n] = {FRows[n].path->text(), FRows[n].version1->text(), FRows[n].version2->text()};

    // Callbacks for the merge's reports: lines go to the log, questions to Confirm, errors to
    // Error.
    TFirmwareMerge merge({[this](const QString &line) { FLog.AddLine(line); },
                          [this](const QString &q) { return FDialogs.Confirm(q); },
                          [this](const QString &e) { FDialogs.Error(e); }});
    merge.Merge(sources, FFirmwareFolder);

    // The fields show what the merge used: trimmed paths, normalised versions.
    for (size_t n = 0; n < sources.size(); ++n) {
        FRows[n].path->setText(sources[n].path);
        FRows[n].version1->setText(sources[n].version1);
        FRows[n].version2->setText(sources[n].version2);
    }
}
