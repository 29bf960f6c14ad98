// EDID block transfers: the read of a display's EDID from an output and the download of EDID
// data into inputs or user memories, each opened by a plain transaction.
#include "comcontrol.h"

#include "notifications.h"

#include <algorithm>

namespace {
// An E-EDID holds at most 256 blocks of 128 bytes.
constexpr qsizetype kMaxEDIDSize = 256 * 128;

void SetBlockRequest(TCommandFrame &frame, uint16_t marker)
{
    frame.setParam(1, marker);
    frame.setParam(2, 0);
    frame[12] = FrameChecksum(frame);
}

// Number of data bytes of an acceptable read block, or -1. A length past the data area would
// make us read padding or beyond the block, so such a block is treated like a corrupt one.
int AcceptedReadBlockLength(const uint8_t *block, const TCommandFrame &request)
{
    const TCommandFrame header = TCommandFrame::fromBytes(block, kFrameSize);
    const uint8_t marker = header[4];
    if (!IsValidReply(header, request))
        return -1;
    if (marker != LowByte(kMarkerMore) && marker != LowByte(kMarkerLast))
        return -1;
    const int n = header.param(2);
    if (n > kBlockDataMax)
        return -1;
    if (SumChecksum(block + kBlockDataOffset, n) != block[kBlockDataChecksumOffset])
        return -1;
    return n;
}
} // namespace

void TCOMControl::ReadEDID(const TCommandFrame &request, TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    const TCommandFrame frame = CompleteFrame(request);
    Transact(frame, reply);
    if (!reply.Ok)
        return;

    TCommandFrame blockRequest = frame;
    SetBlockRequest(blockRequest, kMarkerMore);
    FRestart = true;
    FEDIDData.clear();

    bool last = false;
    while (!last && !FFlags.AppClosing) {
        for (int attempt = 1;; ++attempt) {
            ClearReceiveState(rkEdidBlock);
            SendBytes(blockRequest.bytes.data(), kFrameSize, attempt,
                      int(FEDIDData.size() / kBlockDataMax) + 1);
            TraceFrame(QStringLiteral("[%1] snd cmd PPP:   ").arg(attempt), blockRequest, 0);
            const TAttemptResult waited = AwaitAttempt(reply, attempt == kAttempts);
            if (waited == TAttemptResult::Stop)
                return;
            if (waited == TAttemptResult::Retry)
                continue;
            const int n = AcceptedReadBlockLength(FRx.Data(), frame);
            if (n > 0 && FEDIDData.size() + n > kMaxEDIDSize) {
                // A matrix that says "more follow" for ever would keep the read going without
                // end; no EDID is longer than this.
                reply.Ok = false;
                Post(Msg::DataInvalid);
                return;
            }
            reply.Ok = n >= 0;
            if (reply.Ok) {
                FEDIDData.append(reinterpret_cast<const char *>(FRx.Data() + kBlockDataOffset), n);
                FRestart = false;
                last = FRxFrame[4] == LowByte(kMarkerLast);
            }
            Sleep(FTimings.retryPause);
            if (reply.Ok) {
                SetBlockRequest(blockRequest, kMarkerNext);
                break;
            }
            SetBlockRequest(blockRequest, FRestart ? kMarkerMore : kMarkerAgain);
            if (attempt == kAttempts) {
                Post(Msg::SendFailed);
                return;
            }
        }
    }
    if (!last) {
        // Closing stopped the read between blocks: what arrived is not a whole EDID.
        reply.Ok = false;
        return;
    }
    Post(Msg::TransferDone);
}

void TCOMControl::DownloadEDID(const TCommandFrame &request, TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    const TCommandFrame frame = CompleteFrame(request);
    Transact(frame, reply);
    if (!reply.Ok)
        return;
    if (reply.frame[4] != kStatusReady) {
        Post(Msg::DataInvalid);
        reply.Ok = false;
        return;
    }

    const int size = int(FSendData.size());
    int offset = 0;
    bool done = false;
    do {
        const int remaining = size - offset;
        const bool more = remaining > kBlockDataMax;
        const int n = more ? kBlockDataMax : remaining;
        std::array<uint8_t, kBlockPacketSize> packet{};
        TCommandFrame header;
        InitFrame(header);
        header[2] = frame[2];
        header[3] = frame[3];
        header.setParam(1, more ? kMarkerMore : kMarkerLast);
        header.setParam(2, uint16_t(n));
        header[12] = FrameChecksum(header);
        std::copy(header.bytes.begin(), header.bytes.end(), packet.begin());
        const auto *data = reinterpret_cast<const uint8_t *>(FSendData.constData()) + offset;
        std::copy(data, data + n, packet.begin() + kBlockDataOffset);
        packet[kBlockDataChecksumOffset] = SumChecksum(data, n);

        bool accepted = false;
        for (int attempt = 1; attempt <= kAttempts && !accepted; ++attempt) {
            ClearReceiveState(rkCommand);
            SendBytes(packet.data(), kBlockPacketSize, attempt, offset / kBlockDataMax + 1);
            TraceBytes(packet.data(), n + kBlockDataOffset);
            const TAttemptResult waited = AwaitAttempt(reply, attempt == kAttempts);
            if (waited == TAttemptResult::Stop)
                return;
            if (waited == TAttemptResult::Retry)
                continue;
            accepted = FrameChecksum(FRxFrame) == FRxFrame[12] && IsReplyTo(FRxFrame, frame) &&
                       FRxFrame[4] == kStatusAccepted;
            reply.Ok = accepted;
            if (accepted) {
                offset += n;
                done = offset >= size;
            } else {
                Sleep(FTimings.retryPause);
            }
        }
        if (!accepted) {
            Post(Msg::SendFailed);
            return;
        }
    } while (!done && !FFlags.AppClosing);
    if (!done) {
        reply.Ok = false;
        return;
    }
    Post(Msg::TransferDone);
}
