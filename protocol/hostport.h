// The text forms in which the programs are told where a matrix is or where to listen: "HOST",
// "HOST:PORT", "[v6]", "[v6]:PORT", or a bare v6 address (which can carry no port, its colons
// being its own). HOST may be a name, resolved when the link connects.
#pragma once

#include <QString>
#include <optional>

struct THostPort {
    QString host;
    std::optional<quint16> port; // nothing when the text named none
};

// Nothing, with `error` saying what is wrong ("no host given", "port '99999' is not a number 1
// to 65535", ...), when the text is none of the forms.
std::optional<THostPort> ParseHostPort(const QString &text, QString *error);
