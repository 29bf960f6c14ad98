/*
 * Builds the 256-byte display EDID of one simulated output and checks EDID block sums. Small
 * helpers write raw bytes, padded text descriptors and the per-block checksum into a zeroed
 * buffer. The generator fills the base block and then the extension, sealing each after its last
 * byte is written. The checker applies the sum rule to every whole block of a record.
 */
#include "edidgen.h"

#include "simframes.h"

#include <QString>

namespace mxsim {
namespace {

void putBytes(QByteArray &b, int offset, std::initializer_list<int> values)
{
    // Writes the values in order from offset, keeping one byte of each; offset plus the number of
    // values must stay inside b.
    for (int v : values)
        b[offset++] = char(v);
}

void putText(QByteArray &b, int offset, uint8_t tag, const QByteArray &text)
{
    // Display descriptor: 00 00 00 tag 00, then 13 characters ended by 0A and padded with blanks.
    putBytes(b, offset, {0, 0, 0, tag, 0});
    // Text longer than 13 characters is cut; shorter text gets the 0A ending and then blanks. So
    // "SIM00003" (8 characters) becomes those 8, then 0A, then 4 blanks, and "MX-SIM OUT 3" (12)
    // gets only the 0A.
    QByteArray t = text.left(13);
    if (t.size() < 13)
        t.append('\n');
    while (t.size() < 13)
        t.append(' ');
    for (int i = 0; i < 13; ++i)
        b[offset + 5 + i] = t[i];
}

void sealBlock(QByteArray &b, int start)
{
    // Stores negSum of the block's first 127 bytes in its 128th byte, which edidBlockSumsOk
    // includes when it requires the whole block to sum to 0.
    b[start + 127] = char(negSum(QByteArrayView(b).sliced(start, 127)));
}

} // namespace

QByteArray generateDisplayEdid(int k)
{
    QByteArray e(256, '\0');
    putBytes(e, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    putBytes(e, 8, {0x37, 0x13}); // "MXS" in 5-bit letters, big-endian
    const int product = 0x5100 + k;
    putBytes(e, 10, {product & 0xFF, product >> 8});
    putBytes(e, 12, {k & 0xFF, 0, 0, 0});
    putBytes(e, 16, {1, 34, 1, 3}); // week 1 of 2024, EDID 1.3
    putBytes(e, 20,
             {0x80, 60, 34, 120, 0x0A}); // digital, 60x34 cm, gamma 2.2, RGB + preferred timing
    putBytes(e, 25, {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54});
    putBytes(e, 35, {0x21, 0x08, 0x00});
    putBytes(e, 38, {0xD1, 0xC0, 0x81, 0xC0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // 1920x1080 at 60 Hz, 148.5 MHz.
    putBytes(e, 54,
             {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x58, 0x52,
              0x21, 0x00, 0x00, 0x1E});
    putBytes(e, 72,
             {0, 0, 0, 0xFD, 0, 0x38, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20,
              0x20, 0x20});
    putText(e, 90, 0xFC, QStringLiteral("MX-SIM OUT %1").arg(k).toLatin1());
    putText(e, 108, 0xFF, QStringLiteral("SIM%1").arg(k, 5, 10, QLatin1Char('0')).toLatin1());
    // Byte 126 of the base block is the EDID extension count, here one CEA block. It is set before
    // sealBlock so that the checksum covers it.
    e[126] = 1;
    sealBlock(e, 0);

    // CEA-861 extension: video (VIC 16 native, 4, 3, 2), audio (LPCM 2 ch), speakers, HDMI VSDB.
    const int x = 128;
    putBytes(e, x + 4, {0x44, 0x90, 0x04, 0x03, 0x02});
    putBytes(e, x + 9, {0x23, 0x09, 0x07, 0x07});
    putBytes(e, x + 13, {0x83, 0x01, 0x00, 0x00});
    putBytes(e, x + 17, {0x65, 0x03, 0x0C, 0x00, (k & 0x0F) << 4, 0x00});
    // The header (4 bytes) plus the four data blocks written above (5 + 4 + 4 + 6) give dtd = 23.
    // Byte 2 of the extension points there, and the timing descriptor is written there.
    const int dtd = 4 + 5 + 4 + 4 + 6;
    putBytes(e, x, {0x02, 0x03, dtd, 0xF1});
    // 1280x720 at 60 Hz.
    putBytes(e, x + dtd,
             {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E, 0x28, 0x55, 0x00, 0x58, 0x52,
              0x21, 0x00, 0x00, 0x1E});
    // Sealed last, after the descriptor, so the checksum covers every byte written into the
    // extension.
    sealBlock(e, x);
    return e;
}

bool edidBlockSumsOk(const QByteArray &edid)
{
    // Only whole 128-byte blocks are checked, so a 200-byte record is judged by its first block
    // alone. A record under 128 bytes, an empty one included, fails the final size test.
    for (int start = 0; start + 128 <= edid.size(); start += 128)
        if (plainSum(QByteArrayView(edid).sliced(start, 128)) != 0)
            return false;
    return edid.size() >= 128;
}

} // namespace mxsim
