// What the window offers to every part that sends commands or writes the status bar.
// The window implements it; each tab is handed a reference.
#pragma once

#include "commands.h"

#include <QString>

enum StatusPanel { spConnection = 1, spActivity = 2, spNotice = 3, spClock = 4, spUnused = 5 };

class TStatusWriter {
public:
    virtual ~TStatusWriter() = default;
    // Panel 2 repaints at once on every write and may blink; the others change only on a new text.
    virtual void SetStatusText(int panel, const QString &text, bool blink = false) = 0;
};

class TCommandHost : public TStatusWriter {
public:
    // Connects on demand, refuses while another command runs, shows `text` then "Done".
    virtual void SendCommand(const QString &text, const TCommandFrame &request,
                             TCommandReply &reply) = 0;
    // As SendCommand, but refused with a message while the matrix is known to be off.
    virtual void SendPoweredCommand(const QString &text, const TCommandFrame &request,
                                    TCommandReply &reply) = 0;
    // Runs the connect toggle when the link is down; true when connected afterwards.
    virtual bool EnsureConnected() = 0;
    virtual bool PowerOn() const = 0;
    // 0x0F display connected, 0xF0 none, 0xFF query failed.
    virtual int QueryOutputConnection(int output) = 0;
};
