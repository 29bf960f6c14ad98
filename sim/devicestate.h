// The simulated matrix and its network modules: plain data, copied out to tests whole.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace mxsim {

constexpr int kPorts = 8;

// What an input presents to its source, as the last EDID command left it.
enum class EdidSource { Default, Mode, Copy, Download };

struct InputEdid {
    EdidSource source = EdidSource::Default;
    uint16_t modeWord = 0; // last mode word (03 01 / 03 02), e.g. 0xF003, 0xF100
    int copyFrom = 0;      // output whose display EDID was copied (03 03 / 03 04)
    QByteArray memory;     // what a download or a copy wrote into this input
};

// One network module as the UDP search and configuration and the management frames see it.
struct ModuleState {
    QByteArray mac = QByteArray::fromHex("024D58000001");
    std::array<uint8_t, 4> ip{192, 168, 0, 100};
    std::array<uint8_t, 4> gateway{192, 168, 0, 1};
    std::array<uint8_t, 4> mask{255, 255, 255, 0};
    uint16_t valueA = 8000;
    uint16_t valueB = 1;
    QString name = QStringLiteral("Matrix-Sim");
    uint8_t dhcp = 0;
    uint8_t fwMajor = 1; // management query param1/param2
    uint8_t fwMinor = 5;
    int configCount = 0; // configuration records applied

    QString macText() const; // "02-4D-58-00-00-01"
    static QString ipText(const std::array<uint8_t, 4> &a);
};

// One firmware part as the device received it, keyed by its opening frame's bytes 2..11.
struct FirmwarePart {
    QByteArray opening; // 10 bytes: cmd, sub, P1..P4 of the opening frame
    bool staged = false;
    QByteArray image; // blocks accepted so far, in order
    int blocks = 0;
    bool complete = false;
    int attempts = 0; // times the part was opened

    uint8_t cmd() const { return uint8_t(opening[0]); }
    uint8_t sub() const { return uint8_t(opening[1]); }
    uint16_t p(int k) const;
    // "Part_a.b.c.d" as the program names it: a = sub, b = P1, c = P3, d = P4 (low bytes).
    QString name() const;
};

struct DeviceState {
    bool power = true;
    uint8_t type = 1; // 1 HDMI, 2 HDBT, 3 HDMI+HDBT
    uint8_t inputs = 8;
    uint8_t outputs = 8;
    uint8_t fwMajor = 1;
    uint8_t fwMinor = 10;
    std::array<uint8_t, kPorts> routes{1, 2, 3, 4, 5, 6, 7, 8}; // routes[out-1] = input
    // Byte 6 of the connection replies: 0x00 connected, 0xFF not; anything else is "weird".
    std::array<uint8_t, kPorts> inputConn{};
    std::array<uint8_t, kPorts> outputConn{};
    bool ir = true;
    bool keysUnlocked = true;
    bool beeper = true;
    bool apm = false;
    uint16_t lastEdidPreStep = 0; // P1 of the last 03 08
    int edidPreSteps = 0;
    std::array<InputEdid, kPorts> inputEdid{};
    QByteArray userMemory[2];
    std::array<QByteArray, kPorts> displayEdid{};
    QList<FirmwarePart> firmwareParts;
    int reboots = 0;
    bool rebooting = false; // silent after 80 02 0F
    QList<ModuleState> modules{ModuleState{}};

    DeviceState(); // fills the display EDIDs
    FirmwarePart *findPart(const QByteArray &opening);
    const FirmwarePart *findPart(const QByteArray &opening) const;
    // Simple "key=value" lines, one per fact; see sim/README.md.
    QString dump() const;
};

QString edidSourceText(const InputEdid &e);

} // namespace mxsim
