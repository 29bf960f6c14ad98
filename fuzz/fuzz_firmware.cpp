// Firmware packages as an operator may pick them: any file at all. The input is the package,
// walked part by part as the upgrade walks it. A part is handed on only when its header holds
// and its whole image is present, and its image is then exactly the stored bytes unscrambled.
#include "fwpackage.h"

#include <QByteArray>
#include <cstdlib>

namespace {
void Require(bool condition)
{
    if (!condition)
        abort();
}
} // namespace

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
        Require(++steps <= maxSteps);
        Require(reader.Position() > at || at >= reader.Size());
        Require(reader.Position() <= reader.Size());

        const TCommandFrame announce = part.header.AnnounceFrame();
        Require(FrameChecksum(announce) == announce[kFrameSize - 1]);
        Require(announce[3] == part.header.type());
        part.header.PartName();

        if (result != TPackageReader::TResult::Ok) {
            Require(part.image.isEmpty());
            break;
        }
        Require(part.header.ChecksumOk());
        Require(package.mid(at, Fw::kPartHeaderSize) == part.header.toByteArray());
        const qsizetype imageAt = at + Fw::kPartHeaderSize;
        Require(part.image.size() == qsizetype(part.header.imageLength()));
        Require(reader.Position() == imageAt + part.image.size());
        Require(ScrambleImage(part.image) == package.mid(imageAt, part.image.size()));
    } while (!reader.AtEnd());

    const int version = NormaliseVersion(QString::fromLatin1(package.left(8)));
    Require(version >= 0 && version <= Fw::kVersionMax);
    return 0;
}
