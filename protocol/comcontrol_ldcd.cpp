// The network module's management exchange: 32-byte frames over the command link.
#include "comcontrol.h"

#include "notifications.h"

#include <algorithm>

void TCOMControl::ManageModule(const TLDCDFrame &request, TLDCDResult &result)
{
    if (FFlags.AppClosing)
        return;
    // The result starts as all zeros with status kLDCDNotReceived, so that is the status a caller
    // sees when nothing arrives.
    result.frame.fill(0);
    result.frame[LDCDAt::Status] = kLDCDNotReceived;
    result.ok = false;
    const TLDCDFrame frame = CompleteLDCDRequest(request);

    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ClearReceiveState(rkLDCD);
        SendBytes(frame.data(), kLDCDFrameSize, attempt);
        TraceLDCD(QStringLiteral("send LDCD:   "), frame);
        // WaitForReply returns false without a transport fault only when the program is closing.
        if (!IsTransportFault() && !WaitForReply())
            return; // closing: no message
        if (IsTransportFault()) {
            Post(Msg::AccessFailed);
            return;
        }
        if (TimedOut(kReplyCycles)) {
            if (attempt == kAttempts) {
                Post(Msg::TimeOut);
                return;
            }
            continue;
        }
        // The frame is copied before it is checked, so after the last attempt the result holds the
        // last frame received.
        std::copy_n(FRx.Data(), kLDCDFrameSize, result.frame.begin());
        Report(TLinkExchange::TDirection::Received, FRx.Data(), kLDCDFrameSize);
        TraceLDCD(QStringLiteral("rcv LDCD:   "), result.frame);
        if (IsValidLDCDReply(result.frame, frame)) {
            result.ok = true;
            return;
        }
        Sleep(FTimings.retryPause);
    }
    // After all attempts are spent, SendFailed is posted only when the last frame held has a bad
    // checksum.
    if (result.frame[LDCDAt::Checksum] != LDCDChecksum(result.frame))
        Post(Msg::SendFailed);
}

void TCOMControl::TraceLDCD(const QString &title, const TLDCDFrame &frame)
{
    Post(Msg::FrameTrace, 0, 0, LDCDTraceText(title, frame));
}
