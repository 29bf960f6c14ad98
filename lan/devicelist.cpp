/*
 * Keeps the device list free of duplicates that differ only in letter case, keeps it sorted, and
 * picks a valid selection after a delete.
 */
#include "devicelist.h"

#include <algorithm>

bool ContainsEntry(const QStringList &entries, const QString &text)
{
    return entries.contains(text, Qt::CaseInsensitive);
}

bool AddEntry(QStringList &entries, const QString &text)
{
    if (ContainsEntry(entries, text))
        return false;
    entries << text;
    return true;
}

int SelectionAfterDelete(int removed, int countAfter)
{
    if (countAfter <= 0)
        return -1;
    // The same row stays selected unless it was the last: deleting row 4 of five leaves four rows,
    // so row 3 is selected.
    return std::min(removed, countAfter - 1);
}

void SortEntries(QStringList &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}
