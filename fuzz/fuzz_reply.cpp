// Byte streams as a serial adapter or a TCP stream may deliver them, cut into arbitrary batches,
// through the controller's receive accumulation for every reply kind, followed by the checks a
// transaction makes of what was gathered. The accumulated reply must always be the first bytes
// of the stream, never more than one reply, and the checks must agree with the frame rules.
#include "comcontrol.h"
#include "commands.h"
#include "fuzzcheck.h"
#include "ldcdframe.h"
#include "notifications.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <array>
#include <cstring>

// The controller's test-access friend: sets up and reads the receive state of a transaction.
class TLanTestAccess {
public:
    static void Begin(TCOMControl &c, int kind) { c.ClearReceiveState(kind); }
    static void TcpBatch(TCOMControl &c, const uint8_t *data, int n)
    {
        c.TraceBatch(data, n, true);
    }
    static bool Complete(const TCOMControl &c) { return c.FRxComplete; }
    static int Position(const TCOMControl &c) { return c.FRxPos; }
    static const uint8_t *Buffer(const TCOMControl &c) { return c.FRxBuffer.data(); }
    static int BufferSize(const TCOMControl &c) { return int(c.FRxBuffer.size()); }
};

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

struct TRun {
    TSharedFlags flags;
    TCOMControl link{flags};
    int bytesReported = 0;
    bool closing = false;

    TRun()
    {
        QObject::connect(&link, &TCOMControl::message, &link,
                         [this](int number, int wParam, int, const QString &) {
                             if (number == Msg::BytesReceived)
                                 bytesReported += wParam;
                         });
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static TRun run;
    TCOMControl &link = run.link;

    const int kind = in.PickValueInArray(kKinds);
    // The byte dump costs more than everything else together; one input in eight keeps it tried.
    link.setTracing(in.ConsumeIntegralInRange(0, 7) == 0);
    run.flags.AppClosing = false;
    TLanTestAccess::Begin(link, kind);
    run.bytesReported = 0;

    const int limit = TCOMControl::ExpectedLength(kind);
    FUZZ_REQUIRE(limit <= TLanTestAccess::BufferSize(link));
    QByteArray stream; // what the controller was given while open
    int delivered = 0;
    while (in.remaining_bytes() > 0) {
        const bool tcp = in.ConsumeBool();
        // Closing makes the serial entry ignore what still comes in; the TCP path is never read
        // then.
        const bool closing = !tcp && in.ConsumeIntegralInRange(0, 15) == 0;
        const auto batch = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(1, kMaxBatch));
        if (batch.empty())
            break;
        run.flags.AppClosing = closing;
        if (tcp)
            TLanTestAccess::TcpBatch(link, batch.data(), int(batch.size()));
        else
            link.RxBufHandler(batch.data(), int(batch.size()));
        run.flags.AppClosing = false;
        if (closing)
            continue;
        stream.append(reinterpret_cast<const char *>(batch.data()), qsizetype(batch.size()));
        delivered += int(batch.size());

        const int gathered = std::min<int>(int(stream.size()), limit);
        const bool complete = stream.size() >= limit;
        FUZZ_REQUIRE(TLanTestAccess::Complete(link) == complete);
        FUZZ_REQUIRE(TLanTestAccess::Position(link) == (complete ? 0 : gathered));
        FUZZ_REQUIRE(
            std::memcmp(TLanTestAccess::Buffer(link), stream.constData(), size_t(gathered)) == 0);
        for (int i = gathered; i < TLanTestAccess::BufferSize(link); ++i)
            FUZZ_REQUIRE(TLanTestAccess::Buffer(link)[i] == 0);
    }
    FUZZ_REQUIRE(run.bytesReported == delivered);

    // The checks a transaction makes of the gathered bytes against a request with the same bytes
    // in its command positions, so matching replies are reachable.
    const uint8_t *buffer = TLanTestAccess::Buffer(link);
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
