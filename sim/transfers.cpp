// EDID read/download, firmware parts and management frames: the multi-step exchanges.
#include "commandhandler.h"

#include "simcore.h"
#include "simframes.h"

namespace mxsim {
namespace {

// Builds a short answer from the request itself. It takes the request's first kFrameLen bytes,
// puts the status into byte 4 and recomputes the frame checksum, so the answer keeps the request's
// command and subcommand.
QByteArray status(const QByteArray &req, int b4)
{
    QByteArray r = req.left(kFrameLen);
    r[4] = char(b4);
    fixFrameSum(r);
    return r;
}

// The status a fault forces on this answer, or -1.
int forcedStatus(const QList<FaultAction> &actions)
{
    // A Status action carries the status it forces in its first argument. When no Status action
    // matched, the result is -1, which callers read as "nothing forced".
    const FaultAction *a = findAction(actions, FaultAction::Type::Status);
    return a ? a->a : -1;
}

} // namespace

QByteArray CommandHandler::edidCommand(const QByteArray &f, const QList<FaultAction> &actions)
{
    DeviceState &s = m_core.stateLocked();
    const int sub = at(f, 3), p1 = param(f, 1);
    const int forced = forcedStatus(actions);
    m_t = Transfer{};  // a new opening ends any earlier exchange, refused or not
    if (sub == 0x05) { // open a read of output n's display EDID
        // Output numbers are offset from 0xF000, so 0xF003 opens output 3. Anything from 0xF000
        // down, or above 0xF000 + kPorts, leaves n out of range and is refused.
        const int n = p1 - 0xF000;
        // No display (connection byte 0xFF) or no EDID: nothing to read.
        if (n < 1 || n > kPorts || s.displayEdid[size_t(n - 1)].isEmpty() ||
            s.outputConn[size_t(n - 1)] == 0xFF)
            return status(f, kStRefused);
        m_t.mode = Mode::EdidRead;
        m_t.cmd = 0x03;
        m_t.sub = 0x05;
        m_t.output = n;
        m_t.data = s.displayEdid[size_t(n - 1)];
        return status(f, kStOk);
    }
    // Where the download goes, as handleBlock reads it. 0 means every input (sub 0x06 with 0xF0FE)
    // and 1..kPorts means one input (sub 0x07). A negative value names a user memory: 0xF100 gives
    // -1 and 0xF200 gives -2, from the second hex digit. handleBlock stores it at
    // userMemory[-target - 1], so -1 is slot 0.
    int target = 0;
    if (sub == 0x06 && p1 == 0xF0FE)
        target = 0;
    else if (sub == 0x07 && p1 > 0xF000 && p1 <= 0xF000 + kPorts)
        target = p1 - 0xF000;
    else if (sub == 0x07 && (p1 == 0xF100 || p1 == 0xF200))
        target = -(p1 >> 8 & 0x0F);
    else
        return status(f, kStRefused);
    // The download is armed only when no status is forced or the forced one is kStReady. Under any
    // other forced status m_t stays cleared, so later blocks are refused; the frame built here
    // still says kStReady.
    if (forced < 0 || forced == kStReady) {
        m_t.mode = Mode::EdidDownload;
        m_t.cmd = 0x03;
        m_t.sub = sub;
        m_t.target = target;
    }
    return status(f, kStReady);
}

QList<Outgoing> CommandHandler::edidBlockRequest(const QByteArray &f,
                                                 const QList<FaultAction> &actions)
{
    const int p1 = param(f, 1);
    // Block requests are served only inside a read opened by edidCommand, and only with one of the
    // three markers; anything else gets a refusal.
    if (m_t.mode != Mode::EdidRead || (p1 != kMarkMore && p1 != kMarkNext && p1 != kMarkAgain))
        return answer(status(f, kStRefused), AnswerShape::Frame, actions);
    // The block size is held to 1..kBlockDataMax and the count rounds up. For example, 256 EDID
    // bytes in 100-byte blocks give count 3, and the last block carries 56 bytes.
    const int size = qBound(1, m_core.configLocked().edidReadBlockSize, kBlockDataMax);
    const int count = qMax(1, int((m_t.data.size() + size - 1) / size));
    int index = m_t.blockIndex;
    // kMarkMore restarts at block 0, kMarkNext moves on by one, and kMarkAgain repeats the current
    // block. If blockIndex is below zero, a repeat asks for block 0.
    if (p1 == kMarkMore)
        index = 0;
    else if (p1 == kMarkNext)
        index = index + 1;
    else
        index = qMax(0, index);
    // Running past the end is refused unless a Marker fault matched. In that case the index wraps:
    // with count 3, index 3 becomes 0.
    if (index >= count) {
        // A device that marks its blocks "more follow" goes round its data again, for ever.
        if (!findAction(actions, FaultAction::Type::Marker))
            return answer(status(f, kStRefused), AnswerShape::Frame, actions);
        index %= count;
    }
    m_t.blockIndex = index;
    const QByteArray data = m_t.data.mid(index * size, size);
    // Only the final block carries kMarkLast; every earlier one says more follow.
    const uint16_t marker = index == count - 1 ? kMarkLast : kMarkMore;
    return answer(makeBlock(0x03, 0x05, marker, data), AnswerShape::ReadBlock, actions);
}

QByteArray CommandHandler::firmwareFrame(const QByteArray &f, FaultStep step,
                                         const QList<FaultAction> &actions)
{
    DeviceState &s = m_core.stateLocked();
    const int cmd = at(f, 2), sub = at(f, 3), p1 = param(f, 1);
    const int forced = forcedStatus(actions);
    if (step == FaultStep::FwPrepare) {
        // 0x0080 then 0x0010; a repetition (its answer was lost) is answered again.
        const bool first = p1 == 0x0080 && m_t.prepared <= 1;
        const bool second = p1 == 0x0010 && m_t.prepared >= 1;
        if (!first && !second)
            return status(f, kStRefused);
        // Under a forced status other than kStOk, the step is answered but not counted.
        if (forced < 0 || forced == kStOk)
            m_t.prepared = qMax(m_t.prepared, first ? 1 : 2);
        return status(f, kStOk);
    }
    // This check comes before m_t is reset, so an opening with a wrong subcommand leaves any
    // running transfer as it was.
    if (sub != 0x01 && sub != 0x02)
        return status(f, kStRefused);
    // Any prepare progress from before this opening is lost. A staged part therefore needs both
    // prepare steps after its opening, before handleBlock takes its blocks.
    m_t = Transfer{};
    if (forced >= 0 && forced != kStReady)
        return status(f, kStReady); // the fault's status goes out; the part stays closed
    m_t.mode = Mode::Firmware;
    m_t.cmd = cmd;
    m_t.sub = sub;
    // The ten bytes from byte 2 of the opening identify the part. Opening the same part again
    // finds it and restarts it: its image is emptied, its blocks are counted from zero and one
    // more attempt is counted.
    m_t.opening = f.mid(2, 10);
    m_t.staged = sub == 0x01;
    FirmwarePart *part = s.findPart(m_t.opening);
    if (!part) {
        s.firmwareParts.append(FirmwarePart{});
        // A new part is appended and then filled through this pointer into firmwareParts.
        part = &s.firmwareParts.last();
        part->opening = m_t.opening;
    }
    part->staged = m_t.staged;
    part->image.clear();
    part->blocks = 0;
    part->complete = false;
    ++part->attempts;
    return status(f, kStReady);
}

QList<Outgoing> CommandHandler::handleBlock(const QByteArray &b)
{
    QList<Outgoing> out;
    {
        // The whole block is handled under the core mutex. changed() is called only after the lock
        // has been released.
        QMutexLocker lock(&m_core.mutex());
        if (m_core.silentLocked())
            return {};
        DeviceState &s = m_core.stateLocked();
        const int cmd = at(b, 2), sub = at(b, 3);
        const bool fw = isFirmwareCommand(cmd);
        const QList<FaultAction> actions = m_core.faultsLocked().match(
            fw ? FaultStep::FwBlock : FaultStep::EdidDlBlock, cmd, sub, false);
        const int forced = forcedStatus(actions);
        // A block is sound only when both the frame checksum and the block-data checksum match.
        const bool sound = frameSumOk(b) && blockDataSumOk(b);
        const bool last = param(b, 1) == kMarkLast;
        // A repeat is a block that is byte for byte the last block stored.
        const bool repeat = !m_t.lastPacket.isEmpty() && b == m_t.lastPacket;
        int st = kStRefused;

        // This refuses a block when the power is off, when its command or subcommand differs from
        // the open transfer, or when it is unsound. With no transfer open, neither branch below
        // runs and st stays kStRefused.
        if (!s.power || m_t.cmd != cmd || m_t.sub != sub || !sound) {
            st = kStRefused;
        } else if (m_t.mode == Mode::EdidDownload) {
            // An identical EDID block counts as a repeat only if the previous acknowledgement had
            // fault actions on it. After a clean acknowledgement, the same block is appended
            // again, or refused once the download is done.
            if (repeat && !m_t.lastAckClean) {
                st =
                    kStOk; // the ack of this very block went astray: acknowledge, don't store twice
                m_t.lastAckClean = actions.isEmpty();
            } else if (m_t.done) {
                st = kStRefused;
            } else if (forced >= 0 && forced != kStOk) {
                st = kStOk; // replaced by the fault below; not stored
            } else {
                m_t.data.append(blockData(b));
                m_t.lastPacket = b;
                m_t.lastAckClean = actions.isEmpty();
                st = kStOk;
                // On the last block, the collected data goes to one input (target above 0), to
                // every input (0) or to a user memory (negative).
                if (last) {
                    m_t.done = true;
                    if (m_t.target > 0) {
                        auto &e = s.inputEdid[size_t(m_t.target - 1)];
                        e.source = EdidSource::Download;
                        e.memory = m_t.data;
                    } else if (m_t.target == 0) {
                        for (auto &e : s.inputEdid)
                            e.source = EdidSource::Download, e.memory = m_t.data;
                    } else {
                        s.userMemory[-m_t.target - 1] = m_t.data;
                    }
                }
            }
        } else if (m_t.mode == Mode::Firmware) {
            // A firmware block must carry the opening's word at offset 2 as its parameter 3. Its
            // parameter 4 must be the next expected block number.
            const int opening1 = wordAt(m_t.opening, 2);
            const int blockNo = param(b, 4);
            FirmwarePart *part = s.findPart(m_t.opening);
            // A firmware repeat must match the last stored block and be numbered one below the
            // next block, so it is acknowledged without storing it twice.
            if (repeat && blockNo == m_t.nextBlock - 1) {
                st = kStOk; // block numbers tell a repetition apart: acknowledge again
            } else if (!part || m_t.done || (m_t.staged && m_t.prepared < 2) ||
                       param(b, 3) != opening1 || blockNo != m_t.nextBlock) {
                st = kStRefused;
            } else if (forced >= 0 && forced != kStOk) {
                st = kStOk; // replaced by the fault below; not stored
            } else {
                part->image.append(blockData(b));
                ++part->blocks;
                ++m_t.nextBlock;
                m_t.lastPacket = b;
                st = kStOk;
                if (last) {
                    m_t.done = true;
                    part->complete = true;
                    // The part file is written once, when the last block completes the part.
                    m_core.writePartFileLocked(*part);
                }
            }
        }
        out = answer(status(b, st), AnswerShape::Frame, actions);
        // Reboots only after the last block of the staged part with command 0x20 and sub 0x01 has
        // been newly stored with an OK status, and only if the configuration asks for it. A
        // repeated last block does not start a second reboot.
        if (st == kStOk && m_t.mode == Mode::Firmware && m_t.done && last && m_t.staged &&
            m_t.cmd == 0x20 && m_t.sub == 0x01 && m_core.configLocked().rebootOnMainPart && !repeat)
            m_core.startRebootLocked(false);
    }
    m_core.changed();
    return out;
}

QList<Outgoing> CommandHandler::handleMgmt(const QByteArray &f)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_core.mutex());
        DeviceState &s = m_core.stateLocked();
        // The frame is dropped with no answer when the device is silent, when it has no modules,
        // or when the checksum at byte 31 does not match. Only the first module answers.
        if (m_core.silentLocked() || s.modules.isEmpty() || mgmtSum(f) != at(f, 31))
            return {};
        const QList<FaultAction> actions = m_core.faultsLocked().match(FaultStep::Mgmt);
        ModuleState &m = s.modules.first();
        QByteArray r = f.left(kMgmtLen);
        const int command = at(f, 16);
        if (command == 0xFF) { // back to the factory address
            m.dhcp = 0;
            m.ip = {192, 168, 0, 100};
            m.gateway = {192, 168, 0, 1};
            m.mask = {255, 255, 255, 0};
        }
        // The answer echoes the request with the module's firmware version, DHCP flag and IP
        // address in bytes 17 to 23, and zeros in bytes 24 to 29.
        r[17] = char(m.fwMajor);
        r[18] = char(m.fwMinor);
        r[19] = char(m.dhcp);
        for (int i = 0; i < 4; ++i)
            r[20 + i] = char(m.ip[size_t(i)]);
        for (int i = 24; i < 30; ++i)
            r[i] = 0;
        // Byte 30 is 0x00 for commands 0x01 and 0xFF, and 0xFF for any other command.
        r[30] = char(command == 0x01 || command == 0xFF ? 0x00 : 0xFF);
        fixMgmtSum(r);
        out = answer(r, AnswerShape::Mgmt, actions);
    }
    m_core.changed();
    return out;
}

} // namespace mxsim
