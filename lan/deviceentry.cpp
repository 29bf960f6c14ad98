/*
 * Builds the bracketed device entry text and reads single fields back out of it. Text joins seven
 * bracketed fields with " - ", and EntryField counts opening brackets to find field k, so a built
 * entry gives each field back only while no field holds a bracket.
 */
#include "deviceentry.h"

#include "lanrecords.h"

namespace {
const QString kSeparator = QStringLiteral(" - ");

QString Bracketed(const QString &text)
{
    return QLatin1Char('[') + text + QLatin1Char(']');
}

// Field defaults for an empty entry; Tag and any number outside the enum give empty text.
QString EmptyEntryField(TEntryField k)
{
    switch (k) {
    case TEntryField::DHCP:
        return kStaticIPText;
    case TEntryField::IP:
    case TEntryField::Gateway:
    case TEntryField::Mask:
        return kNoIPText;
    case TEntryField::MAC:
        return kNoMACText;
    case TEntryField::Subnet:
        return kSameSubnetText;
    case TEntryField::Tag:
        break;
    }
    return {};
}
} // namespace

QString EntryField(const QString &entry, int k)
{
    if (entry.isEmpty())
        return EmptyEntryField(TEntryField(k));
    qsizetype open = -1;
    // Field k sits after the (k+1)th "[": for k=2 in "[a] - [b] - [c]" the third bracket is found
    // and "c" is returned.
    for (int i = 0; i <= k; ++i) {
        open = entry.indexOf(QLatin1Char('['), open + 1);
        if (open < 0)
            return {};
    }
    const qsizetype close = entry.indexOf(QLatin1Char(']'), open + 1);
    return close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1);
}

QString TDeviceEntry::TextBeforeSubnet() const
{
    return QStringList{Bracketed(tag),     Bracketed(dhcpText), Bracketed(ip),
                       Bracketed(gateway), Bracketed(mask),     Bracketed(mac)}
               .join(kSeparator) +
           kSeparator;
}

QString TDeviceEntry::Text() const
{
    return TextBeforeSubnet() + Bracketed(subnetText);
}

QString DHCPText(const QString &dhcpByteText)
{
    return dhcpByteText == QLatin1String("0") ? kStaticIPText : kAutoIPText;
}

QString SubnetText(bool answersPing)
{
    return answersPing ? kSameSubnetText : kCrossSubnetText;
}
