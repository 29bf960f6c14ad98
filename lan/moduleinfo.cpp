/*
 * Turns a module query reply into the Advanced tab's captioned texts: a version from two parameter
 * bytes, auto or static IP from the DHCP byte, and the IPv4 address.
 */
#include "moduleinfo.h"

#include "deviceentry.h"
#include "lanrecords.h"

QString ModuleVersionText(const TLDCDFrame &reply)
{
    return kVersionCaption +
           QStringLiteral("Ver%1.%2").arg(reply[LDCDAt::Param1]).arg(reply[LDCDAt::Param2]);
}

QString ModuleDHCPText(const TLDCDFrame &reply)
{
    return kDHCPCaption + (reply[LDCDAt::DHCP] != 0 ? kAutoIPText : kStaticIPText);
}

QString ModuleIPText(const TLDCDFrame &reply)
{
    return kIPAddressCaption + IPv4Text(reply.data() + LDCDAt::IP);
}
