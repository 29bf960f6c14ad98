// What the window does to the EDID tab before the tests see it.
#pragma once

#include <QComboBox>
#include <QWidget>

// What the main window's creation does to the EDID mode list: its last item ("Auto EDID") goes.
inline void RemoveLastEdidMode(QWidget &tab)
{
    if (auto *modes = tab.findChild<QComboBox *>(QStringLiteral("cbEDIDMode"));
        modes && modes->count() > 0)
        modes->removeItem(modes->count() - 1);
}
