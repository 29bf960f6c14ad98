// Places and captions of the EDID tab's controls.
#include "edidtab.h"

#include "edidcontentgrid.h"
#include "placed.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The number of entries a drop-down shows before it scrolls; the mode list shows more than the
// port lists.
constexpr int kModeListRows = 20;
constexpr int kPortListRows = 16;

// Columns and rows inside the two left-hand groups.
constexpr int kLabelLeft = 12;
constexpr int kLabelWidth = 128;
constexpr int kListLeft = 142;
constexpr int kListWidth = 184;
constexpr int kToLeft = 332;
constexpr int kToWidth = 20;
constexpr int kSecondListLeft = 354;
constexpr int kSecondListWidth = 116;
// Spans from the first list's left edge to the second list's right edge: 354 + 116 − 142 = 328, so
// the path fields line up under both lists.
constexpr int kWideFieldWidth = kSecondListLeft + kSecondListWidth - kListLeft;
constexpr int kButtonLeft = 478;
constexpr int kButtonWidth = 73;
constexpr int kButtonHeight = 30;
constexpr int kFieldHeight = 26;
constexpr int kFirstRowTop = 28;
constexpr int kRowStep = 46;

// Rows are 46 pixels apart, starting at 28: row 2 starts at 28 + 2·46 = 120, and every field is 26
// high.
QRect FieldAt(int row, int left, int width)
{
    return {left, kFirstRowTop + row * kRowStep, width, kFieldHeight};
}

QRect ButtonAt(int row)
{
    // The button starts 2 pixels above its row and is 30 high against 26-high fields, so it
    // overhangs 2 pixels at the top and bottom and stays centred on the row.
    return {kButtonLeft, kFirstRowTop + row * kRowStep - 2, kButtonWidth, kButtonHeight};
}

// Labels take the row's field height and use the left label column by default; the "to" labels
// pass their own column and width.
QLabel *Label(QWidget *parent, const QString &text, int row, int left = kLabelLeft,
              int width = kLabelWidth)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(FieldAt(row, left, width));
    return l;
}

// The list is returned with no items; rows limits how many entries the open drop-down shows.
QComboBox *List(QWidget *parent, const QString &name, int rows, const QRect &place)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMaxVisibleItems(rows);
    c->setGeometry(place);
    return c;
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption,
                    const QRect &place)
{
    return Placed(new QPushButton(caption, parent), name, place);
}

QLineEdit *PathField(QWidget *parent, const QString &name, int row)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true); // shows the last chosen path; nothing reads a typed one
    e->setGeometry(FieldAt(row, kListLeft, kWideFieldWidth));
    return e;
}

QGroupBox *Group(QWidget *parent, const QString &name, const QString &caption, const QRect &place)
{
    return Placed(new QGroupBox(caption, parent), name, place);
}

// Positions in the tab: the two control groups stack on the left, the mode group ending at 121 and
// the data group starting at 128, and the content group stands to their right from x 584.
const QRect kModeGroupPlace{8, 0, 561, 121};
const QRect kDataGroupPlace{8, 128, 561, 217};
const QRect kContentGroupPlace{584, 0, 409, 490};
constexpr int kGridLeft = 12;
constexpr int kGridTop = 24;
constexpr int kClearWidth = 52;
constexpr int kSummaryGap = 8;
constexpr int kSummaryFontPixels = 13;
} // namespace

// Each control is parented to its group box, so the rectangles it is given are relative to that
// group, not to the tab.
void TEdidTab::BuildLayout()
{
    gbEDIDModeControl = Group(this, "gbEDIDModeControl", "EDID mode control", kModeGroupPlace);
    Label(gbEDIDModeControl, "Set EDID mode", 0);
    cbEDIDMode =
        List(gbEDIDModeControl, "cbEDIDMode", kModeListRows, FieldAt(0, kListLeft, kListWidth));
    Label(gbEDIDModeControl, "to", 0, kToLeft, kToWidth);
    cbSetEDIDModeInput = List(gbEDIDModeControl, "cbSetEDIDModeInput", kPortListRows,
                              FieldAt(0, kSecondListLeft, kSecondListWidth));
    btnSetEDIDMode = Button(gbEDIDModeControl, "btnSetEDIDMode", "&Set", ButtonAt(0));
    Label(gbEDIDModeControl, "Copy EDID from", 1);
    cbCopyEDIDOutput = List(gbEDIDModeControl, "cbCopyEDIDOutput", kPortListRows,
                            FieldAt(1, kListLeft, kListWidth));
    Label(gbEDIDModeControl, "to", 1, kToLeft, kToWidth);
    cbCopyEDIDInput = List(gbEDIDModeControl, "cbCopyEDIDInput", kPortListRows,
                           FieldAt(1, kSecondListLeft, kSecondListWidth));
    btnCopyEDID = Button(gbEDIDModeControl, "btnCopyEDID", "&Copy", ButtonAt(1));

    gbEDIDDataControl = Group(this, "gbEDIDDataControl", "EDID data control", kDataGroupPlace);
    Label(gbEDIDDataControl, "Read EDID from", 0);
    cbReadEDIDDataOutput = List(gbEDIDDataControl, "cbReadEDIDDataOutput", kPortListRows,
                                FieldAt(0, kListLeft, kListWidth));
    btnReadEDIDData = Button(gbEDIDDataControl, "btnReadEDIDData", "&Read", ButtonAt(0));
    Label(gbEDIDDataControl, "Save to file", 1);
    edtSaveEDID = PathField(gbEDIDDataControl, "edtSaveEDID", 1);
    btnSaveEDID = Button(gbEDIDDataControl, "btnSaveEDID", "Sa&ve", ButtonAt(1));
    Label(gbEDIDDataControl, "Open file", 2);
    edtOpenEDID = PathField(gbEDIDDataControl, "edtOpenEDID", 2);
    btnOpenEDID = Button(gbEDIDDataControl, "btnOpenEDID", "&Open", ButtonAt(2));
    Label(gbEDIDDataControl, "Download EDID to", 3);
    cbDownloadEDIDInput = List(gbEDIDDataControl, "cbDownloadEDIDInput", kPortListRows,
                               FieldAt(3, kListLeft, kListWidth));
    btnDownloadEDID = Button(gbEDIDDataControl, "btnDownloadEDID", "&Download", ButtonAt(3));

    gbEDIDContent = Group(this, "gbEDIDContent", "EDID content", kContentGroupPlace);
    // No size is set for the grid here; its own width and height are read back below to place the
    // Clear button and the summary label.
    sgEDIDContent = new TEdidContentGrid(gbEDIDContent);
    sgEDIDContent->move(kGridLeft, kGridTop);
    const int gridRight = kGridLeft + sgEDIDContent->width();
    // Right-aligned in the group: 409 − 12 − 52 = 345 from the group's left, which leaves the same
    // 12-pixel margin on the right as the grid has on the left.
    btnClearEDIDContent = Button(gbEDIDContent, "btnClearEDIDContent", "C&lear",
                                 {kContentGroupPlace.width() - kGridLeft - kClearWidth, kGridTop,
                                  kClearWidth, kButtonHeight});
    // Checked only in debug builds: a grid wide enough to reach under the Clear button fails here.
    Q_ASSERT(btnClearEDIDContent->x() > gridRight);
    lblEDIDSummary = new QLabel(gbEDIDContent);
    lblEDIDSummary->setObjectName("lblEDIDSummary");
    lblEDIDSummary->setWordWrap(true);
    lblEDIDSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblEDIDSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont summaryFont; // only the size is set: the family stays the window's
    summaryFont.setPixelSize(kSummaryFontPixels);
    lblEDIDSummary->setFont(summaryFont);
    // The summary fills the group below the grid, starting 8 pixels under it and ending 8 pixels
    // above the group's bottom. Its width is the group's width minus 12 pixels on each side: 409 −
    // 24 = 385.
    const int summaryTop = kGridTop + sgEDIDContent->height() + kSummaryGap;
    lblEDIDSummary->setGeometry(kGridLeft, summaryTop, kContentGroupPlace.width() - 2 * kGridLeft,
                                kContentGroupPlace.height() - summaryTop - kSummaryGap);
}
