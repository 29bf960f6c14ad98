// Address, MAC and device entry texts as an operator types them or a settings file holds them.
// What the parsers accept must be what they promise, and what the program writes from parsed
// parts must parse back to the same parts.
#include "deviceentry.h"
#include "fuzzcheck.h"
#include "lanrecords.h"
#include "lantext.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

namespace {
constexpr int kFieldCount = int(TEntryField::Subnet) + 1;
constexpr int kMaxOctet = 255;

// Typed text may be any UTF-16; text from a file is UTF-8 or a single-byte code page.
QString Text(FuzzedDataProvider &in)
{
    const std::string raw = in.ConsumeRandomLengthString(256);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    case 1:
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    default:
        return QString(reinterpret_cast<const QChar *>(raw.data()), qsizetype(raw.size() / 2));
    }
}

bool IsOctetText(const QString &part)
{
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok && value >= 0 && value <= kMaxOctet && part == QString::number(value);
}

void CheckIP(const QString &text)
{
    TIPParts parts{};
    if (!SplitIP(text, parts))
        return;
    FUZZ_REQUIRE(text.count(QLatin1Char('.')) >= 3);
    for (const QString &part : parts)
        FUZZ_REQUIRE(IsOctetText(part));
    const QString joined = JoinIP(parts);
    TIPParts again{};
    FUZZ_REQUIRE(SplitIP(joined, again) && again == parts);
}

void CheckMAC(const QString &text)
{
    TMACBytes bytes{};
    const bool parsed = ParseMAC(text, bytes);
    TMACParts parts{};
    FUZZ_REQUIRE(SplitMAC(text, parts) == parsed);
    if (!parsed)
        return;
    const QString written = MACText(bytes.data());
    TMACBytes again{};
    FUZZ_REQUIRE(ParseMAC(written, again) && again == bytes);
    for (size_t i = 0; i < parts.size(); ++i)
        FUZZ_REQUIRE(parts[i] == written.mid(qsizetype(i) * 3, 2));
}

void CheckOctetBox(const QString &text)
{
    const QString shown = ClampOctet(text);
    const uint8_t value = OctetValue(shown);
    FUZZ_REQUIRE(ClampOctet(shown) == shown);
    if (shown != text)
        FUZZ_REQUIRE(IsOctetText(shown));
    FUZZ_REQUIRE(shown == text || QString::number(value) == shown);
}

void CheckEntry(FuzzedDataProvider &in)
{
    const QString entry = Text(in);
    for (int k = -1; k <= kFieldCount; ++k)
        EntryField(entry, k);

    // An entry the program builds from bracket-free fields gives every field back.
    auto field = [&in] {
        QString t = Text(in);
        t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return t;
    };
    TDeviceEntry built;
    built.tag = field();
    built.ip = field();
    built.gateway = field();
    built.mask = field();
    built.mac = field();
    const QString text = built.Text();
    FUZZ_REQUIRE(EntryField(text, TEntryField::Tag) == built.tag);
    FUZZ_REQUIRE(EntryField(text, TEntryField::DHCP) == built.dhcpText);
    FUZZ_REQUIRE(EntryField(text, TEntryField::IP) == built.ip);
    FUZZ_REQUIRE(EntryField(text, TEntryField::Gateway) == built.gateway);
    FUZZ_REQUIRE(EntryField(text, TEntryField::Mask) == built.mask);
    FUZZ_REQUIRE(EntryField(text, TEntryField::MAC) == built.mac);
    FUZZ_REQUIRE(EntryField(text, TEntryField::Subnet) == built.subnetText);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    CheckIP(Text(in));
    CheckMAC(Text(in));
    CheckOctetBox(Text(in));
    CheckEntry(in);
    return 0;
}
