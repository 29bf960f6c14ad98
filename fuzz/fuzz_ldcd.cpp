// Replies to the network module's management frames, as whatever sits at the end of the command
// link may send them: the reply check against both requests the program makes, the answer texts
// of the Advanced tab and the diagnostic text. Most inputs are given the request's header and a
// right checksum first, so that the checks past those two are reached too.
#include "fuzzcheck.h"
#include "ldcdframe.h"
#include "moduleinfo.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>

namespace {
bool ReferenceValid(const TLDCDFrame &reply, const TLDCDFrame &request)
{
    unsigned sum = 0;
    for (int i = 0; i < LDCDAt::Checksum; ++i)
        sum += reply[size_t(i)];
    return reply[LDCDAt::Status] != 0xFF && uint8_t(sum) == reply[LDCDAt::Checksum] &&
           std::memcmp(reply.data(), request.data(), kLDCDHeaderSize) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool reset = in.ConsumeBool();
    const bool giveHeader = in.ConsumeBool();
    const bool giveChecksum = in.ConsumeBool();
    const TLDCDFrame request = CompleteLDCDRequest(reset ? MakeLDCDReset() : MakeLDCDQuery());
    FUZZ_REQUIRE(request[LDCDAt::Status] == kLDCDNotReceived);
    FUZZ_REQUIRE(request[LDCDAt::Checksum] == LDCDChecksum(request));

    TLDCDFrame reply{};
    const auto bytes = in.ConsumeBytes<uint8_t>(kLDCDFrameSize);
    std::copy(bytes.begin(), bytes.end(), reply.begin());
    if (giveHeader)
        std::memcpy(reply.data(), request.data(), kLDCDHeaderSize);
    if (giveChecksum)
        reply[LDCDAt::Checksum] = LDCDChecksum(reply);

    const bool valid = IsValidLDCDReply(reply, request);
    FUZZ_REQUIRE(valid == ReferenceValid(reply, request));
    // The request itself carries the "not received" status, so an echo of it is never an answer.
    FUZZ_REQUIRE(!IsValidLDCDReply(request, request));

    const QString version = ModuleVersionText(reply);
    const QString dhcp = ModuleDHCPText(reply);
    const QString ip = ModuleIPText(reply);
    FUZZ_REQUIRE(version.startsWith(kVersionCaption) && dhcp.startsWith(kDHCPCaption) &&
                 ip.startsWith(kIPAddressCaption));
    FUZZ_REQUIRE(ip.count(QLatin1Char('.')) == 3);
    const QString trace = LDCDTraceText(QStringLiteral("rcv LDCD:   "), reply);
    FUZZ_REQUIRE(trace.startsWith(QStringLiteral("rcv LDCD:   ")));
    return 0;
}
