// Display EDIDs for the simulated outputs: each output gets its own valid, distinct record.
#pragma once

#include <QByteArray>

namespace mxsim {

// A 256-byte EDID (base block + CEA-861 extension) for output k (1..8): manufacturer "MXS",
// product code 0x5100 + k, serial number k, monitor name "MX-SIM OUT k", HDMI physical
// address k.0.0.0; both block checksums correct.
QByteArray generateDisplayEdid(int output);

// True when every complete 128-byte block of the record sums to 0 modulo 256.
bool edidBlockSumsOk(const QByteArray &edid);

} // namespace mxsim
