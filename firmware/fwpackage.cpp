/*
 * Lays out, reads back and checks the parts of a firmware package. Make fills a header's texts,
 * announcement bytes, little-endian fields and checksum, and FromBytes with the accessors and
 * ChecksumOk reads one back. ScrambleImage and UnscrambleImage undo each other and run once per
 * image. CheckPackage walks every header to prove a package well formed, and only then does
 * TPackageReader split it into headers and plain images.
 */
#include "fwpackage.h"

#include "regularfile.h"

#include <cstring>

namespace {
constexpr int kLengthBytes = 4;
constexpr int kByteBits = 8;

uint8_t KeyByte(qsizetype position)
{
    // The key repeats from each image's first byte: position 33 uses the same key byte as position
    // 1.
    return uint8_t(Fw::kScrambleKey[position % Fw::kScrambleKeyLength]);
}

void PutWord(TPartHeader &h, int offset, uint16_t value)
{
    // Little-endian: 0x0102 is stored as 0x02 and then 0x01.
    h.bytes[size_t(offset)] = LowByte(value);
    h.bytes[size_t(offset + 1)] = HighByte(value);
}

void PutText(TPartHeader &h, int offset, const char *text)
{
    // Copies the text without its terminating zero; the rest of the field keeps the zeros that
    // bytes{} starts with.
    std::memcpy(h.bytes.data() + offset, text, std::strlen(text));
}
} // namespace

TPartHeader TPartHeader::Make(Fw::TPartType type, uint16_t index, uint16_t version1,
                              uint16_t version2, uint32_t imageLength)
{
    TPartHeader h;
    PutText(h, Fw::kWarningTextOffset, Fw::kWarningText);
    PutText(h, Fw::kProductTextOffset, Fw::kProductText);
    // Type, index, versions and length sit at 129..141, and the announcement range 128..137 covers
    // type, index and versions, so AnnounceFrame carries them along.
    h.bytes[Fw::kAnnounceOffset] = kFirmwareCommand;
    h.bytes[Fw::kTypeOffset] = uint8_t(type);
    PutWord(h, Fw::kIndexOffset, index);
    PutWord(h, Fw::kVersion1Offset, version1);
    PutWord(h, Fw::kVersion2Offset, version2);
    for (int i = 0; i < kLengthBytes; ++i)
        h.bytes[size_t(Fw::kLengthOffset + i)] = uint8_t(imageLength >> (kByteBits * i));
    // The checksum covers bytes 0..141, which is every byte before its own position.
    h.bytes[Fw::kChecksumOffset] = SumChecksum(h.bytes.data(), Fw::kChecksumOffset);
    return h;
}

TPartHeader TPartHeader::FromBytes(const QByteArray &data, qsizetype offset)
{
    TPartHeader h;
    // Stops at the end of data and leaves the remaining bytes at zero; CheckPackage tests the
    // bytes left before it relies on such a header.
    for (int i = 0; i < Fw::kPartHeaderSize && offset + i < data.size(); ++i)
        h.bytes[size_t(i)] = uint8_t(data[offset + i]);
    return h;
}

uint16_t TPartHeader::word(int offset) const
{
    return uint16_t(bytes[size_t(offset)] | (bytes[size_t(offset + 1)] << kByteBits));
}

uint32_t TPartHeader::imageLength() const
{
    uint32_t length = 0;
    // Starts at the top byte and shifts down, reversing Make's loop: 45 23 01 00 reads back as
    // 0x00012345.
    for (int i = kLengthBytes - 1; i >= 0; --i)
        length = (length << kByteBits) | bytes[size_t(Fw::kLengthOffset + i)];
    return length;
}

bool TPartHeader::ChecksumOk() const
{
    return SumChecksum(bytes.data(), Fw::kChecksumOffset) == checksum();
}

TCommandFrame TPartHeader::AnnounceFrame() const
{
    TCommandFrame frame;
    InitFrame(frame);
    for (int i = 0; i < Fw::kAnnounceSize; ++i)
        frame[2 + i] = bytes[size_t(Fw::kAnnounceOffset + i)];
    frame[kFrameSize - 1] = FrameChecksum(frame);
    return frame;
}

QString TPartHeader::PartName() const
{
    return QStringLiteral("Part_%1.%2.%3.%4")
        .arg(type())
        .arg(index())
        .arg(version1())
        .arg(version2());
}

QByteArray TPartHeader::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), Fw::kPartHeaderSize);
}

QByteArray ScrambleImage(const QByteArray &plain)
{
    QByteArray stored(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const uint8_t k = KeyByte(i);
        // XOR with the key byte, then add it, wrapping at 256. UnscrambleImage reverses both steps
        // in the opposite order. With plain 0x10 and key 0x30: 0x10^0x30 = 0x20, plus 0x30 gives
        // 0x50; 0x50 − 0x30 = 0x20, then ^0x30 gives 0x10.
        stored[i] = char(uint8_t((uint8_t(plain[i]) ^ k) + k));
    }
    return stored;
}

QByteArray UnscrambleImage(const QByteArray &stored)
{
    QByteArray plain(stored.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const uint8_t k = KeyByte(i);
        plain[i] = char(uint8_t(uint8_t(uint8_t(stored[i]) - k) ^ k));
    }
    return plain;
}

int NormaliseVersion(const QString &text)
{
    bool ok = false;
    // Only the first three characters are parsed: "1000" gives 100, "-5" gives 0 and "999" is
    // capped to 255.
    const int value = text.left(Fw::kVersionTextMax).toInt(&ok, 10);
    if (!ok || value < 0)
        return 0;
    return value > Fw::kVersionMax ? Fw::kVersionMax : value;
}

TPackageCheck CheckPackage(const QByteArray &package)
{
    TPackageCheck check;
    // The size is checked before any header is parsed, so an oversized package is never walked.
    if (package.size() > Fw::kMaxPackageSize) {
        check.fault = TPackageFault::TooLarge;
        return check;
    }
    // An empty file has no part at all: as bad as a header cut short.
    if (package.isEmpty())
        check.fault = TPackageFault::Truncated;
    while (check.ok() && check.offset < package.size()) {
        const qsizetype left = package.size() - check.offset;
        const TPartHeader header = TPartHeader::FromBytes(package, check.offset);
        if (left < Fw::kPartHeaderSize)
            // After a sound part this is surplus; alone it is a header cut short.
            check.fault = check.parts > 0 ? TPackageFault::TrailingBytes : TPackageFault::Truncated;
        else if (!header.ChecksumOk())
            check.fault = TPackageFault::BadChecksum;
        else if (header.imageLength() == 0)
            check.fault = TPackageFault::EmptyImage;
        else if (qint64(header.imageLength()) > Fw::kMaxImageLength)
            check.fault = TPackageFault::ImageTooLong;
        else if (qint64(header.imageLength()) > left - Fw::kPartHeaderSize)
            check.fault = TPackageFault::Truncated;
        else {
            // On a fault the offset is not advanced, so it still marks the faulty part's header.
            check.offset += Fw::kPartHeaderSize + qsizetype(header.imageLength());
            ++check.parts;
        }
    }
    return check;
}

TPackageFile ReadPackageFile(const QString &path)
{
    TRegularFileRead read = ReadRegularFile(path, Fw::kMaxPackageSize, TOverLimit::Refuse);
    TPackageFile file;
    file.ok = read.ok();
    file.tooLarge = read.status == TRegularFileRead::TStatus::TooLarge;
    file.bytes = std::move(read.bytes);
    file.error = std::move(read.error);
    return file;
}

TPackageReader::TPart TPackageReader::Next()
{
    TPart part;
    part.header = TPartHeader::FromBytes(FPackage, FPosition);
    // Lengths are not bounds-checked here; mid() returns only the bytes that exist, so a package
    // that was not checked can give a short image.
    FPosition += Fw::kPartHeaderSize;
    const qsizetype length = qsizetype(part.header.imageLength());
    part.image = UnscrambleImage(FPackage.mid(FPosition, length));
    FPosition += length;
    return part;
}
