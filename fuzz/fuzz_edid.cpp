// EDID files as an operator may open them (any file at all), and the reading of a display's
// EDID shown beside the grid. The input is the file. Acceptance must follow the three record
// tests in their order, and the decoder must take any length.
#include "ediddecode.h"
#include "edidrecord.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
TEdidVerdict ReferenceVerdict(const QByteArray &b)
{
    if (b.size() != 256 && b.size() != 257)
        return TEdidVerdict::WrongLength;
    unsigned sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += uint8_t(b[i]);
    if (sum % 256 != 0)
        return TEdidVerdict::WrongChecksum;
    if (b.first(8) != QByteArray::fromHex("00FFFFFFFFFFFF00"))
        return TEdidVerdict::WrongHeader;
    return TEdidVerdict::Accepted;
}

QString TempFile()
{
    static const QString base = QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/fuzz-edid-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/fuzz-edid-XXXXXX");
    static QTemporaryDir folder(base);
    return folder.filePath(QStringLiteral("display.bin"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const TEdidVerdict verdict = TestEdidRecord(bytes);
    FUZZ_REQUIRE(verdict == ReferenceVerdict(bytes));
    const QByteArray record = EdidRecordOf(bytes);
    FUZZ_REQUIRE(verdict == TEdidVerdict::Accepted ? record == bytes.first(kEdidRecordSize)
                                                   : record.isEmpty());

    const TEdidSummary summary = DecodeEdid(bytes);
    FUZZ_REQUIRE(summary.decoded || !summary.problem.isEmpty());
    if (summary.decoded) {
        FUZZ_REQUIRE(HasEdidHeader(bytes) && bytes.size() >= kEdidBlockSize);
        FUZZ_REQUIRE(summary.manufacturer.size() == 3);
    }
    EdidSummaryText(summary);
    EdidTimingText(summary.preferred);
    for (const TEdidAudioFormat &format : summary.audioFormats)
        EdidAudioFormatName(format.code);

    // The file is read only as far as can tell a record from something else.
    const QString path = TempFile();
    {
        QFile file(path);
        FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_REQUIRE(file.write(bytes) == bytes.size());
    }
    const TEdidFileResult read = ReadEdidFile(path);
    FUZZ_REQUIRE(read.ok && read.bytes == bytes.left(kEdidFileSizeTolerated + 1));
    FUZZ_REQUIRE(TestEdidRecord(read.bytes) == verdict || verdict == TEdidVerdict::WrongLength);

    const QString name = EdidSaveName(QString::fromUtf8(bytes.left(64)));
    FUZZ_REQUIRE(name.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive));
    return 0;
}
