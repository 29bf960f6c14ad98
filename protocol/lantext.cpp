/*
 * Checks and converts the IPv4 and MAC texts the operator types. SplitFirst cuts at the first few
 * separators and keeps the remainder whole, so any extra separator lands in the last part and
 * fails its number or hex test. DigitValue reads a digit run capped at 256. SplitIP and ClampOctet
 * rely on DigitValue, and SplitMAC formats what ParseMAC decodes.
 */
#include "lantext.h"

#include <QStringList>

namespace {
constexpr int kOctetMax = 255;
constexpr int kOctetClampAbove = 254;
constexpr int kHexBase = 16;
constexpr int kHexDigits = 2;
constexpr int kMacDashes = 5;
constexpr int kIPDots = 3;

bool AllOf(const QString &text, const QString &allowed)
{
    for (QChar c : text) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

// Digits only; any length, so a long run of digits is a (large) number, not garbage.
bool DigitValue(const QString &part, int &value)
{
    if (part.isEmpty())
        return false;
    qint64 v = 0;
    for (QChar c : part) {
        if (!c.isDigit())
            return false;
        // The cap keeps v small however long the run is: "99999" stops at 256, which callers treat
        // as above 255.
        v = std::min<qint64>(v * 10 + c.digitValue(), kOctetMax + 1);
    }
    value = int(v);
    return true;
}

// Splits at the first (count) separators; the last part is the rest, separators and all.
QStringList SplitFirst(const QString &text, QChar separator, int count, int &found)
{
    QStringList parts;
    qsizetype from = 0;
    found = 0;
    while (found < count) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        parts << text.mid(from, at - from);
        from = at + 1;
        ++found;
    }
    parts << text.mid(from);
    return parts;
}
} // namespace

bool SplitIP(const QString &text, TIPParts &parts)
{
    if (!AllOf(text, QStringLiteral("0123456789.")))
        return false;
    int dots = 0;
    const QStringList pieces = SplitFirst(text, QLatin1Char('.'), kIPDots, dots);
    bool allNumbers = true;
    // With fewer than three dots, fewer pieces arrive and the remaining boxes keep their old text.
    // A bad piece is skipped, but later pieces are still written. So parts can be partly changed
    // even when the call returns false.
    for (int i = 0; i < pieces.size() && i < int(parts.size()); ++i) {
        int value = 0;
        if (!DigitValue(pieces[i], value)) {
            allNumbers = false;
            continue;
        }
        parts[size_t(i)] = QString::number(std::min(value, kOctetMax));
    }
    return dots == kIPDots && allNumbers;
}

bool ParseMAC(const QString &text, TMACBytes &bytes)
{
    const QString upper = text.trimmed().toUpper();
    if (!AllOf(upper, QStringLiteral("0123456789ABCDEF-")))
        return false;
    int dashes = 0;
    const QStringList pieces = SplitFirst(upper, QLatin1Char('-'), kMacDashes, dashes);
    if (dashes != kMacDashes)
        return false;
    for (int i = 0; i < kMacDashes + 1; ++i) {
        QString part = pieces[i];
        // A short part is padded on the left, so "A" becomes "0A" and "" becomes "00". A longer
        // part keeps only its first two digits, so "ABC" reads as 0xAB.
        if (part.size() < kHexDigits)
            part = part.rightJustified(kHexDigits, QLatin1Char('0'));
        bool ok = false;
        const uint value = part.left(kHexDigits).toUInt(&ok, kHexBase);
        if (!ok)
            return false; // only the rest after the fifth dash can hold a dash here
        bytes[size_t(i)] = uint8_t(value);
    }
    return true;
}

bool SplitMAC(const QString &text, TMACParts &parts)
{
    TMACBytes bytes{};
    if (!ParseMAC(text, bytes))
        return false;
    for (size_t i = 0; i < bytes.size(); ++i)
        parts[i] =
            QStringLiteral("%1").arg(bytes[i], kHexDigits, kHexBase, QLatin1Char('0')).toUpper();
    return true;
}

QString ClampOctet(const QString &text)
{
    int value = 0;
    // Empty text, non-digit text or zero becomes "0". 255 or more, including any long run, becomes
    // "255". Values from 1 to 254 come back as typed, surrounding blanks included.
    if (!DigitValue(text.trimmed(), value) || value <= 0)
        return QStringLiteral("0");
    if (value > kOctetClampAbove)
        return QString::number(kOctetMax);
    return text;
}

uint8_t OctetValue(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    // A value over 255 wraps to its low byte: 256 gives 0 and 300 gives 44. Text that is not a
    // number gives 0.
    return ok ? uint8_t(value & 0xFF) : 0;
}

QString JoinIP(const TIPParts &parts)
{
    return QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
}
