/*
 * Answers the simulated matrix's command frames and shapes each answer with the fault actions
 * matched for that step. handleFrame locks the core's mutex and drops frames while the core is
 * silent or the checksum fails. It then classifies the frame with stepOf, looks up the matching
 * faults and hands the frame to the EDID, firmware, reboot or plain command handler. Each reply
 * passes through answer and applyFaults, which can edit, truncate, pad, drop, delay, split or
 * close. The state changes under the lock, and changed is called only after the lock is released.
 */
#include "commandhandler.h"

#include "simcore.h"
#include "simframes.h"

namespace mxsim {
namespace {

bool isPort(int v)
{
    return v >= 1 && v <= kPorts;
}
bool isOnOff(int v)
{
    return v == kOn || v == kOff;
}

// A mode word is 0xF001..0xF00F, or exactly 0xF100 or 0xF200; 0xF000 and 0xF010 are refused.
bool isModeWord(int w)
{
    return ((w & 0xFF00) == 0xF000 && (w & 0xFF) >= 1 && (w & 0xFF) <= 15) || w == 0xF100 ||
           w == 0xF200;
}

// The request echoed with byte 4 (and byte 6 when given) replaced.
QByteArray reply(const QByteArray &req, int b4, int b6 = -1)
{
    // The request is cut to one frame length, so trailing bytes are never echoed. A b6 of -1 keeps
    // the request's byte 6, and the sum is recomputed after the edits.
    QByteArray r = req.left(kFrameLen);
    r[4] = char(b4);
    if (b6 >= 0)
        r[6] = char(b6);
    fixFrameSum(r);
    return r;
}

uint8_t switchByte(bool on)
{
    return on ? 0xFF : 0x00;
}

} // namespace

bool applyFaults(QByteArray &b, AnswerShape shape, const QList<FaultAction> &actions, Outgoing &out)
{
    using T = FaultAction::Type;
    const bool frameLike = shape == AnswerShape::Frame || shape == AnswerShape::ReadBlock;
    // The status byte sits at 4 in frames and read blocks, at 30 in management answers and at 74
    // in UDP configuration answers; for any other shape a Status fault does nothing.
    int statusAt = -1;
    if (frameLike)
        statusAt = 4;
    else if (shape == AnswerShape::Mgmt)
        statusAt = 30;
    else if (shape == AnswerShape::UdpConfig)
        statusAt = 74;
    for (const auto &a : actions) {
        switch (a.type) {
        case T::Status:
            if (statusAt >= 0 && statusAt < b.size())
                b[statusAt] = char(a.a);
            break;
        case T::Byte:
            if (a.a >= 0 && a.a < b.size())
                b[a.a] = char(a.b);
            break;
        case T::Marker:
            if (shape == AnswerShape::ReadBlock) {
                b[4] = char(a.a);
                b[5] = 0;
            }
            break;
        case T::Echo:
            if (frameLike) {
                // A negative Echo argument flips the top bit of the echoed sub-command byte.
                // Otherwise bytes 2 and 3 become the argument's high and low bytes, so 0x0307
                // gives 0x03 and 0x07.
                if (a.a < 0) {
                    b[3] = char(uint8_t(b[3]) ^ 0x80);
                } else {
                    b[2] = char(a.a >> 8);
                    b[3] = char(a.a & 0xFF);
                }
            }
            break;
        case T::Header:
            // Header inverts the first byte of a non-frame answer or the second byte of a
            // frame-like one.
            if (!b.isEmpty())
                b[frameLike ? 1 : 0] = char(uint8_t(b[frameLike ? 1 : 0]) ^ 0xFF);
            break;
        default:
            break;
        }
    }
    // Checksums follow the edited bytes, so that only the faults below make them wrong.
    if (frameLike && b.size() >= kFrameLen)
        fixFrameSum(b);
    // A read block's data checksum at byte 13 is recomputed with negSum over its data bytes, and
    // only when all the stated data is present.
    if (shape == AnswerShape::ReadBlock && b.size() >= kBlockHeadLen + blockDataLen(b))
        b[13] = char(negSum(QByteArrayView(b).sliced(kBlockHeadLen, blockDataLen(b))));
    if (shape == AnswerShape::Mgmt && b.size() >= kMgmtLen)
        fixMgmtSum(b);
    if (shape == AnswerShape::UdpConfig && b.size() >= kModuleConfigLen)
        fixConfigSum(b);

    bool send = true;
    for (const auto &a : actions) {
        switch (a.type) {
        case T::BadSum: {
            // The shape's checksum byte is bumped by one: byte 12 for frames and blocks, 31 for
            // management and 75 for UDP configuration; 0xFF wraps to 0x00.
            const int at = frameLike                         ? 12
                           : shape == AnswerShape::Mgmt      ? 31
                           : shape == AnswerShape::UdpConfig ? 75
                                                             : -1;
            if (at >= 0 && at < b.size())
                b[at] = char(uint8_t(b[at]) + 1);
            break;
        }
        case T::DataSum:
            if (shape == AnswerShape::ReadBlock && b.size() > 13)
                b[13] = char(uint8_t(b[13]) + 1);
            break;
        case T::Short:
            // Short keeps the first a.a bytes, and a negative count empties the answer.
            b.truncate(qMax(0, a.a));
            break;
        case T::Trailing:
            b.append(QByteArray(qMax(0, a.a), char(a.b)));
            break;
        case T::Drop:
            send = false;
            break;
        case T::Close:
            out.close = true;
            break;
        case T::Delay:
            // Delays add up, so two Delay actions of 100 and 50 give 150 ms.
            out.delayMs += qMax(0, a.a);
            break;
        case T::Split:
            out.splitParts = qMax(1, a.a);
            out.splitGapMs = qMax(0, a.b);
            break;
        default:
            break;
        }
    }
    out.bytes = b;
    // A Drop together with Close still yields the Outgoing, which carries the close request.
    return send || out.close;
}

QList<Outgoing> CommandHandler::answer(QByteArray bytes, AnswerShape shape,
                                       const QList<FaultAction> &actions)
{
    Outgoing o;
    if (!applyFaults(bytes, shape, actions, o))
        return {};
    return {o};
}

bool CommandHandler::looksLikeBlock(const QByteArray &h) const
{
    const int cmd = at(h, 2), sub = at(h, 3);
    const int p1 = param(h, 1);
    // Only headers whose first parameter is a more or last marker are blocks: the EDID download
    // subs 0x06/0x07 of command 0x03, or a firmware command.
    if (p1 != kMarkMore && p1 != kMarkLast)
        return false;
    return (cmd == 0x03 && (sub == 0x06 || sub == 0x07)) || isFirmwareCommand(cmd);
}

int CommandHandler::itemLength(const QByteArray &h) const
{
    if (!looksLikeBlock(h))
        return kFrameLen;
    const int cmd = at(h, 2), sub = at(h, 3);
    if (!isFirmwareCommand(cmd))
        return kBlockLen;
    // Decides whether a firmware block comes as a full kBlockLen item or as its header plus its
    // stated data. Sub 0x01 defaults to staged, but a firmware transfer already running for the
    // same command and sub decides instead.
    bool staged = sub == 0x01;
    if (m_t.mode == Mode::Firmware && m_t.cmd == cmd && m_t.sub == sub)
        staged = m_t.staged;
    return staged ? kBlockLen : kBlockHeadLen + blockDataLen(h);
}

FaultStep CommandHandler::stepOf(const QByteArray &f) const
{
    const int cmd = at(f, 2), sub = at(f, 3), p1 = param(f, 1);
    if (cmd == 0x03 && sub == 0x05)
        return (p1 & 0xFF00) == 0xF000 ? FaultStep::EdidRead : FaultStep::EdidBlock;
    if (cmd == 0x03 && (sub == 0x06 || sub == 0x07))
        return FaultStep::EdidDlOpen;
    if (isFirmwareCommand(cmd)) {
        // A parameter of 0x0080 or 0x0010 is the prepare step only in a staged firmware transfer
        // for this command and sub before its first block; otherwise it is an open.
        const bool prepare = (p1 == 0x0080 || p1 == 0x0010) && m_t.mode == Mode::Firmware &&
                             m_t.staged && m_t.cmd == cmd && m_t.sub == sub && m_t.nextBlock == 0;
        return prepare ? FaultStep::FwPrepare : FaultStep::FwOpen;
    }
    if (cmd == 0x80 && sub == 0x02)
        return FaultStep::Reboot;
    // Command 01 01 with all eight parameter bytes zero is counted as the alive step, though it
    // answers like the device type query.
    if (cmd == 0x01 && sub == 0x01 && f.mid(4, 8) == QByteArray(8, '\0'))
        return FaultStep::Alive;
    return FaultStep::Command;
}

QList<Outgoing> CommandHandler::handleFrame(const QByteArray &f)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_core.mutex());
        // Silent mode and bad checksums get no answer at all, so no fault is matched for them.
        if (m_core.silentLocked() || !frameSumOk(f))
            return {};
        DeviceState &s = m_core.stateLocked();
        const int cmd = at(f, 2), sub = at(f, 3);
        const FaultStep step = stepOf(f);
        const QList<FaultAction> actions = m_core.faultsLocked().match(step, cmd, sub, true);

        // With the power off, only the power commands 0x10 0x01/0x02 are served and every other
        // frame is refused.
        if (!s.power && !(cmd == 0x10 && (sub == 0x01 || sub == 0x02))) {
            out = answer(reply(f, kStRefused), AnswerShape::Frame, actions);
        } else if (step == FaultStep::EdidBlock) {
            out = edidBlockRequest(f, actions);
        } else if (cmd == 0x03 && (sub == 0x05 || sub == 0x06 || sub == 0x07)) {
            out = answer(edidCommand(f, actions), AnswerShape::Frame, actions);
        } else if (isFirmwareCommand(cmd)) {
            out = answer(firmwareFrame(f, step, actions), AnswerShape::Frame, actions);
        } else if (step == FaultStep::Reboot) {
            const bool ok = param(f, 1) == kOn;
            out = answer(reply(f, ok ? kStOk : kStRefused), AnswerShape::Frame, actions);
            // Only a reboot with P1 on resets the transfer and starts the reboot; whether a Hang
            // fault matched is passed to it.
            if (ok) {
                m_t = Transfer{};
                m_core.startRebootLocked(findAction(actions, FaultAction::Type::Hang) != nullptr);
            }
        } else {
            bool refused = false;
            out = answer(plainCommand(f, actions, &refused), AnswerShape::Frame, actions);
        }
    }
    m_core.changed();
    return out;
}

QByteArray CommandHandler::plainCommand(const QByteArray &f, const QList<FaultAction> &,
                                        bool *refused)
{
    DeviceState &s = m_core.stateLocked();
    const int cmd = at(f, 2), sub = at(f, 3);
    const int p1 = param(f, 1), p2 = param(f, 2), p3 = param(f, 3), p4 = param(f, 4);
    auto refuse = [&] {
        *refused = true;
        return reply(f, kStRefused);
    };
    auto setSwitch = [&](bool &field) {
        if (!isOnOff(p1))
            return refuse();
        field = p1 == kOn;
        return reply(f, kStOk);
    };
    // The command and sub-command form one key: command 0x02, sub 0x03 is 0x0203.
    switch ((cmd << 8) | sub) {
    case 0x0203: // route input P1 to output P2
        if (!isPort(p1) || !isPort(p2))
            return refuse();
        // routes is indexed by output and holds its input, so routing input 3 to output 5 sets
        // routes[4] = 3.
        s.routes[size_t(p2 - 1)] = uint8_t(p1);
        return reply(f, kStOk);
    case 0x0201:
        if (!isPort(p1))
            return refuse();
        return reply(f, p1, s.routes[size_t(p1 - 1)]);
    case 0x0101: // device type; with all parameters 0 it is also the alive check
        return reply(f, s.type);
    case 0x0102:
        return reply(f, s.inputs, s.outputs);
    case 0x0103:
        return reply(f, s.fwMajor, s.fwMinor);
    case 0x0104:
        if (!isPort(p1))
            return refuse();
        return reply(f, p1, s.inputConn[size_t(p1 - 1)]);
    case 0x0105:
        if (!isPort(p1))
            return refuse();
        return reply(f, p1, s.outputConn[size_t(p1 - 1)]);
    case 0x010A:
        // Switch queries echo byte 4 and answer 0xFF for on or 0x00 for off in byte 6.
        return reply(f, at(f, 4), switchByte(s.apm));
    case 0x010B:
        return setSwitch(s.apm);
    case 0x010C:
        return reply(f, at(f, 4), switchByte(s.beeper));
    case 0x010D:
        return setSwitch(s.beeper);
    case 0x010E:
        return reply(f, at(f, 4), switchByte(s.keysUnlocked));
    case 0x010F:
        return setSwitch(s.keysUnlocked);
    case 0x0404:
        return reply(f, at(f, 4), switchByte(s.ir));
    case 0x0403:
        return setSwitch(s.ir);
    case 0x1001: // the power commands carry a fixed key in P3/P4; the device insists on it
        if (p3 != kPowerP3 || p4 != kPowerP4)
            return refuse();
        return reply(f, at(f, 4), switchByte(s.power));
    case 0x1002:
        if (p3 != kPowerP3 || p4 != kPowerP4)
            return refuse();
        return setSwitch(s.power);
    case 0x0308: // EDID pre-step
        if (!isOnOff(p1))
            return refuse();
        s.lastEdidPreStep = uint16_t(p1);
        ++s.edidPreSteps;
        return reply(f, kStOk);
    case 0x0301:
        if (!isModeWord(p1))
            return refuse();
        for (auto &e : s.inputEdid)
            e.source = EdidSource::Mode, e.modeWord = uint16_t(p1);
        return reply(f, kStOk);
    case 0x0302:
        if (!isModeWord(p1) || !isPort(p2))
            return refuse();
        s.inputEdid[size_t(p2 - 1)].source = EdidSource::Mode;
        s.inputEdid[size_t(p2 - 1)].modeWord = uint16_t(p1);
        return reply(f, kStOk);
    case 0x0309:
        if (p1 != kWhole)
            return refuse();
        for (auto &e : s.inputEdid)
            e.source = EdidSource::Default;
        return reply(f, kStOk);
    case 0x030A:
        if (!isPort(p1))
            return refuse();
        s.inputEdid[size_t(p1 - 1)].source = EdidSource::Default;
        return reply(f, kStOk);
    case 0x0303: // copying needs a display on the output
        // An output connection value of 0xFF counts as no display, so copying from that output is
        // refused.
        if (!isPort(p1) || s.outputConn[size_t(p1 - 1)] == 0xFF)
            return refuse();
        // Every input records the source output and takes that display's EDID as its memory.
        for (auto &e : s.inputEdid) {
            e.source = EdidSource::Copy;
            e.copyFrom = p1;
            e.memory = s.displayEdid[size_t(p1 - 1)];
        }
        return reply(f, kStOk);
    case 0x0304:
        if (!isPort(p1) || !isPort(p2) || s.outputConn[size_t(p1 - 1)] == 0xFF)
            return refuse();
        {
            auto &e = s.inputEdid[size_t(p2 - 1)];
            e.source = EdidSource::Copy;
            e.copyFrom = p1;
            e.memory = s.displayEdid[size_t(p1 - 1)];
        }
        return reply(f, kStOk);
    default:
        return refuse();
    }
}

} // namespace mxsim
