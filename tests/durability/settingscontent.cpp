/*
 * Builds two complete settings contents, A and B, as section, key and value triples, and writes
 * either one through TProfileFile for the durability tests. Plain values and numbered lists come
 * from separate builders: SettingsValues flattens both into triples to compare against,
 * WriteSettingsContent writes plain values one by one and each list in one call, and
 * SaveSettingsContent does this for a file at a path and returns what Flush reports.
 * SettingsSections names each section once, in first-seen order.
 */
#include "settingscontent.h"

#include "profilefile.h"

namespace {
// The number of input and output tags per connection, of presets, and of outputs routed in each
// preset.
constexpr int kPorts = 8;
// Entries in each of the three lists.
constexpr int kListLength = 6;

// A list written under one section; its keys are the prefix followed by a number from 1.
struct TList {
    QString section;
    QString keyPrefix;
    QStringList values;
};

// The two contents differ in every value and in most lengths, so that a file cut short or
// mixed from both is told apart from either.
QString Pick(TContent content, const QString &a, const QString &b)
{
    return content == TContent::A ? a : b;
}

QString Entry(TContent content, int n)
{
    // Device n gets host part 100 + n on either content's subnet.
    const QString ip =
        Pick(content, QStringLiteral("192.168.0.%1"), QStringLiteral("10.20.30.%1")).arg(100 + n);
    // The three-argument arg fills %1 to %3 in one pass; the last arg then fills %4 with n
    // zero-padded to two digits, so device 1's hardware address ends in "01".
    return QStringLiteral("[%1] - [Static IP] - [%2] - [%3] - [255.255.255.0] - "
                          "[00-1A-2B-3C-4D-%4] - [Same Subnet]")
        .arg(
            Pick(content, QStringLiteral("Hall %1"), QStringLiteral("Conference room east wing %1"))
                .arg(n),
            ip, Pick(content, QStringLiteral("192.168.0.1"), QStringLiteral("10.20.30.254")))
        .arg(n, 2, 10, QLatin1Char('0'));
}

QList<TSettingValue> PlainValues(TContent c)
{
    QList<TSettingValue> v;
    // The warning note is written identically in both contents.
    v << TSettingValue{QStringLiteral("WARNING"), QStringLiteral("NOTE"),
                       QStringLiteral("DON'T MODIFY THIS FILE MANUALLY!")}
      << TSettingValue{QStringLiteral("Control mode"), QStringLiteral("Mode"),
                       Pick(c, QStringLiteral("1"), QStringLiteral("0"))}
      << TSettingValue{QStringLiteral("COM port"), QStringLiteral("Name"),
                       Pick(c, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS1"))}
      << TSettingValue{QStringLiteral("TCP control device"), QStringLiteral("Name"), Entry(c, 1)};
    // Tags are kept per connection: the COM link and two TCP devices keyed by hardware address,
    // each with eight inputs and eight outputs.
    const QStringList macs{QStringLiteral("COM"), QStringLiteral("TCP:00-1A-2B-3C-4D-01"),
                           QStringLiteral("TCP:00-1A-2B-3C-4D-02")};
    for (const QString &connection : macs) {
        for (int k = 1; k <= kPorts; ++k) {
            v << TSettingValue{
                QStringLiteral("Tag of Input - ") + connection, QStringLiteral("In%1").arg(k),
                Pick(c, QStringLiteral("Player %1"), QStringLiteral("Document camera %1")).arg(k)};
        }
        for (int k = 1; k <= kPorts; ++k) {
            v << TSettingValue{
                QStringLiteral("Tag of Output - ") + connection, QStringLiteral("Out%1").arg(k),
                Pick(c, QStringLiteral("Screen %1"), QStringLiteral("Ceiling projector %1"))
                    .arg(k)};
        }
    }
    // In content A each preset's name equals its key, "Setting1" for key Setting1.
    for (int k = 1; k <= kPorts; ++k) {
        v << TSettingValue{
            QStringLiteral("Pre-Setting name"), QStringLiteral("Setting%1").arg(k),
            Pick(c, QStringLiteral("Setting%1"), QStringLiteral("Evening show %1")).arg(k)};
    }
    // Content A routes each output from the input of the same number; B rotates by the preset
    // number, (out + k) % 8 + 1, so preset 1 takes outputs 1 to 8 from inputs 3, 4, 5, 6, 7, 8, 1,
    // 2.
    for (int k = 1; k <= kPorts; ++k) {
        QStringList routing;
        for (int out = 1; out <= kPorts; ++out)
            routing << QString::number(c == TContent::A ? out : (out + k) % kPorts + 1);
        v << TSettingValue{QStringLiteral("Pre-Setting value"), QStringLiteral("value%1").arg(k),
                           routing.join(u',')};
    }
    const QString edid = QStringLiteral("EDID setting");
    v << TSettingValue{edid, QStringLiteral("EDID mode"),
                       Pick(c, QStringLiteral("1080P 2D"), QStringLiteral("4K2K 3D HDR"))}
      << TSettingValue{edid, QStringLiteral("In of EDID mode"),
                       Pick(c, QStringLiteral("In3 - [Player 3]"), QStringLiteral("Select Input"))}
      << TSettingValue{edid, QStringLiteral("Out of Copy EDID"),
                       Pick(c, QStringLiteral("Out1"),
                            QStringLiteral("Out7 - [Ceiling projector 7]"))}
      << TSettingValue{edid, QStringLiteral("In of Copy EDID"),
                       Pick(c, QStringLiteral("In2"), QStringLiteral("In8 - [Document camera 8]"))}
      << TSettingValue{edid, QStringLiteral("Out of Read EDID"),
                       Pick(c, QStringLiteral("Select Output"), QStringLiteral("Out2"))}
      << TSettingValue{edid, QStringLiteral("In of Download EDID"),
                       Pick(c, QStringLiteral("In1"), QStringLiteral("In5"))}
      << TSettingValue{edid, QStringLiteral("Save EDID file"),
                       Pick(c, QStringLiteral("/home/av/edid.bin"),
                            QStringLiteral("/media/usb/displays/lobby-screen.bin"))}
      << TSettingValue{edid, QStringLiteral("Open EDID file"),
                       Pick(c, QStringLiteral("/home/av/in.bin"),
                            QStringLiteral("/media/usb/displays/stage.bin"))}
      << TSettingValue{QStringLiteral("Display tag"), QStringLiteral("Value"),
                       Pick(c, QStringLiteral("1"), QStringLiteral("0"))}
      << TSettingValue{QStringLiteral("MAC ID Bytes"), QStringLiteral("MAC ID B1"),
                       Pick(c, QStringLiteral("18"), QStringLiteral("0A"))}
      << TSettingValue{QStringLiteral("MAC ID Bytes"), QStringLiteral("MAC ID B2"),
                       Pick(c, QStringLiteral("98"), QStringLiteral("FF"))}
      << TSettingValue{QStringLiteral("MAC ID Bytes"), QStringLiteral("MAC ID B3"),
                       Pick(c, QStringLiteral("66"), QStringLiteral("3"))};
    return v;
}

QList<TList> Lists(TContent c)
{
    QStringList devices, inputs, displays;
    for (int n = 1; n <= kListLength; ++n) {
        devices << Entry(c, n);
        inputs << Pick(c, QStringLiteral("Player %1"), QStringLiteral("Document camera %1")).arg(n);
        displays
            << Pick(c, QStringLiteral("Screen %1"), QStringLiteral("Ceiling projector %1")).arg(n);
    }
    return {{QStringLiteral("TCP control device list"), QStringLiteral("Device No."), devices},
            {QStringLiteral("In device name"), QStringLiteral("Device"), inputs},
            {QStringLiteral("Out display name"), QStringLiteral("Display"), displays}};
}
} // namespace

// Lists are expanded into one triple per entry with keys numbered from 1, so the device list
// yields "Device No.1" to "Device No.6".
QList<TSettingValue> SettingsValues(TContent content)
{
    QList<TSettingValue> values = PlainValues(content);
    for (const TList &list : Lists(content)) {
        for (int i = 0; i < list.values.size(); ++i)
            values << TSettingValue{list.section, list.keyPrefix + QString::number(i + 1),
                                    list.values[i]};
    }
    return values;
}

// Only content A is walked; it serves for B too because both builders emit the same sections
// whatever the content.
QStringList SettingsSections()
{
    QStringList sections;
    for (const TSettingValue &v : SettingsValues(TContent::A)) {
        if (!sections.contains(v.section))
            sections << v.section;
    }
    return sections;
}

void WriteSettingsContent(TProfileFile &file, TContent content)
{
    // Plain values are written first and the lists after, each list in a single WriteList call.
    for (const TSettingValue &v : PlainValues(content))
        file.WriteString(v.section, v.key, v.value);
    for (const TList &list : Lists(content))
        file.WriteList(list.section, list.keyPrefix, list.values);
}

bool SaveSettingsContent(const QString &path, TContent content)
{
    TProfileFile file(path);
    WriteSettingsContent(file, content);
    // Success is whatever Flush reports.
    return file.Flush();
}
