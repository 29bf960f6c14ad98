// One step of a conversation with the matrix, as the link controller reports it for the log: a
// frame or block sent, a reply received, or a wait that ended without one.
#pragma once

#include <QByteArray>

struct TLinkExchange {
    enum class TDirection { Sent, Received, TimedOut, Fault };

    TDirection direction = TDirection::Sent;
    QByteArray bytes;
    // 1 for the first try of a frame or block, counting up on each repeat.
    int attempt = 1;
    // The block of a transfer this belongs to, counted from 1; 0 outside block transfers.
    int block = 0;
    // How many tries the frame or block is given: 5 for a command, 1 for a background read.
    int attempts = 1;
    // For a wait that ended without a reply: the frame or block it waited on, so the log can
    // name what went unanswered.
    QByteArray request;
};
