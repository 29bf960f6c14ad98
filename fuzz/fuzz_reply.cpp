// Byte streams as a serial adapter or a TCP stream may deliver them, cut into arbitrary batches,
// through the receive accumulator for every reply kind, followed by the checks a transaction
// makes of what was gathered. The accumulated reply must always be the first bytes
// of the stream, never more than one reply, and the checks must agree with the frame rules.
#include "comcontrol.h"
#include "commands.h"
#include "fuzzcheck.h"
#include "ldcdframe.h"
#include "rxaccumulator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <array>
#include <cstring>

namespace {
constexpr int kKinds[] = {TCOMControl::rkCommand, TCOMControl::rkEdidBlock,
                          TCOMControl::rkFirmwareBlock, TCOMControl::rkStagedBlock,
                          TCOMControl::rkLDCD};
constexpr int kMaxBatch = 600; // larger than the largest reply, so one batch can overrun it

// The frame rules written out independently of the code under test.
bool ReferenceValidReply(const TCommandFrame &reply, const TCommandFrame &request)
{
    unsigned sum = 0;
    for (uint8_t b : reply.bytes)
        sum += b;
    return reply[0] == 0xA5 && reply[1] == 0x5B && reply[2] == request[2] &&
           reply[3] == request[3] && reply[4] != 0xFF && (sum & 0xFF) == 0;
}

bool ReferenceValidLDCD(const TLDCDFrame &reply, const TLDCDFrame &request)
{
    unsigned sum = 0;
    for (int i = 0; i < kLDCDFrameSize - 1; ++i)
        sum += reply[size_t(i)];
    return reply[30] != 0xFF && (sum & 0xFF) == reply[31] &&
           std::memcmp(reply.data(), request.data(), kLDCDHeaderSize) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TRxAccumulator rx;
    const int kind = in.PickValueInArray(kKinds);
    const int limit = TCOMControl::ExpectedLength(kind);
    FUZZ_REQUIRE(limit <= TRxAccumulator::kCapacity);
    // Bytes before the reply is expected are surplus, whatever they look like.
    const auto early = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, kMaxBatch));
    FUZZ_REQUIRE(rx.Feed(early.data(), int(early.size())) == 0);
    rx.Expect(limit);

    QByteArray stream; // every byte delivered while the reply was expected
    while (in.remaining_bytes() > 0) {
        const auto batch = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(1, kMaxBatch));
        if (batch.empty())
            break;
        const int before = int(std::min<qsizetype>(stream.size(), limit));
        const int taken = rx.Feed(batch.data(), int(batch.size()));
        stream.append(reinterpret_cast<const char *>(batch.data()), qsizetype(batch.size()));

        const int gathered = int(std::min<qsizetype>(stream.size(), limit));
        const bool complete = stream.size() >= limit;
        FUZZ_REQUIRE(taken == gathered - before);
        FUZZ_REQUIRE(rx.Complete() == complete);
        FUZZ_REQUIRE(rx.Position() == (complete ? 0 : gathered));
        FUZZ_REQUIRE(std::memcmp(rx.Data(), stream.constData(), size_t(gathered)) == 0);
        for (int i = gathered; i < TRxAccumulator::kCapacity; ++i)
            FUZZ_REQUIRE(rx.Data()[i] == 0);
    }

    // The checks a transaction makes of the gathered bytes against a request with the same bytes
    // in its command positions, so matching replies are reachable.
    const uint8_t *buffer = rx.Data();
    const TCommandFrame reply = TCommandFrame::fromBytes(buffer, kFrameSize);
    const TCommandFrame request = MakeFrame(reply[2], reply[3]);
    FUZZ_REQUIRE(IsValidReply(reply, request) == ReferenceValidReply(reply, request));

    TLDCDFrame ldcd{};
    std::memcpy(ldcd.data(), buffer, kLDCDFrameSize);
    for (const TLDCDFrame &plain : {MakeLDCDQuery(), MakeLDCDReset()}) {
        const TLDCDFrame ldcdRequest = CompleteLDCDRequest(plain);
        FUZZ_REQUIRE(IsValidLDCDReply(ldcd, ldcdRequest) == ReferenceValidLDCD(ldcd, ldcdRequest));
    }
    return 0;
}
