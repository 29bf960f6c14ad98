// Frames in, answers out: the command set, the EDID and firmware transfer state machines and
// the management frames of one command link (one TCP connection or the pty).
#pragma once

#include "faultplan.h"

#include <QByteArray>
#include <QList>

namespace mxsim {

class SimCore;

// One answer as it should go on the wire.
struct Outgoing {
    QByteArray bytes;
    int delayMs = 0;
    int splitParts = 1;
    int splitGapMs = 0;
    bool close = false; // close the connection instead (bytes not sent)
};

// Where fault actions find the status and checksum bytes of an answer.
enum class AnswerShape { Frame, ReadBlock, Mgmt, UdpSearch, UdpConfig };

// Applies byte-level and delivery faults; returns false when the answer is dropped.
bool applyFaults(QByteArray &bytes, AnswerShape shape, const QList<FaultAction> &actions,
                 Outgoing &out);

class CommandHandler {
public:
    explicit CommandHandler(SimCore &core) : m_core(core) {}

    // Total length of the item whose first 13 bytes are given: 13 for a frame, or the length
    // of a block packet (270, or 14 + n for a plain firmware part).
    int itemLength(const QByteArray &header) const;

    QList<Outgoing> handleFrame(const QByteArray &frame); // with the core unlocked
    QList<Outgoing> handleBlock(const QByteArray &block);
    QList<Outgoing> handleMgmt(const QByteArray &frame);

private:
    enum class Mode { None, EdidRead, EdidDownload, Firmware };
    struct Transfer {
        Mode mode = Mode::None;
        int cmd = -1;
        int sub = -1;
        // EDID read
        int output = 0;
        int blockIndex = -1;
        // EDID download: target 1..8 input, 0 all inputs, -1/-2 user memory 1/2
        int target = 0;
        QByteArray data;
        // firmware
        QByteArray opening;
        bool staged = false;
        int prepared = 0; // prepare frames accepted (0x0080 then 0x0010)
        int nextBlock = 0;
        bool done = false;
        // blocks: the last stored packet and whether its ack went out untouched
        QByteArray lastPacket;
        bool lastAckClean = true;
    };

    QList<Outgoing> answer(QByteArray bytes, AnswerShape shape, const QList<FaultAction> &actions);
    QByteArray plainCommand(const QByteArray &f, const QList<FaultAction> &actions, bool *refused);
    QByteArray edidCommand(const QByteArray &f, const QList<FaultAction> &actions);
    QList<Outgoing> edidBlockRequest(const QByteArray &f, const QList<FaultAction> &actions);
    QByteArray firmwareFrame(const QByteArray &f, FaultStep step,
                             const QList<FaultAction> &actions);
    bool isFirmwareCommand(int cmd) const { return cmd == 0x20; }
    bool looksLikeBlock(const QByteArray &header) const;
    FaultStep stepOf(const QByteArray &f) const;

    SimCore &m_core;
    Transfer m_t;
};

} // namespace mxsim
