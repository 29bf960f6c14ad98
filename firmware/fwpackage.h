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

constexpr uint8_t kAnnounceCommand = 0x20;
constexpr char kWarningText[] = "DON'T MODIFY THIS FILE MANNUALLY!";
constexpr char kProductText[] = "FIRMWARE FOR Quorvale";
constexpr char kScrambleKey[] = "7B1E40C9D2A65F38E04C91B7A63D5E20";
constexpr int kScrambleKeyLength = 32;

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

// Walks a package part by part. A header is trusted only when its checksum holds and the
// image it announces is wholly present.
class TPackageReader {
public:
    enum class TResult { Ok, BadChecksum, Truncated };
    struct TPart {
        TPartHeader header;
        QByteArray image; // unscrambled
    };

    explicit TPackageReader(QByteArray package) : FPackage(std::move(package)) {}
    bool AtEnd() const { return FPosition >= FPackage.size(); }
    qsizetype Position() const { return FPosition; }
    qsizetype Size() const { return FPackage.size(); }
    // Reads the header at the current position and, when it is sound, its image.
    TResult Next(TPart &part);

private:
    QByteArray FPackage;
    qsizetype FPosition = 0;
};
