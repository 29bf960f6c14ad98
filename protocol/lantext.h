// Address and MAC texts as the operator types and reads them, and the rules for the edit boxes
// that hold one octet of an address.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

using TIPParts = std::array<QString, 4>;
using TMACBytes = std::array<uint8_t, 6>;
using TMACParts = std::array<QString, 6>;

// Dotted text to four box texts. Fails on any character but digits and dots, on fewer than
// three dots and on a part that is not a number; parts above 255 come back as "255".
bool SplitIP(const QString &text, TIPParts &parts);
// "00-1A-2B-3C-4D-5E" (any case, blanks around, short parts padded) to six bytes.
bool ParseMAC(const QString &text, TMACBytes &bytes);
bool SplitMAC(const QString &text, TMACParts &parts);
// The text a one-octet box is given when it loses the focus.
QString ClampOctet(const QString &text);
// The byte a one-octet box stands for (its decimal value, low 8 bits).
uint8_t OctetValue(const QString &text);
// Four octet texts joined by dots.
QString JoinIP(const TIPParts &parts);
