/*
 * Tests byte sequences against the EDID record rules, takes the 256 record bytes from an accepted
 * sequence, and reads and writes EDID files. TestEdidRecord is the single test: IsEdidRecord and
 * EdidRecordOf both go through it.
 */
#include "edidrecord.h"

#include "regularfile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr char kEdidHeader[kEdidHeaderSize] = {'\x00', '\xFF', '\xFF', '\xFF',
                                               '\xFF', '\xFF', '\xFF', '\x00'};
const QString kEdidSuffix = QStringLiteral(".bin");
} // namespace

bool HasEdidHeader(const QByteArray &bytes)
{
    // Fewer than 8 bytes have no header, and the size test keeps first() in range.
    return bytes.size() >= kEdidHeaderSize && QByteArrayView(bytes).first(kEdidHeaderSize) ==
                                                  QByteArrayView(kEdidHeader, kEdidHeaderSize);
}

TEdidVerdict TestEdidRecord(const QByteArray &bytes)
{
    // Example: a 257-byte file passes this test, and 258 bytes, as the capped read in ReadEdidFile
    // can return, fail it.
    if (bytes.size() != kEdidRecordSize && bytes.size() != kEdidFileSizeTolerated)
        return TEdidVerdict::WrongLength;
    unsigned sum = 0;
    // Only the first 256 bytes are summed, so a 257th byte never affects the checksum.
    for (int i = 0; i < kEdidRecordSize; ++i)
        sum += uint8_t(bytes[i]);
    if (sum % 256 != 0)
        return TEdidVerdict::WrongChecksum;
    // The header is tested last, so a sequence with both a bad checksum and a bad header gets
    // WrongChecksum.
    if (!HasEdidHeader(bytes))
        return TEdidVerdict::WrongHeader;
    return TEdidVerdict::Accepted;
}

QByteArray EdidRecordOf(const QByteArray &bytes)
{
    return IsEdidRecord(bytes) ? bytes.first(kEdidRecordSize) : QByteArray();
}

QString EdidSaveName(const QString &chosen)
{
    if (chosen.endsWith(kEdidSuffix, Qt::CaseInsensitive))
        return chosen;
    return chosen + kEdidSuffix;
}

QString EdidWriteErrorText(const QString &path)
{
    return QStringLiteral("Unable to write to %1").arg(path);
}

TEdidFileResult ReadEdidFile(const QString &path)
{
    TEdidFileResult result;
    // One byte more than the largest acceptable file tells "too long" apart from "just right".
    TRegularFileRead read = ReadRegularFile(path, kEdidFileSizeTolerated + 1, TOverLimit::Cut);
    result.ok = read.ok();
    result.bytes = std::move(read.bytes);
    result.error = std::move(read.error);
    result.notRegular = read.status == TRegularFileRead::TStatus::NotRegular;
    return result;
}

TEdidFileResult WriteEdidFile(const QString &path, const QByteArray &record)
{
    TEdidFileResult result;
    // A record of any other size gets the write error before any file is opened.
    if (record.size() != kEdidRecordSize) {
        result.error = EdidWriteErrorText(QFileInfo(path).absoluteFilePath());
        return result;
    }
    QSaveFile file(path);
    // Unbuffered, so a short write (full disk, size limit) shows in write()'s count: a buffered
    // QSaveFile can commit a truncated file and still report success.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         file.write(record) == kEdidRecordSize && file.commit();
    if (!written) {
        result.error = EdidWriteErrorText(QFileInfo(path).absoluteFilePath());
        return result;
    }
    result.ok = true;
    // On success bytes holds the record as written.
    result.bytes = record;
    return result;
}
