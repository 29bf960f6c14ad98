/*
 * Decodes an EDID byte array into a TEdidSummary and renders that summary as text. DecodeEdid
 * refuses input shorter than one block or without the header. Otherwise it reads the base block's
 * vendor letters, product code, serial, name and preferred timing, then the first CTA-861
 * extension that fits in the bytes. EdidSummaryText turns the summary into one line per field, or
 * a single "Cannot decode" line. DecodeTiming and DecodeCta fill the summary in place.
 */
#include "ediddecode.h"

#include "edidrecord.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {
// Base block layout.
constexpr int kVendorOffset = 8;
constexpr int kProductOffset = 10;
constexpr int kSerialOffset = 12;
constexpr int kExtensionCountOffset = 126;
constexpr int kDescriptorOffsets[] = {54, 72, 90, 108};
constexpr int kDescriptorSize = 18;
constexpr int kDescriptorTagOffset = 3;
constexpr int kDescriptorTextOffset = 5;
constexpr int kDescriptorTextMax = 13;
constexpr uint8_t kTagProductName = 0xFC;
constexpr uint8_t kTagSerialText = 0xFF;
constexpr int kPnpLetterBits = 5;
constexpr int kPnpLetterMask = 0x1F;
constexpr char kPnpLetterBase = '@'; // 1 = 'A'
constexpr double kPixelClockUnitHz = 10000.0;
constexpr double kHzPerMHz = 1e6;
constexpr double kHalfLine = 0.5;

// CTA-861 extension layout.
constexpr uint8_t kCtaTag = 0x02;
constexpr int kCtaRevisionOffset = 1;
constexpr int kCtaDtdStartOffset = 2;
constexpr int kCtaFlagsOffset = 3;
constexpr int kCtaDataBlocksOffset = 4;
constexpr int kCtaFlagsFromRevision = 2;
constexpr uint8_t kCtaBasicAudioBit = 0x40;
constexpr int kDataBlockTagShift = 5;
constexpr uint8_t kDataBlockLengthMask = 0x1F;
constexpr int kAudioDataBlockTag = 1;
constexpr int kShortAudioDescriptorSize = 3;
constexpr int kAudioFormatShift = 3;
constexpr uint8_t kAudioFormatMask = 0x0F;
constexpr uint8_t kAudioChannelsMask = 0x07;

// Reads a byte as unsigned, so values of 0x80 and above are not sign-extended.
uint8_t at(const QByteArray &b, int i)
{
    return uint8_t(b[i]);
}

// Adds up the block's bytes modulo 256; the base block checks out when this is 0.
uint8_t blockSum(const QByteArray &b, int block)
{
    unsigned sum = 0;
    for (int i = block * kEdidBlockSize; i < (block + 1) * kEdidBlockSize; ++i)
        sum += at(b, i);
    return uint8_t(sum);
}

// The two bytes form a big-endian word holding three 5-bit letters, at bits 14-10, 9-5 and 4-0,
// each added to '@'. Example: the word 0x0443 holds 1, 2 and 3 and gives "ABC".
QString PnpId(const QByteArray &b)
{
    const int word = (at(b, kVendorOffset) << 8) | at(b, kVendorOffset + 1);
    QString id;
    for (int shift = 2 * kPnpLetterBits; shift >= 0; shift -= kPnpLetterBits)
        id += QChar(kPnpLetterBase + ((word >> shift) & kPnpLetterMask));
    return id;
}

// Descriptor text ends at a line feed and is padded with blanks.
QString DescriptorText(const QByteArray &b, int offset)
{
    // At most 13 text bytes after the descriptor's 5-byte head. Text past a line feed is dropped,
    // and blanks are trimmed from both ends.
    QByteArray text = b.mid(offset + kDescriptorTextOffset, kDescriptorTextMax);
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    return QString::fromLatin1(text).trimmed();
}

// A descriptor starting with two zero bytes is a display descriptor and not a timing, since a
// timing's pixel clock is never zero.
bool IsDisplayDescriptor(const QByteArray &b, int offset)
{
    return at(b, offset) == 0 && at(b, offset + 1) == 0;
}

// The pixel clock is a little-endian 16-bit count of 10 kHz. Width, lines and both blanking values
// are 12-bit, with a low byte plus a nibble from a shared byte. Example: clock 14850, 1920 + 280
// by 1080 + 45 gives 148.5 MHz and 148500000 / (2200 * 1125) = 60 Hz. An interlaced timing stores
// one field, so its height is doubled.
bool DecodeTiming(const QByteArray &b, int o, TEdidTiming &t)
{
    const int clock = at(b, o) | (at(b, o + 1) << 8);
    if (clock == 0)
        return false;
    t.width = at(b, o + 2) | ((at(b, o + 4) & 0xF0) << 4);
    const int hBlank = at(b, o + 3) | ((at(b, o + 4) & 0x0F) << 8);
    const int lines = at(b, o + 5) | ((at(b, o + 7) & 0xF0) << 4);
    const int vBlank = at(b, o + 6) | ((at(b, o + 7) & 0x0F) << 8);
    t.interlaced = (at(b, o + 17) & 0x80) != 0;
    t.height = t.interlaced ? 2 * lines : lines;
    t.pixelClockMHz = clock * kPixelClockUnitHz / kHzPerMHz;
    // An interlaced field carries half a line more than its active and blank lines.
    const double fieldLines = lines + vBlank + (t.interlaced ? kHalfLine : 0.0);
    const double total = double(t.width + hBlank) * fieldLines;
    t.refreshHz = total > 0 ? clock * kPixelClockUnitHz / total : 0.0;
    return true;
}

// Revisions below 2 leave basicAudio at false. Data blocks run from offset 4 up to the
// detailed-timing start, capped inside the block, so a start below 5 leaves no data blocks. Each
// block header has its tag in the top 3 bits and its payload length in the low 5 bits.
void DecodeCta(const QByteArray &b, int base, TEdidSummary &s)
{
    s.hasCtaExtension = true;
    const int revision = at(b, base + kCtaRevisionOffset);
    if (revision >= kCtaFlagsFromRevision)
        s.basicAudio = (at(b, base + kCtaFlagsOffset) & kCtaBasicAudioBit) != 0;
    const int end = std::min<int>(at(b, base + kCtaDtdStartOffset), kEdidBlockSize - 1);
    int i = base + kCtaDataBlocksOffset;
    while (i < base + end) {
        const int tag = at(b, i) >> kDataBlockTagShift;
        const int length = at(b, i) & kDataBlockLengthMask;
        const int payload = i + 1;
        if (tag == kAudioDataBlockTag) {
            s.audioDataBlock = true;
            // Takes 3-byte short audio descriptors only while they fit both the block's payload
            // and the data-block area. Each gives the format from bits 6-3 and the channel count
            // from the low 3 bits plus one.
            for (int d = payload; d + kShortAudioDescriptorSize <= payload + length &&
                                  d + kShortAudioDescriptorSize <= base + end;
                 d += kShortAudioDescriptorSize)
                s.audioFormats.append({(at(b, d) >> kAudioFormatShift) & kAudioFormatMask,
                                       (at(b, d) & kAudioChannelsMask) + 1});
        }
        // The walk moves at least one byte per block, so it always ends.
        i = payload + length;
    }
}
} // namespace

TEdidSummary DecodeEdid(const QByteArray &bytes)
{
    TEdidSummary s;
    if (bytes.size() < kEdidBlockSize) {
        s.problem = QStringLiteral("shorter than one 128-byte block");
        return s;
    }
    if (!HasEdidHeader(bytes)) {
        s.problem = QStringLiteral("no EDID header");
        return s;
    }
    // decoded becomes true once the header is there, even when the checksum is wrong; the checksum
    // result is reported separately.
    s.decoded = true;
    s.baseChecksumOk = (blockSum(bytes, 0) == 0);
    s.manufacturer = PnpId(bytes);
    // The product code and the 32-bit serial number are stored little-endian.
    s.productCode = uint16_t(at(bytes, kProductOffset) | (at(bytes, kProductOffset + 1) << 8));
    const quint32 serialNumber =
        quint32(at(bytes, kSerialOffset)) | quint32(at(bytes, kSerialOffset + 1)) << 8 |
        quint32(at(bytes, kSerialOffset + 2)) << 16 | quint32(at(bytes, kSerialOffset + 3)) << 24;
    for (const int offset : kDescriptorOffsets) {
        if (!IsDisplayDescriptor(bytes, offset))
            continue;
        const uint8_t tag = at(bytes, offset + kDescriptorTagOffset);
        // The first product-name and first serial-text descriptor win; later ones of the same tag
        // are ignored.
        if (tag == kTagProductName && s.productName.isEmpty())
            s.productName = DescriptorText(bytes, offset);
        else if (tag == kTagSerialText && s.serial.isEmpty())
            s.serial = DescriptorText(bytes, offset);
    }
    // The numeric serial is used only when there is no serial text and it is non-zero.
    if (s.serial.isEmpty() && serialNumber != 0)
        s.serial = QString::number(serialNumber);
    // The preferred timing is read only from the first descriptor slot, and only when that slot
    // holds a timing.
    if (!IsDisplayDescriptor(bytes, kDescriptorOffsets[0]))
        s.hasPreferredTiming = DecodeTiming(bytes, kDescriptorOffsets[0], s.preferred);
    s.extensionCount = at(bytes, kExtensionCountOffset);
    // Stops at the first extension that does not fit in the bytes, and decodes only the first CTA
    // extension found.
    for (int block = 1; block <= s.extensionCount; ++block) {
        const int base = block * kEdidBlockSize;
        if (base + kEdidBlockSize > bytes.size())
            break;
        if (at(bytes, base) == kCtaTag) {
            DecodeCta(bytes, base, s);
            break;
        }
    }
    return s;
}

QString EdidTimingText(const TEdidTiming &t)
{
    // Gives e.g. "1920x1080 @ 60.000 Hz", with an "i" after the height for interlaced timings.
    return QStringLiteral("%1x%2%3 @ %4 Hz")
        .arg(t.width)
        .arg(t.height)
        .arg(t.interlaced ? QStringLiteral("i") : QString())
        .arg(t.refreshHz, 0, 'f', 3);
}

QString EdidAudioFormatName(int code)
{
    // Indexed by the 4-bit format code, so every code from the decoder has a name. Anything
    // outside 0 to 15 gives "unknown".
    static const std::array<const char *, 16> names = {
        "reserved", "LPCM", "AC-3",   "MPEG-1", "MP3", "MPEG-2", "AAC LC",  "DTS",
        "ATRAC",    "DSD",  "E-AC-3", "DTS-HD", "MAT", "DST",    "WMA Pro", "extended"};
    if (code < 0 || code >= int(names.size()))
        return QStringLiteral("unknown");
    return QString::fromLatin1(names[size_t(code)]);
}

QString EdidSummaryText(const TEdidSummary &s)
{
    if (!s.decoded)
        return QStringLiteral("Cannot decode: %1.").arg(s.problem);
    QStringList lines;
    // The product code is shown as four upper-case hex digits, e.g. 0x1a2b as "1A2B".
    lines << QStringLiteral("Manufacturer: %1, product %2")
                 .arg(s.manufacturer)
                 .arg(QStringLiteral("%1").arg(s.productCode, 4, 16, QLatin1Char('0')).toUpper());
    lines << QStringLiteral("Name: %1")
                 .arg(s.productName.isEmpty() ? QStringLiteral("none") : s.productName);
    lines
        << QStringLiteral("Serial: %1").arg(s.serial.isEmpty() ? QStringLiteral("none") : s.serial);
    lines << QStringLiteral("Preferred: %1")
                 .arg(s.hasPreferredTiming ? EdidTimingText(s.preferred) : QStringLiteral("none"));
    if (!s.hasCtaExtension) {
        lines << QStringLiteral("Audio: no CTA extension");
    } else {
        QStringList audio;
        if (s.basicAudio)
            audio << QStringLiteral("basic audio");
        if (s.audioDataBlock) {
            QStringList formats;
            for (const TEdidAudioFormat &f : s.audioFormats)
                formats << QStringLiteral("%1 %2ch")
                               .arg(EdidAudioFormatName(f.code))
                               .arg(f.maxChannels);
            // The formats are listed in descriptor order, e.g. "audio data block (LPCM 2ch, AC-3
            // 6ch)".
            audio
                << QStringLiteral("audio data block (%1)").arg(formats.join(QStringLiteral(", ")));
        }
        lines << QStringLiteral("Audio: %1")
                     .arg(audio.isEmpty() ? QStringLiteral("none declared")
                                          : audio.join(QStringLiteral("; ")));
    }
    if (!s.baseChecksumOk)
        lines << QStringLiteral("Base block checksum wrong");
    return lines.join(QLatin1Char('\n'));
}
