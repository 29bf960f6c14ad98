// Texts of the network module's query answer as the Advanced tab shows them.
#pragma once

#include "ldcdframe.h"

#include <QString>

const QString kVersionCaption = QStringLiteral("Version: ");
const QString kDHCPCaption = QStringLiteral("DHCP: ");
const QString kIPAddressCaption = QStringLiteral("IP Address: ");

QString ModuleVersionText(const TLDCDFrame &reply); // "Version: Ver2.10"
QString ModuleDHCPText(const TLDCDFrame &reply);    // "DHCP: Auto IP" / "DHCP: Static IP"
QString ModuleIPText(const TLDCDFrame &reply);      // "IP Address: 192.168.0.100"
