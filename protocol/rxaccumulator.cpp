#include "rxaccumulator.h"

#include <algorithm>
#include <cstring>

void TRxAccumulator::Expect(int length)
{
    FExpected = std::clamp(length, 1, kCapacity);
    FBuffer.fill(0);
    FPos = 0;
    FComplete = false;
    FMatching = false;
    FDropped = 0;
}

void TRxAccumulator::ExpectAnswer(const TCommandFrame &request)
{
    Expect(kFrameSize);
    FMatching = true;
    FRequest = request;
}

void TRxAccumulator::Idle()
{
    FExpected = 0;
    FPos = 0;
    FComplete = false;
    FMatching = false;
}

int TRxAccumulator::Feed(const uint8_t *data, int count)
{
    int taken = 0;
    while (Expecting() && taken < count) {
        const int part = std::min(count - taken, FExpected - FPos);
        std::memcpy(FBuffer.data() + FPos, data + taken, size_t(part));
        FPos += part;
        taken += part;
        if (FPos < FExpected)
            break;
        if (FMatching && !IsAnswerTo(Frame(), FRequest)) {
            DropForeignFrame();
            continue;
        }
        FComplete = true;
        // The position starts again so a trace shows where the next reply would begin.
        FPos = 0;
    }
    return taken;
}

void TRxAccumulator::DropForeignFrame()
{
    ++FDropped;
    FLastDropped = Frame();
    // A frame that starts in the middle of the dropped bytes is kept: the foreign bytes may have
    // been the tail of an older answer, with this request's answer right behind them.
    int start = 1;
    while (start < kFrameSize &&
           !(FBuffer[size_t(start)] == kHeader1 &&
             (start + 1 == kFrameSize || FBuffer[size_t(start + 1)] == kHeader2)))
        ++start;
    const int kept = kFrameSize - start;
    std::memmove(FBuffer.data(), FBuffer.data() + start, size_t(kept));
    std::fill(FBuffer.begin() + kept, FBuffer.end(), uint8_t(0));
    FPos = kept;
}
