// The LAN device entry: the one text in which a known network device is shown, stored and parsed.
// "[tag] - [Static IP] - [IP] - [gateway] - [mask] - [MAC] - [Same Subnet]"
#pragma once

#include <QString>
#include <QStringList>

enum class TEntryField { Tag = 0, DHCP, IP, Gateway, Mask, MAC, Subnet };

const QString kAutoIPText = QStringLiteral("Auto IP");
const QString kStaticIPText = QStringLiteral("Static IP");
const QString kSameSubnetText = QStringLiteral("Same Subnet");
const QString kCrossSubnetText = QStringLiteral("Cross Subnet");

// Field k of an entry, found by counting "[" from the start; a tag holding brackets shifts the
// fields after it. Empty entry: the field's default. Too few brackets: empty.
QString EntryField(const QString &entry, int k);
inline QString EntryField(const QString &entry, TEntryField k)
{
    return EntryField(entry, int(k));
}

struct TDeviceEntry {
    QString tag;
    QString dhcpText = kStaticIPText;
    QString ip;
    QString gateway;
    QString mask;
    QString mac;
    QString subnetText = kSameSubnetText;

    // Everything up to and including the MAC part, as the search builds it before the ping.
    QString TextBeforeSubnet() const;
    QString Text() const;
};

// "0" is a static address; any other DHCP byte text is automatic.
QString DHCPText(const QString &dhcpByteText);
QString SubnetText(bool answersPing);
