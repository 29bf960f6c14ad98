// Read access to the sixteen port tags, for every part that names ports in its lists and captions.
#pragma once

#include <QString>

class TPortTagSource {
public:
    virtual ~TPortTagSource() = default;
    // k is 1..8; an empty text means the port has no tag.
    virtual QString InputTag(int k) const = 0;
    virtual QString OutputTag(int k) const = 0;
};

// "In3 - [DVD]" or "In3"; the form used by the port lists of the dialogs and the EDID tab.
inline QString InputPortText(const TPortTagSource &tags, int k)
{
    const QString tag = tags.InputTag(k);
    const QString bare = QStringLiteral("In%1").arg(k);
    return tag.isEmpty() ? bare : bare + QStringLiteral(" - [") + tag + QLatin1Char(']');
}

// "Out5 - [Projector]" or "Out5".
inline QString OutputPortText(const TPortTagSource &tags, int k)
{
    const QString tag = tags.OutputTag(k);
    const QString bare = QStringLiteral("Out%1").arg(k);
    return tag.isEmpty() ? bare : bare + QStringLiteral(" - [") + tag + QLatin1Char(']');
}
