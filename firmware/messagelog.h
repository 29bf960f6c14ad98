// The "Messages" box of the firmware tab: the read-only log that the merge and the upgrade
// write to, with its "&Clear" button.
#pragma once

#include <QGroupBox>

class QPlainTextEdit;
class QPushButton;

class TMessageLog : public QGroupBox {
    Q_OBJECT
public:
    explicit TMessageLog(QWidget *parent = nullptr);

    void AddLine(const QString &line);
    QString LastLine() const;
    void ReplaceLastLine(const QString &line);
    QStringList Lines() const;
    void SetCaretVisible(bool visible);
    // Shows the log's latest state at once, while the caller keeps the thread busy.
    void Repaint();
    void Button1Click();

private:
    QPlainTextEdit *mmoMessage;
    QPushButton *Button1;
};
