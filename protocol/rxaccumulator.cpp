#include "rxaccumulator.h"

#include <algorithm>
#include <cstring>

void TRxAccumulator::Expect(int length)
{
    FExpected = std::clamp(length, 1, kCapacity);
    FBuffer.fill(0);
    FPos = 0;
    FComplete = false;
}

void TRxAccumulator::Idle()
{
    FExpected = 0;
    FPos = 0;
    FComplete = false;
}

int TRxAccumulator::Feed(const uint8_t *data, int count)
{
    if (!Expecting() || count <= 0)
        return 0;
    const int taken = std::min(count, FExpected - FPos);
    std::memcpy(FBuffer.data() + FPos, data, size_t(taken));
    FPos += taken;
    if (FPos >= FExpected) {
        FComplete = true;
        // The position starts again so a trace shows where the next reply would begin.
        FPos = 0;
    }
    return taken;
}
