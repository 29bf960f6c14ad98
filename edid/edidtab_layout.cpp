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
constexpr int kWideFieldWidth = kSecondListLeft + kSecondListWidth - kListLeft;
constexpr int kButtonLeft = 478;
constexpr int kButtonWidth = 73;
constexpr int kButtonHeight = 30;
constexpr int kFieldHeight = 26;
constexpr int kFirstRowTop = 28;
constexpr int kRowStep = 46;

QRect fieldAt(int row, int left, int width)
{
    return {left, kFirstRowTop + row * kRowStep, width, kFieldHeight};
}

QRect buttonAt(int row)
{
    return {kButtonLeft, kFirstRowTop + row * kRowStep - 2, kButtonWidth, kButtonHeight};
}

QLabel *label(QWidget *parent, const QString &text, int row, int left = kLabelLeft,
              int width = kLabelWidth)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(fieldAt(row, left, width));
    return l;
}

QComboBox *list(QWidget *parent, const QString &name, int rows, const QRect &place)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMaxVisibleItems(rows);
    c->setGeometry(place);
    return c;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption,
                    const QRect &place)
{
    return Placed(new QPushButton(caption, parent), name, place);
}

QLineEdit *pathField(QWidget *parent, const QString &name, int row)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true); // shows the last chosen path; nothing reads a typed one
    e->setGeometry(fieldAt(row, kListLeft, kWideFieldWidth));
    return e;
}

QGroupBox *group(QWidget *parent, const QString &name, const QString &caption, const QRect &place)
{
    return Placed(new QGroupBox(caption, parent), name, place);
}

const QRect kModeGroupPlace{8, 0, 561, 121};
const QRect kDataGroupPlace{8, 128, 561, 217};
const QRect kContentGroupPlace{584, 0, 409, 490};
constexpr int kGridLeft = 12;
constexpr int kGridTop = 24;
constexpr int kClearWidth = 52;
constexpr int kSummaryGap = 8;
constexpr int kSummaryFontPixels = 13;
} // namespace

void TEdidTab::BuildLayout()
{
    gbEDIDModeControl = group(this, "gbEDIDModeControl", "EDID mode control", kModeGroupPlace);
    label(gbEDIDModeControl, "Set EDID mode", 0);
    cbEDIDMode =
        list(gbEDIDModeControl, "cbEDIDMode", kModeListRows, fieldAt(0, kListLeft, kListWidth));
    label(gbEDIDModeControl, "to", 0, kToLeft, kToWidth);
    cbSetEDIDModeInput = list(gbEDIDModeControl, "cbSetEDIDModeInput", kPortListRows,
                              fieldAt(0, kSecondListLeft, kSecondListWidth));
    btnSetEDIDMode = button(gbEDIDModeControl, "btnSetEDIDMode", "&Set", buttonAt(0));
    label(gbEDIDModeControl, "Copy EDID from", 1);
    cbCopyEDIDOutput = list(gbEDIDModeControl, "cbCopyEDIDOutput", kPortListRows,
                            fieldAt(1, kListLeft, kListWidth));
    label(gbEDIDModeControl, "to", 1, kToLeft, kToWidth);
    cbCopyEDIDInput = list(gbEDIDModeControl, "cbCopyEDIDInput", kPortListRows,
                           fieldAt(1, kSecondListLeft, kSecondListWidth));
    btnCopyEDID = button(gbEDIDModeControl, "btnCopyEDID", "&Copy", buttonAt(1));

    gbEDIDDataControl = group(this, "gbEDIDDataControl", "EDID data control", kDataGroupPlace);
    label(gbEDIDDataControl, "Read EDID from", 0);
    cbReadEDIDDataOutput = list(gbEDIDDataControl, "cbReadEDIDDataOutput", kPortListRows,
                                fieldAt(0, kListLeft, kListWidth));
    btnReadEDIDData = button(gbEDIDDataControl, "btnReadEDIDData", "&Read", buttonAt(0));
    label(gbEDIDDataControl, "Save to file", 1);
    edtSaveEDID = pathField(gbEDIDDataControl, "edtSaveEDID", 1);
    btnSaveEDID = button(gbEDIDDataControl, "btnSaveEDID", "Sa&ve", buttonAt(1));
    label(gbEDIDDataControl, "Open file", 2);
    edtOpenEDID = pathField(gbEDIDDataControl, "edtOpenEDID", 2);
    btnOpenEDID = button(gbEDIDDataControl, "btnOpenEDID", "&Open", buttonAt(2));
    label(gbEDIDDataControl, "Download EDID to", 3);
    cbDownloadEDIDInput = list(gbEDIDDataControl, "cbDownloadEDIDInput", kPortListRows,
                               fieldAt(3, kListLeft, kListWidth));
    btnDownloadEDID = button(gbEDIDDataControl, "btnDownloadEDID", "&Download", buttonAt(3));

    gbEDIDContent = group(this, "gbEDIDContent", "EDID content", kContentGroupPlace);
    sgEDIDContent = new TEdidContentGrid(gbEDIDContent);
    sgEDIDContent->move(kGridLeft, kGridTop);
    const int gridRight = kGridLeft + sgEDIDContent->width();
    btnClearEDIDContent = button(gbEDIDContent, "btnClearEDIDContent", "C&lear",
                                 {kContentGroupPlace.width() - kGridLeft - kClearWidth, kGridTop,
                                  kClearWidth, kButtonHeight});
    Q_ASSERT(btnClearEDIDContent->x() > gridRight);
    lblEDIDSummary = new QLabel(gbEDIDContent);
    lblEDIDSummary->setObjectName("lblEDIDSummary");
    lblEDIDSummary->setWordWrap(true);
    lblEDIDSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblEDIDSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont summaryFont; // only the size is set: the family stays the window's
    summaryFont.setPixelSize(kSummaryFontPixels);
    lblEDIDSummary->setFont(summaryFont);
    const int summaryTop = kGridTop + sgEDIDContent->height() + kSummaryGap;
    lblEDIDSummary->setGeometry(kGridLeft, summaryTop, kContentGroupPlace.width() - 2 * kGridLeft,
                                kContentGroupPlace.height() - summaryTop - kSummaryGap);
}
