// Firmware part transfers and the wait for the matrix to come back after a reboot.
#include "comcontrol.h"

#include "notifications.h"

#include <algorithm>

namespace {
// P1 of the two prepare steps of a staged part; only the device knows what they mean.
constexpr uint16_t kPrepareFirst = 0x0080;
constexpr uint16_t kPrepareSecond = 0x0010;
// The staged part that reboots the matrix by itself once written.
constexpr uint8_t kSelfRebootCommand = 0x20;
constexpr uint8_t kSelfRebootSubCommand = 0x01;
// Passed to AwaitAttempt together with the "rcv cmd:" title, for every block reply this loop
// traces.
constexpr int kBlockReplyTraceNumber = 8888;
// Progress is offset * 100 / size; for example, 250 bytes sent of a 1000-byte image gives 25.
constexpr int kPercent = 100;

const QString kCrLf = QStringLiteral("\r\n");
const QString kRebootingText = QStringLiteral("System rebooting, please wait ...");
const QString kRebootOkText = QStringLiteral("System reboot ok");
const QString kRebootFailedText = QStringLiteral("System reboot failed");
constexpr int kRebootLineReplace = 1; // lParam of 2038: the moving line
constexpr int kRebootLineAdd = 0;

// a = sub-command, b = part number: what the window shows as "Part_a.b".
int PartWord(const TCommandFrame &request)
{
    return MakeWord16(request[3], LowByte(request.param(1)));
}
// c, d = the low bytes of P3 and P4 (the part's version).
int VersionWord(const TCommandFrame &request)
{
    return MakeWord16(LowByte(request.param(3)), LowByte(request.param(4)));
}
} // namespace

// Sends FSendData in blocks. Returns true when every block was accepted; on false the reply
// tells why (Ok true: the matrix refused the write, which 2034 has reported).
bool TCOMControl::RunBlockLoop(const TCommandFrame &request, TCommandReply &reply, int kind,
                               int sendSize, bool staged)
{
    const auto *image = reinterpret_cast<const uint8_t *>(FSendData.constData());
    const qsizetype size = FSendData.size();
    const uint16_t partNumber = request.param(1);
    qsizetype offset = 0;
    uint16_t block = 0;
    bool done = false;

    do {
        // Blocks are kBlockDataMax bytes each, and the last one takes what is left. An image of
        // 2.5 blocks goes out as two full blocks and one half block, while an empty image goes out
        // as a single block of 0 bytes.
        const int n = int(std::min<qsizetype>(kBlockDataMax, size - offset));
        std::array<uint8_t, kBlockPacketSize> packet{};
        TCommandFrame head;
        InitFrame(head);
        head[2] = request[2];
        head[3] = request[3];
        // The block that reaches the end of the image carries kMarkerLast, so an empty image's
        // only block is also its last.
        head.setParam(1, offset + n >= size ? kMarkerLast : kMarkerMore);
        head.setParam(2, uint16_t(n));
        head.setParam(3, partNumber);
        // The block number starts at 0 and advances only when a block is accepted, so every resend
        // of a block carries the same number.
        head.setParam(4, block);
        // The checksum goes in last because it covers every header byte written above it.
        head[kFrameSize - 1] = FrameChecksum(head);
        std::copy(head.bytes.begin(), head.bytes.end(), packet.begin());
        // The data checksum covers only the n real bytes; the rest of the packet stays zero from
        // its initialisation.
        packet[kBlockDataChecksumOffset] = SumChecksum(image + offset, n);
        std::copy(image + offset, image + offset + n, packet.begin() + kBlockDataOffset);

        bool accepted = false;
        for (int attempt = 1; attempt <= kAttempts && !accepted; ++attempt) {
            ClearReceiveState(kind);
            // A positive sendSize sends the whole fixed packet, zero padding included, while 0
            // sends the header plus the n data bytes only. SendBytes is given a block count that
            // starts at 1.
            SendBytes(packet.data(), sendSize > 0 ? sendSize : kBlockDataOffset + n, attempt,
                      block + 1);
            setTracePrefix((staged ? QStringLiteral("[%1]").arg(attempt) : QString()) +
                           QStringLiteral("send data:") + kCrLf);
            // The trace always shows the full packet, even when fewer bytes were sent.
            TraceBytes(packet.data(), kBlockPacketSize);
            const TAttemptResult waited = AwaitAttempt(
                reply, attempt == kAttempts, QStringLiteral("rcv cmd:   "), kBlockReplyTraceNumber);
            if (waited == TAttemptResult::Stop)
                return false;
            if (waited == TAttemptResult::Retry)
                continue;
            // A corrupt or foreign reply counts as a failed attempt. It leaves reply.Ok false, so
            // if every attempt fails this way, SendFailed is posted below.
            if (FrameChecksum(FRxFrame) != FRxFrame[kFrameSize - 1] ||
                !IsReplyTo(FRxFrame, request)) {
                reply.Ok = false;
                Sleep(FTimings.blockRetryPause);
                continue;
            }
            switch (FRxFrame[4]) {
            case kStatusAccepted:
                offset += n;
                done = offset >= size;
                ++block;
                reply.Ok = true;
                accepted = true;
                // An empty image is wholly sent by its one empty block.
                Post(Msg::FirmwareProgress, PartWord(request),
                     size > 0 ? int(offset * kPercent / size) : kPercent);
                break;
            // A refusal keeps reply.Ok true but leaves accepted false, so the same block is tried
            // again. After the last attempt the loop returns false without SendFailed, because
            // PartRefused has already been posted.
            case kStatusWriteRefused:
                Post(Msg::PartRefused, PartWord(request), VersionWord(request));
                reply.Ok = true;
                Sleep(FTimings.blockRetryPause);
                break;
            default:
                reply.Ok = false;
                Sleep(FTimings.blockRetryPause);
                break;
            }
        }
        // reply.Ok tells the two failures apart: false means no usable answer arrived, and true
        // means the matrix refused the write.
        if (!accepted) {
            if (!reply.Ok)
                Post(Msg::SendFailed);
            return false;
        }
    } while (!done && !FFlags.AppClosing);
    return done;
}

bool TCOMControl::OpenPart(const TCommandFrame &request, TCommandReply &reply)
{
    Transact(request, reply);
    // The opening reply is kept in FLastReply whatever its outcome.
    FLastReply = reply;
    if (!reply.Ok)
        return false;
    // Ok is true here because the matrix did answer; returning false stops the transfer without a
    // SendFailed message.
    if (reply[4] == kStatusWriteRefused) {
        Post(Msg::PartRefused, PartWord(request), VersionWord(request));
        reply.Ok = true;
        return false;
    }
    // Any status other than ready, including one this code does not know, ends the transfer as
    // invalid data.
    if (reply[4] != kStatusReady) {
        Post(Msg::DataInvalid);
        reply.Ok = false;
        return false;
    }
    return true;
}

void TCOMControl::TransferPart(const TCommandFrame &request, TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    if (!OpenPart(request, reply))
        return;
    // Plain parts send trimmed packets and trace without an attempt prefix.
    if (RunBlockLoop(request, reply, rkFirmwareBlock, 0, false))
        Post(Msg::TransferDone);
}

void TCOMControl::TransferStagedPart(const TCommandFrame &request, TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    if (!OpenPart(request, reply))
        return;

    // Each prepare step is sent as a plain frame with the request's command and sub-command bytes
    // and the step value as P1, after a stage pause. Each step must be accepted, and a refusal is
    // handled as in OpenPart.
    for (const uint16_t step : {kPrepareFirst, kPrepareSecond}) {
        Sleep(FTimings.stagePause);
        // Transact overwrites reply, so the caller sees the reply to the step that failed.
        Transact(MakeFrame(request[2], request[3], step), reply);
        if (!reply.Ok)
            return;
        if (reply[4] == kStatusWriteRefused) {
            Post(Msg::PartRefused, PartWord(request), VersionWord(request));
            reply.Ok = true;
            return;
        }
        if (reply[4] != kStatusAccepted) {
            Post(Msg::DataInvalid);
            reply.Ok = false;
            return;
        }
    }

    // Another stage pause comes between the second prepare step and the first data block.
    Sleep(FTimings.stagePause);
    // Staged parts always send full fixed-size packets and trace with an attempt prefix.
    if (!RunBlockLoop(request, reply, rkStagedBlock, kBlockPacketSize, true))
        return;
    // Unlike TransferPart, this TransferDone carries the part and version words.
    Post(Msg::TransferDone, PartWord(request), VersionWord(request));
    // Only this one command and sub-command pair waits for the reboot that follows.
    if (request[2] == kSelfRebootCommand && request[3] == kSelfRebootSubCommand)
        AwaitReboot(reply);
}

void TCOMControl::AwaitReboot(TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    // The reply is reset so that the transfer's success does not carry over into the outcome of
    // the reboot wait.
    reply = TCommandReply();
    int spin = 0;
    // Each call replaces the moving log line and advances the spinner by one step.
    const auto rebooting = [this, &spin] {
        Post(Msg::RebootProgress, 0, kRebootLineReplace, kRebootingText + SpinnerText(spin++));
    };

    rebooting();
    // The matrix gets kRebootGraceTicks ticks before the first probe, and closing is checked after
    // every tick.
    for (int tick = 0; tick < kRebootGraceTicks; ++tick) {
        Sleep(FTimings.tick);
        rebooting();
        if (FFlags.AppClosing) {
            reply.Ok = false;
            return;
        }
    }

    // A device-type query serves as the probe: any valid reply means the matrix is running again.
    const TCommandFrame frame = Cmd::AliveCheck();
    for (int attempt = 1; attempt <= kAliveAttempts; ++attempt) {
        ClearReceiveState(rkCommand);
        SendBytes(frame.bytes.data(), kFrameSize, attempt, 0, kAliveAttempts);
        TraceFrame(QStringLiteral("[%1] snd cmd:   ").arg(attempt), frame, 0);
        // The poll counter is reset so that TimedOut measures from this probe's send.
        FPollCount = 0;
        // The wait keeps the spinner moving until a whole frame arrives, the reply time runs out,
        // or the transport fails.
        while (!IsTransportFault()) {
            PumpDelay(kAliveWaitCycles);
            rebooting();
            if (FFlags.AppClosing) {
                reply.Ok = false;
                return;
            }
            if (FRx.Complete() || TimedOut(kReplyCycles))
                break;
        }
        // A transport fault ends the whole wait at once; no more probes are sent.
        if (IsTransportFault()) {
            reply.Ok = false;
            Post(Msg::AccessFailed);
            Post(Msg::RebootProgress, 0, kRebootLineAdd, kRebootFailedText);
            return;
        }
        if (FRx.Complete()) {
            FRxFrame = FRx.Frame();
            reply.frame = FRxFrame;
            TraceFrame(QStringLiteral("rcv cmd:   "), FRxFrame, 0);
            // An invalid reply counts as one failed probe, and the next probe follows after a
            // pause.
            if (IsValidReply(FRxFrame, frame)) {
                Post(Msg::RebootProgress, 0, kRebootLineAdd, kRebootOkText);
                reply.Ok = true;
                return;
            }
            reply.Ok = false;
            Sleep(FTimings.retryPause);
            continue;
        }
        if (attempt == kAttempts) {
            reply.Ok = false;
            Post(Msg::TimeOut);
            // Without it the log would go on saying the matrix is rebooting.
            Post(Msg::RebootProgress, 0, kRebootLineAdd, kRebootFailedText);
            return;
        }
    }
    // Reached when every probe has been spent without a valid reply.
    Post(Msg::RebootProgress, 0, kRebootLineAdd, kRebootFailedText);
}
