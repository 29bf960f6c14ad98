// A real command session over a test's link, as the window wires it: every status text it writes
// is kept in order for the checks, and its power refusal is shown through the dialog seam. The
// rules under test are the session's own, never a copy of them.
#pragma once

#include "comcontrol.h"
#include "commandsession.h"
#include "dialogs.h"

#include <QList>
#include <QMap>
#include <QStringList>

class TSessionProbe {
public:
    struct TStatus {
        int panel;
        QString text;
        bool blink;
    };

    explicit TSessionProbe(TCOMControl &link, TDialogs *dialogs = nullptr)
        : session(link, link.Flags())
    {
        QObject::connect(&session, &TCommandSession::statusText, &session,
                         [this](int panel, const QString &text, bool blink) {
                             statuses.append({panel, text, blink});
                             panels[panel] = text;
                             if (panel == spNotice && !text.isEmpty())
                                 notices << text;
                         });
        if (dialogs)
            QObject::connect(&session, &TCommandSession::refusedPoweredOff, &session,
                             [dialogs](const QString &text) { dialogs->Information(text); });
    }

    // The matrix's power as the test needs it, learnt by the session as any client learns it:
    // by asking the matrix (the in-process simulator).
    template <typename Simulator> bool LearnPower(Simulator &sim, bool on)
    {
        sim.setPower(on);
        return session.QueryPower() && session.PowerOn() == on;
    }

    QStringList texts(int panel) const
    {
        QStringList found;
        for (const TStatus &s : statuses)
            if (s.panel == panel)
                found << s.text;
        return found;
    }
    QStringList activityTexts() const { return texts(spActivity); }
    QString lastText(int panel) const { return panels.value(panel); }
    bool lastBlinks(int panel) const
    {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
            if (it->panel == panel)
                return it->blink;
        return false;
    }

    TCommandSession session;
    QList<TStatus> statuses;
    QMap<int, QString> panels;
    QStringList notices;
};
