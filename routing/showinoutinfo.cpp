#include "showinoutinfo.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

namespace {
constexpr int kLabelFontPixels = 19;
constexpr int kLabelOffset = 4;
const QString kLineBreak = QStringLiteral("\r\n");
} // namespace

TfrmShowInOutInfo::TfrmShowInOutInfo(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmShowInOutInfo"));
    // Pointing at a button must not take the focus away from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont labelFont(QStringLiteral("Times New Roman"));
    labelFont.setPixelSize(kLabelFontPixels);
    labelFont.setBold(true);

    FPanel = new QFrame(this);
    FPanel->setObjectName(QStringLiteral("pnlInfo"));
    FPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FPanel->setAutoFillBackground(true);
    FInfo = new QLabel(FPanel);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    FInfo->setFont(labelFont);
    FInfo->move(kLabelOffset, kLabelOffset);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FInfo->setMargin(0);
    // Clicks on the label and the panel fall through to the window, which closes.
    FInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    FPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmShowInOutInfo::SetLines(const QStringList &lines)
{
    const QFontMetrics metrics(FInfo->font());
    int width = 0;
    int height = 0;
    for (const QString &line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
        // The line's height as the label lays it out, so no line is cut off.
        height += metrics.lineSpacing();
    }
    // QLabel breaks on the line feed; the carriage return is the popup's own line end.
    FInfo->setText(lines.join(kLineBreak));
    FInfo->resize(width + kMargin - kLabelOffset, height + kMargin - kLabelOffset);
    resize(width + kMargin, height + kMargin);
    FPanel->setGeometry(rect());
}

void TfrmShowInOutInfo::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    close();
}
