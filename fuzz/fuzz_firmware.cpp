// Firmware packages as an operator may pick them: any file at all. The input is the package,
// checked whole as the upgrade checks it before the first frame, then walked part by part. A
// package passes only when every header holds, every image is whole and not empty, and nothing
// follows the last part; each image is then exactly the stored bytes unscrambled.
#include "fuzzcheck.h"
#include "fwpackage.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray package(reinterpret_cast<const char *>(data), qsizetype(size));
    const TPackageCheck check = CheckPackage(package);
    FUZZ_REQUIRE(check.offset >= 0 && check.offset <= package.size());
    FUZZ_REQUIRE(check.parts <= package.size() / (Fw::kPartHeaderSize + 1));
    FUZZ_REQUIRE(check.ok() == (check.offset == package.size() && check.parts > 0 &&
                                check.fault == TPackageFault::None));

    // The sound parts before a fault walk exactly as they would in a sound package.
    TPackageReader reader(package.left(check.offset));
    qsizetype at = 0;
    for (int n = 0; n < check.parts; ++n) {
        const TPackageReader::TPart part = reader.Next();
        FUZZ_REQUIRE(part.header.ChecksumOk());
        FUZZ_REQUIRE(package.mid(at, Fw::kPartHeaderSize) == part.header.toByteArray());
        FUZZ_REQUIRE(!part.image.isEmpty());
        FUZZ_REQUIRE(part.image.size() == qsizetype(part.header.imageLength()));
        const qsizetype imageAt = at + Fw::kPartHeaderSize;
        FUZZ_REQUIRE(ScrambleImage(part.image) == package.mid(imageAt, part.image.size()));
        const TCommandFrame announce = part.header.AnnounceFrame();
        FUZZ_REQUIRE(FrameChecksum(announce) == announce[kFrameSize - 1]);
        FUZZ_REQUIRE(announce[3] == part.header.type());
        part.header.PartName();
        at = imageAt + part.image.size();
    }
    FUZZ_REQUIRE(at == check.offset);
    FUZZ_REQUIRE(reader.AtEnd());

    const int version = NormaliseVersion(QString::fromLatin1(package.left(8)));
    FUZZ_REQUIRE(version >= 0 && version <= Fw::kVersionMax);
    return 0;
}
