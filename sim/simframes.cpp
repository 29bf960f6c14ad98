/*
 * Builds and checks the simulator's byte formats. 13-byte frames carry the negated byte sum in
 * byte 12. Block packets add a data checksum at byte 13 and data from byte 14. 32-byte management
 * frames and 76-byte configuration records carry a plain sum in their last byte. Word parameters
 * are little-endian, and the hex helpers serve the log and the command line.
 */
#include "simframes.h"

namespace mxsim {

const std::array<uint8_t, 16> kMgmtHeader = {0x5C, 0x21, 0x9E, 0x7A, 0x03, 0xD4, 0xB8, 0x61,
                                             0x4F, 0xE2, 0x97, 0x0B, 0xC6, 0x3A, 0x58, 0xED};

uint8_t plainSum(QByteArrayView bytes)
{
    // Summed in an unsigned int and cut to the low 8 bits at the end.
    unsigned sum = 0;
    for (char c : bytes)
        sum += uint8_t(c);
    return uint8_t(sum & 0xFF);
}

uint8_t negSum(QByteArrayView bytes)
{
    // Example: a byte sum of 0x37 gives 0xC9, so the bytes plus the checksum add up to 0 modulo
    // 256; a sum of 0 gives 0.
    return uint8_t((0x100 - plainSum(bytes)) & 0xFF);
}

void setWordAt(QByteArray &b, int offset, uint16_t value)
{
    b[offset] = char(value & 0xFF);
    // Little-endian: 0x1234 is stored as 34 12.
    b[offset + 1] = char(value >> 8);
}

uint8_t frameSum(QByteArrayView frame)
{
    // Expects at least 12 bytes; frameSumOk checks the length before calling this.
    return negSum(frame.first(12));
}
bool frameSumOk(QByteArrayView frame)
{
    return frame.size() >= kFrameLen && frameSum(frame) == at(frame, 12);
}
void fixFrameSum(QByteArray &frame)
{
    frame[12] = char(frameSum(frame));
}

QByteArray makeFrame(uint8_t cmd, uint8_t sub, uint16_t p1, uint16_t p2, uint16_t p3, uint16_t p4)
{
    QByteArray f(kFrameLen, '\0');
    f[0] = char(kHead1);
    f[1] = char(kHead2);
    f[2] = char(cmd);
    f[3] = char(sub);
    setParam(f, 1, p1);
    setParam(f, 2, p2);
    setParam(f, 3, p3);
    setParam(f, 4, p4);
    fixFrameSum(f);
    return f;
}

QByteArray makeBlock(uint8_t cmd, uint8_t sub, uint16_t marker, QByteArrayView data, uint16_t p3,
                     uint16_t p4, int padTo)
{
    // P2 holds the data length; byte 13 is the data checksum. Example: 10 data bytes with padTo
    // 270 give 13 + 1 + 10 = 24 bytes, followed by 246 zero bytes.
    QByteArray b = makeFrame(cmd, sub, marker, uint16_t(data.size()), p3, p4);
    b.append(char(negSum(data)));
    b.append(data.data(), data.size());
    if (b.size() < padTo)
        b.append(padTo - b.size(), '\0');
    return b;
}

int blockDataLen(QByteArrayView header)
{
    const int n = param(header, 2);
    // A stated length above 256, e.g. P2 = 0x0300, is read as 256.
    return n > kBlockDataMax ? kBlockDataMax : n;
}

QByteArray blockData(QByteArrayView block)
{
    if (block.size() < kBlockHeadLen)
        return {};
    // Returns the smaller of the stated length and what is present: 256 stated in a 100-byte block
    // gives 86 data bytes.
    const int n = qMin(blockDataLen(block), int(block.size()) - kBlockHeadLen);
    return block.sliced(kBlockHeadLen, n).toByteArray();
}

bool blockDataSumOk(QByteArrayView block)
{
    // A block shorter than its stated data never passes.
    if (block.size() < kBlockHeadLen + blockDataLen(block))
        return false;
    return negSum(block.sliced(kBlockHeadLen, blockDataLen(block))) == at(block, 13);
}

bool isMgmtHeaderPrefix(QByteArrayView bytes)
{
    // A shorter input passes when it matches the start of the header, and an empty input passes.
    const int n = int(qMin<qsizetype>(bytes.size(), 16));
    for (int i = 0; i < n; ++i)
        if (at(bytes, i) != kMgmtHeader[size_t(i)])
            return false;
    return true;
}

uint8_t mgmtSum(QByteArrayView frame)
{
    return plainSum(frame.first(31));
}
void fixMgmtSum(QByteArray &frame)
{
    frame[31] = char(mgmtSum(frame));
}
uint8_t configSum(QByteArrayView record)
{
    return plainSum(record.first(75));
}
void fixConfigSum(QByteArray &record)
{
    record[75] = char(configSum(record));
}

QString hexUpper(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

QByteArray fromHexLoose(const QString &text)
{
    QString t = text;
    // Blanks, colons and dashes are dropped, so "02-4D-58" and "02:4D:58" both decode to three
    // bytes.
    t.remove(QLatin1Char(' ')).remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return QByteArray::fromHex(t.toLatin1());
}

} // namespace mxsim
