// The status bar's panels as every part of the program names them, and the one way to write them.
#pragma once

#include <QString>

enum TStatusPanel { spConnection = 1, spActivity = 2, spNotice = 3, spClock = 4, spUnused = 5 };

class TStatusWriter {
public:
    virtual ~TStatusWriter() = default;
    // Panel 2 repaints at once on every write and may blink; the others change only on a new text.
    virtual void SetStatusText(int panel, const QString &text, bool blink = false) = 0;
};
