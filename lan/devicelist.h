// Rules of the LAN device list that do not need the combo box itself.
#pragma once

#include <QString>
#include <QStringList>

// Entries are matched by their whole text, letter case ignored.
bool ContainsEntry(const QStringList &entries, const QString &text);
// Appends text unless an equal one (letter case ignored) is there; true when appended.
bool AddEntry(QStringList &entries, const QString &text);
// Which row to select after row `removed` was deleted and `countAfter` rows are left; -1: none.
int SelectionAfterDelete(int removed, int countAfter);
// Alphabetical with letter case ignored, as the sorted lists show their lines.
void SortEntries(QStringList &entries);
