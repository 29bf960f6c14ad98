// The texts of the EDID grid's 256 data cells, as an operator may have typed them, collected
// into a record for saving or downloading. A collected record must come only from cells that
// hold two hexadecimal digits, and the texts the grid itself writes must always collect back.
#include "edidgrid.h"
#include "edidrecord.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

namespace {
constexpr int kCellCount = kEdidRecordSize;
constexpr size_t kMaxCellText = 4;

bool IsAsciiHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The grid's own texts of every byte, made once: formatting them for every input would cost more
// than the collecting that is under test.
const QStringList &GridTexts()
{
    static const QStringList texts = [] {
        QStringList t;
        for (int b = 0; b < kEdidRecordSize; ++b)
            t << EdidCellText(uint8_t(b));
        return t;
    }();
    return texts;
}

// Most cells hold what the grid wrote, a few are empty or typed over.
QString CellText(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return {};
    case 1: {
        const std::u16string typed = [&] {
            std::u16string s;
            const size_t n = in.ConsumeIntegralInRange<size_t>(0, kMaxCellText);
            for (size_t i = 0; i < n; ++i)
                s += char16_t(in.ConsumeIntegral<uint16_t>());
            return s;
        }();
        return QString::fromStdU16String(typed);
    }
    case 2:
        return QString::fromStdString(in.ConsumeRandomLengthString(kMaxCellText));
    default:
        return GridTexts()[in.ConsumeIntegral<uint8_t>()];
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QStringList cells;
    const int count = in.ConsumeIntegralInRange(kCellCount - 2, kCellCount + 2);
    for (int i = 0; i < count; ++i)
        cells << CellText(in);

    QByteArray bytes("left over");
    const bool collected = CollectEdidCells(cells, bytes);
    if (!collected) {
        FUZZ_REQUIRE(bytes.isEmpty());
    } else {
        FUZZ_REQUIRE(bytes.size() == kEdidRecordSize);
        qsizetype next = 0;
        for (const QString &text : cells) {
            if (text.isEmpty())
                continue;
            FUZZ_REQUIRE(text.size() == 2 && IsAsciiHex(text[0]) && IsAsciiHex(text[1]));
            FUZZ_REQUIRE(GridTexts()[uint8_t(bytes[next++])] == text.toUpper());
        }
    }

    // What the grid writes for any record collects back to that record.
    QStringList written;
    QByteArray record;
    for (int i = 0; i < kCellCount; ++i) {
        const uint8_t b = uint8_t(size > 0 ? data[size_t(i) % size] + i : i);
        record.append(char(b));
        written << GridTexts()[b];
    }
    QByteArray back;
    FUZZ_REQUIRE(CollectEdidCells(written, back) && back == record);

    for (int offset = 0; offset < kCellCount; offset += 17)
        FUZZ_REQUIRE(EdidOffsetOf(EdidCellOf(offset)) == offset);
    const TGridCell cell{in.ConsumeIntegralInRange(-2, kEdidGridDimension + 1),
                         in.ConsumeIntegralInRange(-2, kEdidGridDimension + 1)};
    const int offset = EdidOffsetOf(cell);
    FUZZ_REQUIRE(offset == -1 ||
                 (offset >= 0 && offset < kCellCount && EdidCellOf(offset) == cell));
    return 0;
}
