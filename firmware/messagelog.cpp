/*
 * Message log box: a read-only plain-text edit with a Clear button. Lines are appended and
 * scrolled into view. The last line can be read and overwritten, which the upgrade uses to keep
 * one reboot progress line. The caret is hidden by setting its width to zero.
 */
#include "messagelog.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {
constexpr QRect kMemoGeometry{16, 24, 481, 265};
constexpr QRect kClearGeometry{16, 300, 75, 25};
constexpr int kCaretWidth = 1;
} // namespace

TMessageLog::TMessageLog(QWidget *parent)
    : QGroupBox(QStringLiteral("Messages"), parent), mmoMessage(new QPlainTextEdit(this)),
      Button1(new QPushButton(QStringLiteral("&Clear"), this))
{
    setObjectName(QStringLiteral("gbMessages"));
    mmoMessage->setObjectName(QStringLiteral("mmoMessage"));
    mmoMessage->setGeometry(kMemoGeometry);
    mmoMessage->setReadOnly(true);
    mmoMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A read-only edit still shows a caret when focused; the upgrade hides it while it runs.
    mmoMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = mmoMessage->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    mmoMessage->setPalette(palette);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(kClearGeometry);
    connect(Button1, &QPushButton::clicked, this, &TMessageLog::Button1Click);
}

void TMessageLog::AddLine(const QString &line)
{
    mmoMessage->appendPlainText(line);
    // Scrolls to the bottom after each line so the newest one stays visible.
    mmoMessage->verticalScrollBar()->setValue(mmoMessage->verticalScrollBar()->maximum());
}

QString TMessageLog::LastLine() const
{
    // An empty or cleared log gives an empty string instead of the text of its one empty block.
    if (mmoMessage->document()->isEmpty())
        return {};
    return mmoMessage->document()->lastBlock().text();
}

void TMessageLog::ReplaceLastLine(const QString &line)
{
    // With nothing yet to replace, the line is appended.
    if (mmoMessage->document()->isEmpty()) {
        AddLine(line);
        return;
    }
    QTextCursor cursor(mmoMessage->document()->lastBlock());
    // Selects the last block from its start to its end; insertText then replaces that selection
    // and leaves earlier lines untouched.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

QStringList TMessageLog::Lines() const
{
    // Without this check, splitting an empty text would give a list holding one empty string.
    if (mmoMessage->document()->isEmpty())
        return {};
    return mmoMessage->toPlainText().split(QLatin1Char('\n'));
}

void TMessageLog::SetCaretVisible(bool visible)
{
    mmoMessage->setCursorWidth(visible ? kCaretWidth : 0);
}

void TMessageLog::Repaint()
{
    // repaint paints at once, unlike update, so the log changes even while the event loop is not
    // running.
    mmoMessage->viewport()->repaint();
}

void TMessageLog::Button1Click()
{
    mmoMessage->clear();
}
