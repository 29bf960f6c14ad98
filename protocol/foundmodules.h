// The table of network modules found by searches: eight texts per module, in order of arrival.
#pragma once

#include "lanrecords.h"

#include <QByteArray>
#include <QStringList>

class TFoundModules {
public:
    // Starts the per-search count that caps a flood of distinct fake answers.
    void BeginSearch() { FAddedThisSearch = 0; }
    // Takes a search answer datagram. False when its size is not a whole number of records (it is
    // then ignored); true otherwise, also when every record was a repeat or over the cap.
    bool TakeAnswer(const QByteArray &datagram);
    int Count() const { return int(FTexts.size()) / kModuleFieldCount; }
    // Module n counted from 1; the table's default for a module that does not exist.
    QString Field(int n, int k) const;
    void Clear() { FTexts.clear(); }
    const QStringList &Texts() const { return FTexts; }

private:
    bool Contains(const QString &macText) const;

    QStringList FTexts;
    int FAddedThisSearch = 0;
};

// The first configuration record of a datagram that is an answer (status not 0xFF).
bool TakeConfigAnswer(const QByteArray &datagram, TModuleConfig &answer);
