// Where things are in a JSON text, as a person finds them in an editor: 1-based lines and
// columns (characters, not bytes), for messages about a file someone wrote by hand.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct TTextPosition {
    int line = 1;
    int column = 1;
    QString text() const; // "line 12, column 5"
};

// The position of the byte at `offset` (a parser's error offset).
TTextPosition PositionAt(const QByteArray &text, qsizetype offset);

// The position of every member and element of a valid JSON document, by its path: root members
// by name ("presets"), members of an object after a dot ("tags.COM"), elements by index from 0
// ("presets[2].routes[4]"). A member is where its name stands; an element where its value starts.
// Of a name given twice, the last counts, as for the parser.
QHash<QString, TTextPosition> JsonPositions(const QByteArray &json);

// The position of `path`, or of the nearest enclosing member or element that has one (a member
// that is missing is reported where its object is); line 1, column 1 when none has.
TTextPosition PositionOf(const QHash<QString, TTextPosition> &positions, QString path);
