// The firmware package: a run of parts, each a fixed 143-byte header followed by the part's
// scrambled image. The header carries the frame that announces the part to the matrix.
#pragma once

#include "commands.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace Fw {
constexpr int kPartHeaderSize = 143;
constexpr int kTextFieldSize = 64;
constexpr int kWarningTextOffset = 0;
constexpr int kProductTextOffset = 64;
// Bytes 128..137 are bytes 2..11 of the announcing frame, copied unchanged.
constexpr int kAnnounceOffset = 128;
constexpr int kAnnounceSize = 10;
constexpr int kTypeOffset = 129;
constexpr int kIndexOffset = 130;
constexpr int kVersion1Offset = 134;
constexpr int kVersion2Offset = 136;
constexpr int kLengthOffset = 138;
constexpr int kChecksumOffset = 142;

constexpr char kWarningText[] = "DON'T MODIFY THIS FILE MANNUALLY!";
constexpr char kProductText[] = "FIRMWARE FOR Quorvale";
constexpr char kScrambleKey[] = "7B1E40C9D2A65F38E04C91B7A63D5E20";
constexpr int kScrambleKeyLength = 32;

// Block numbers (P4 of every block packet) are a 16-bit word, so no part the matrix can take
// holds more than 65536 blocks: 16 MiB. Real images are tens to hundreds of KB.
constexpr qint64 kMaxImageLength = qint64(1 + 0xFFFF) * kBlockDataMax;
// A package holds at most one part per microcontroller. Anything past four parts at the largest
// image is no package: it is refused without being read, so a wrong file picked by mistake (a
// disk image, a video) is never loaded whole.
constexpr int kMaxParts = 4;
constexpr qint64 kMaxPackageSize = kMaxParts * (kPartHeaderSize + kMaxImageLength);

constexpr int kVersionMax = 255;
constexpr int kVersionTextMax = 3;

// Header byte 129; the sub-command of the announcement, so it also picks the transfer.
enum class TPartType : uint8_t { Main = 1, Slave = 2 };
} // namespace Fw

struct TPartHeader {
    std::array<uint8_t, Fw::kPartHeaderSize> bytes{};

    static TPartHeader Make(Fw::TPartType type, uint16_t index, uint16_t version1,
                            uint16_t version2, uint32_t imageLength);
    // Bytes missing past the end of `data` read as 0.
    static TPartHeader FromBytes(const QByteArray &data, qsizetype offset);

    uint8_t type() const { return bytes[Fw::kTypeOffset]; }
    uint16_t index() const { return word(Fw::kIndexOffset); }
    uint16_t version1() const { return word(Fw::kVersion1Offset); }
    uint16_t version2() const { return word(Fw::kVersion2Offset); }
    uint32_t imageLength() const;
    uint8_t checksum() const { return bytes[Fw::kChecksumOffset]; }
    bool ChecksumOk() const;
    // The complete frame (header bytes and checksum added) that opens the part's transfer.
    TCommandFrame AnnounceFrame() const;
    // "Part_" type "." index "." version1 "." version2, as every text of the upgrade names it.
    QString PartName() const;
    QByteArray toByteArray() const;

private:
    uint16_t word(int offset) const;
};

// Scrambling runs per part: the key restarts at the first byte of every image.
QByteArray ScrambleImage(const QByteArray &plain);
QByteArray UnscrambleImage(const QByteArray &stored);

// A version field's text as a number 0..255: empty or not a number gives 0, at most the
// first three characters count, anything above 255 gives 255.
int NormaliseVersion(const QString &text);

// What is wrong with a package, found before any of it is sent. The first bad part decides.
enum class TPackageFault {
    None,
    BadChecksum,   // a header's checksum does not hold
    Truncated,     // a header or an image runs past the end of the package
    TrailingBytes, // bytes after the last part that make no whole header
    EmptyImage,    // a part announces an image of no bytes
    ImageTooLong,  // an image longer than block numbers can count
    TooLarge,      // the file is larger than any package (kMaxPackageSize)
};

struct TPackageCheck {
    TPackageFault fault = TPackageFault::None;
    qsizetype offset = 0; // where the faulty part's header starts
    int parts = 0;        // whole, sound parts before it
    bool ok() const { return fault == TPackageFault::None; }
};

// Walks every header of the package. A package is sent only when this finds nothing: a fault
// found when its part is reached would come after earlier parts were flashed, and a flashed
// main part reboots the matrix by itself.
TPackageCheck CheckPackage(const QByteArray &package);

// Reads a package file: regular files only, and nothing larger than kMaxPackageSize is read.
struct TPackageFile {
    bool ok = false;
    bool tooLarge = false; // refused unread; no error text
    QByteArray bytes;
    QString error; // the system's text, or "<path> is not a regular file"
};
TPackageFile ReadPackageFile(const QString &path);

// Walks a checked package part by part.
class TPackageReader {
public:
    struct TPart {
        TPartHeader header;
        QByteArray image; // unscrambled
    };

    explicit TPackageReader(QByteArray package) : FPackage(std::move(package)) {}
    bool AtEnd() const { return FPosition >= FPackage.size(); }
    // The part at the current position; CheckPackage() must have found the package sound.
    TPart Next();

private:
    QByteArray FPackage;
    qsizetype FPosition = 0;
};
