// Firmware packages as an operator may pick them: any file at all. The input is the package,
// walked part by part as the upgrade walks it. A part is handed on only when its header holds
// and its whole image is present, and its image is then exactly the stored bytes unscrambled.
#include "fuzzcheck.h"
#include "fwpackage.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray package(reinterpret_cast<const char *>(data), qsizetype(size));
    TPackageReader reader(package);
    // Every step moves forward, so a package cannot hold the upgrade in a loop.
    const qsizetype maxSteps = package.size() / Fw::kPartHeaderSize + 1;
    qsizetype steps = 0;
    do {
        const qsizetype at = reader.Position();
        TPackageReader::TPart part;
        const TPackageReader::TResult result = reader.Next(part);
        FUZZ_REQUIRE(++steps <= maxSteps);
        FUZZ_REQUIRE(reader.Position() > at || at >= reader.Size());
        FUZZ_REQUIRE(reader.Position() <= reader.Size());

        const TCommandFrame announce = part.header.AnnounceFrame();
        FUZZ_REQUIRE(FrameChecksum(announce) == announce[kFrameSize - 1]);
        FUZZ_REQUIRE(announce[3] == part.header.type());
        part.header.PartName();

        if (result != TPackageReader::TResult::Ok) {
            FUZZ_REQUIRE(part.image.isEmpty());
            break;
        }
        FUZZ_REQUIRE(part.header.ChecksumOk());
        FUZZ_REQUIRE(package.mid(at, Fw::kPartHeaderSize) == part.header.toByteArray());
        const qsizetype imageAt = at + Fw::kPartHeaderSize;
        FUZZ_REQUIRE(part.image.size() == qsizetype(part.header.imageLength()));
        FUZZ_REQUIRE(reader.Position() == imageAt + part.image.size());
        FUZZ_REQUIRE(ScrambleImage(part.image) == package.mid(imageAt, part.image.size()));
    } while (!reader.AtEnd());

    const int version = NormaliseVersion(QString::fromLatin1(package.left(8)));
    FUZZ_REQUIRE(version >= 0 && version <= Fw::kVersionMax);
    return 0;
}
