// Dialog seam for tests: records every text and gives scripted answers, never waits for a person.
#pragma once

#include "dialogs.h"

#include <QStringList>
#include <deque>

// Each dialog call is appended to FShown in call order. Confirm and file answers are taken
// first-in, first-out from queues filled beforehand. An empty queue answers Confirm with false and
// file dialogs with an empty string.
class TScriptedDialogs : public TDialogs {
public:
    enum class TKind { Information, Confirm, Error, Open, Save };
    struct TShown {
        TKind kind;
        QString text;
        // Only Error records a title; the other kinds leave it empty.
        QString title; // an error box's own title; empty: the program's caption
    };

    void Information(const QString &text) override
    {
        FShown.push_back({TKind::Information, text, {}});
    }
    // The question is recorded even when no answer is queued, so a test can check what was asked.
    bool Confirm(const QString &text) override
    {
        FShown.push_back({TKind::Confirm, text, {}});
        if (FConfirmAnswers.empty())
            return false;
        const bool answer = FConfirmAnswers.front();
        FConfirmAnswers.pop_front();
        return answer;
    }
    void Error(const QString &text, const QString &title = QString()) override
    {
        FShown.push_back({TKind::Error, text, title});
    }
    // For file dialogs the dialog title is recorded as the text. The filter and directory
    // arguments are ignored.
    QString OpenFileName(const QString &title, const QString &, const QString &) override
    {
        FShown.push_back({TKind::Open, title, {}});
        return takeFile();
    }
    QString SaveFileName(const QString &title, const QString &, const QString &) override
    {
        FShown.push_back({TKind::Save, title, {}});
        return takeFile();
    }

    void answerConfirm(bool yes) { FConfirmAnswers.push_back(yes); }
    void answerFile(const QString &path) { FFileAnswers.push_back(path); }
    const std::deque<TShown> &shown() const { return FShown; }
    // Gives the texts of every kind in call order, so a test can compare the full dialog history
    // at once.
    QStringList texts() const
    {
        QStringList all;
        for (const TShown &s : FShown)
            all << s.text;
        return all;
    }
    // Only the record is cleared; queued answers that were not used stay for later calls.
    void clear() { FShown.clear(); }

private:
    QString takeFile()
    {
        if (FFileAnswers.empty())
            return {};
        QString path = FFileAnswers.front();
        FFileAnswers.pop_front();
        return path;
    }
    std::deque<bool> FConfirmAnswers;
    std::deque<QString> FFileAnswers;
    std::deque<TShown> FShown;
};
