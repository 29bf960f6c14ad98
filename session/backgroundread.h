// A background read: one short attempt that nobody but its sender waits on, with no texts and no
// failure reports. It is never abandoned: whoever needs the link while it waits (an operator's
// command handled inside its wait) first finishes it, by its reply or its time-out, and its
// outcome is delivered then, so what it read is taken before that command runs.
#pragma once

#include "commands.h"

#include <chrono>
#include <functional>

class TCOMControl;

class TBackgroundRead {
public:
    // `answered` gets every valid reply, wherever the read ends.
    using TAnswered = std::function<void(const TCommandFrame &request, const TCommandReply &reply)>;

    TBackgroundRead(TCOMControl &link, TAnswered answered);

    bool Pending() const { return FRead != nullptr; }
    // Sends `request` and waits at most `timeout` for its reply, which lands in `reply`.
    void Run(const TCommandFrame &request, TCommandReply &reply, std::chrono::milliseconds timeout);
    // Ends the read on the wire, if any: waits for its reply or its time-out.
    void Finish();

private:
    struct TRead {
        TCommandFrame request;
        TCommandReply *reply = nullptr;
        std::chrono::milliseconds timeout{};
        bool ended = false;
    };
    // waited: false when closing, which ends the read without a report.
    void End(TRead &read, bool waited);

    TCOMControl &FLink;
    TAnswered FAnswered;
    TRead *FRead = nullptr; // on the stack of the Run that sent it
};
