// The assembly of one reply from the batches a transport delivers: a reply is complete when the
// expected number of bytes has arrived, and every byte after that (or while nothing is expected)
// is surplus and dropped, never the start of another reply. A command reply may be tied to its
// request: a frame that does not answer it (a late answer to an earlier request) is dropped whole
// and the assembly starts again with the bytes after it. No I/O: both transports feed it.
#pragma once

#include "commands.h"

#include <array>
#include <cstdint>

class TRxAccumulator {
public:
    // Room for the longest reply (an EDID block packet) twice over, as the link always had.
    static constexpr int kCapacity = 2 * kBlockPacketSize;

    // Starts a new reply of `length` bytes (1..kCapacity), forgetting everything before it.
    void Expect(int length);
    // Starts a 13-byte reply that counts only when it answers `request` (IsAnswerTo).
    void ExpectAnswer(const TCommandFrame &request);
    // Nothing is expected: every byte fed is dropped.
    void Idle();
    // Takes what belongs to the reply from a batch; returns how many bytes were taken.
    int Feed(const uint8_t *data, int count);

    bool Complete() const { return FComplete; }
    bool Expecting() const { return FExpected > 0 && !FComplete; }
    // Bytes of the reply so far; 0 again once it is complete.
    int Position() const { return FPos; }
    const uint8_t *Data() const { return FBuffer.data(); }
    // Frames dropped since Expect because they answered something else, and the last of them.
    int Dropped() const { return FDropped; }
    const TCommandFrame &LastDropped() const { return FLastDropped; }
    // The first 13 bytes as a frame (a command reply, or the header of a block packet).
    TCommandFrame Frame() const { return TCommandFrame::fromBytes(FBuffer.data(), kFrameSize); }

private:
    // The frame just assembled answers another request: keep what may start the next frame.
    void DropForeignFrame();

    std::array<uint8_t, kCapacity> FBuffer{};
    int FExpected = 0;
    int FPos = 0;
    bool FComplete = false;
    bool FMatching = false;
    TCommandFrame FRequest;
    int FDropped = 0;
    TCommandFrame FLastDropped;
};
