/*
 * Turns the simulated device's plain data into text and looks things up in it. It formats module
 * addresses, builds firmware part names from their opening frames, fills the per-output display
 * EDIDs at construction, finds a part by its opening bytes, and dumps the state as key=value
 * lines. The dump walks the fields in a fixed order, so a new field in DeviceState appears in it
 * only once a line is added for it.
 */
#include "devicestate.h"

#include "edidgen.h"
#include "simframes.h"

#include <QStringList>

namespace mxsim {

QString ModuleState::macText() const
{
    QStringList parts;
    // The uint8_t cast stops bytes above 0x7F from sign-extending through char. Each byte becomes
    // two upper-case hex digits, so 0x0A prints as "0A", not "A", and the bytes are joined with
    // '-'.
    for (char c : mac)
        parts << QStringLiteral("%1").arg(uint8_t(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char('-'));
}

QString ModuleState::ipText(const std::array<uint8_t, 4> &a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

uint16_t FirmwarePart::p(int k) const
{
    // P1..P4 follow cmd and sub in the 10-byte opening, so k = 1 reads offset 2 and k = 4 reads
    // offset 8.
    return wordAt(opening, 2 + 2 * (k - 1));
}

QString FirmwarePart::name() const
{
    return QStringLiteral("Part_%1.%2.%3.%4")
        .arg(sub())
        .arg(p(1) & 0xFF)
        .arg(p(3) & 0xFF)
        .arg(p(4) & 0xFF);
}

DeviceState::DeviceState()
{
    // Index k holds the EDID of output k + 1, because generateDisplayEdid numbers outputs from 1.
    for (int k = 0; k < kPorts; ++k)
        displayEdid[size_t(k)] = generateDisplayEdid(k + 1);
}

FirmwarePart *DeviceState::findPart(const QByteArray &opening)
{
    // Compares the whole opening byte for byte and returns the first match. The pointer points
    // into firmwareParts and is valid only until that list is changed.
    for (auto &p : firmwareParts)
        if (p.opening == opening)
            return &p;
    return nullptr;
}

const FirmwarePart *DeviceState::findPart(const QByteArray &opening) const
{
    // Reuses the non-const search; the result is handed back as const, so nothing is written
    // through it here.
    return const_cast<DeviceState *>(this)->findPart(opening);
}

QString edidSourceText(const InputEdid &e)
{
    switch (e.source) {
    case EdidSource::Default:
        return QStringLiteral("default");
    case EdidSource::Mode:
        // The mode word prints as four upper-case hex digits, e.g. 0xF003 gives "mode:F003" and 0
        // gives "mode:0000".
        return QStringLiteral("mode:") +
               QStringLiteral("%1").arg(e.modeWord, 4, 16, QLatin1Char('0')).toUpper();
    case EdidSource::Copy:
        return QStringLiteral("copy:%1").arg(e.copyFrom);
    case EdidSource::Download:
        return QStringLiteral("download");
    }
    // Reached only for an EdidSource value outside the four named ones, and then gives an empty
    // string.
    return {};
}

QString DeviceState::dump() const
{
    QStringList l;
    auto onOff = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
    auto hex2 = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    };
    // Prints a whole byte array as one upper-case hex run without separators; an empty memory
    // yields nothing after '='.
    auto compact = [](const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); };
    l << QStringLiteral("power=%1").arg(onOff(power));
    l << QStringLiteral("type=%1").arg(type);
    l << QStringLiteral("size=%1x%2").arg(inputs).arg(outputs);
    l << QStringLiteral("version=%1.%2").arg(fwMajor).arg(fwMinor);
    // Port keys count from 1 while the arrays count from 0, so routes[0] is printed as route.1.
    for (int k = 0; k < kPorts; ++k)
        l << QStringLiteral("route.%1=%2").arg(k + 1).arg(routes[size_t(k)]);
    for (int k = 0; k < kPorts; ++k)
        l << QStringLiteral("input.%1.connection=%2").arg(k + 1).arg(hex2(inputConn[size_t(k)]));
    for (int k = 0; k < kPorts; ++k)
        l << QStringLiteral("output.%1.connection=%2").arg(k + 1).arg(hex2(outputConn[size_t(k)]));
    l << QStringLiteral("ir=%1").arg(onOff(ir));
    l << QStringLiteral("keys=%1").arg(keysUnlocked ? QStringLiteral("unlocked")
                                                    : QStringLiteral("locked"));
    l << QStringLiteral("beeper=%1").arg(onOff(beeper));
    l << QStringLiteral("apm=%1").arg(onOff(apm));
    l << QStringLiteral("edid.prestep=") +
             QStringLiteral("%1").arg(lastEdidPreStep, 4, 16, QLatin1Char('0')).toUpper();
    l << QStringLiteral("edid.prestep.count=%1").arg(edidPreSteps);
    for (int k = 0; k < kPorts; ++k) {
        const auto &e = inputEdid[size_t(k)];
        l << QStringLiteral("edid.input.%1.source=%2").arg(k + 1).arg(edidSourceText(e));
        l << QStringLiteral("edid.input.%1.memory=%2").arg(k + 1).arg(compact(e.memory));
    }
    l << QStringLiteral("edid.user.1=%1").arg(compact(userMemory[0]));
    l << QStringLiteral("edid.user.2=%1").arg(compact(userMemory[1]));
    l << QStringLiteral("firmware.parts=%1").arg(firmwareParts.size());
    // Parts are numbered from 1 in list order, which is the order they were added.
    for (int i = 0; i < firmwareParts.size(); ++i) {
        const auto &p = firmwareParts[i];
        const QString key = QStringLiteral("firmware.%1.").arg(i + 1);
        l << key + QStringLiteral("opening=") + compact(p.opening);
        l << key + QStringLiteral("name=") + p.name();
        l << key + QStringLiteral("staged=%1").arg(p.staged ? 1 : 0);
        l << key + QStringLiteral("size=%1").arg(p.image.size());
        l << key + QStringLiteral("blocks=%1").arg(p.blocks);
        l << key + QStringLiteral("complete=%1").arg(p.complete ? 1 : 0);
    }
    l << QStringLiteral("reboots=%1").arg(reboots);
    l << QStringLiteral("rebooting=%1").arg(rebooting ? 1 : 0);
    l << QStringLiteral("modules=%1").arg(modules.size());
    for (int i = 0; i < modules.size(); ++i) {
        const auto &m = modules[i];
        const QString key = QStringLiteral("module.%1.").arg(i + 1);
        l << key + QStringLiteral("mac=") + m.macText();
        l << key + QStringLiteral("ip=") + ModuleState::ipText(m.ip);
        l << key + QStringLiteral("gateway=") + ModuleState::ipText(m.gateway);
        l << key + QStringLiteral("mask=") + ModuleState::ipText(m.mask);
        l << key + QStringLiteral("dhcp=%1").arg(m.dhcp);
        l << key + QStringLiteral("name=") + m.name;
        l << key + QStringLiteral("version=%1.%2").arg(m.fwMajor).arg(m.fwMinor);
        l << key + QStringLiteral("configs=%1").arg(m.configCount);
    }
    // Ends with a newline so that every fact, the last one included, closes its own line.
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace mxsim
