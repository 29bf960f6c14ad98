// Message boxes and file dialogs go through this seam, so tests script the answers. Message boxes
// carry the program's caption unless given a title of their own.
#pragma once

#include <QString>

class QWidget;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    virtual void Information(const QString &text) = 0;
    // Yes/No; only Yes proceeds.
    virtual bool Confirm(const QString &text) = 0;
    virtual void Error(const QString &text, const QString &title = QString()) = 0;
    // Empty result: cancelled.
    virtual QString OpenFileName(const QString &title, const QString &filter,
                                 const QString &dir) = 0;
    virtual QString SaveFileName(const QString &title, const QString &filter,
                                 const QString &dir) = 0;
};

// The real dialogs, parented to the given window.
class TQtDialogs : public TDialogs {
public:
    TQtDialogs(QWidget *parent, const QString &caption) : FParent(parent), FCaption(caption) {}
    void Information(const QString &text) override;
    bool Confirm(const QString &text) override;
    void Error(const QString &text, const QString &title = QString()) override;
    QString OpenFileName(const QString &title, const QString &filter, const QString &dir) override;
    QString SaveFileName(const QString &title, const QString &filter, const QString &dir) override;

private:
    QWidget *FParent;
    QString FCaption;
};
