// Fault injection: which exchange, which occurrence, and what goes wrong with the answer.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace mxsim {

// The exchange a received item belongs to. Rules select a step by name, or 13-byte frames by
// their command bytes (step Command), or everything (Any).
enum class FaultStep {
    Command,     // "CC:SS": every received 13-byte frame with these bytes 2, 3 ("CC:*" any sub)
    Any,         // "any": every received item on a stream endpoint
    EdidRead,    // "edid-read": 03 05 with P1 = 0xF0nn (opens a read)
    EdidBlock,   // "edid-block": each 270-byte block sent in answer to a block request
    EdidDlOpen,  // "edid-dl-open": 03 06 / 03 07 opening a download
    EdidDlBlock, // "edid-dl-block": the ack of each download block received
    FwOpen,      // "fw-open": a firmware part's opening frame
    FwPrepare,   // "fw-prepare": P1 = 0x0080 / 0x0010 prepare frames of a staged part
    FwBlock,     // "fw-block": the ack of each firmware block received
    Reboot,      // "reboot": 80 02
    Alive,       // "alive": 01 01 with all parameters 0 (the alive check)
    Mgmt,        // "mgmt": 32-byte management frames
    UdpSearch,   // "udp-search": the answer to a 0x23 probe
    UdpConfig,   // "udp-config": the answer to a configuration record
};

struct FaultAction {
    enum class Type {
        Drop,     // no answer
        Delay,    // a = ms
        BadSum,   // wrong header/frame checksum (mgmt: byte 31; udp-config: byte 75)
        DataSum,  // wrong data checksum (byte 13) of a 270-byte EDID read block
        Echo,     // wrong echoed bytes 2, 3; a = 0xCCSS to send, or -1 = sub-command XOR 0x80
        Status,   // a = value of byte 4 (mgmt: byte 30; udp-config: byte 74)
        Byte,     // byte a := b (checksums recomputed afterwards)
        Split,    // a = number of writes, b = gap ms between them
        Trailing, // a = count of extra bytes after the answer, b = their value
        Close,    // close the connection instead of answering (pty: answer dropped)
        Short,    // a = send only the first a bytes
        Marker,   // a = block marker in byte 4 of an EDID read block (0x56: "last" first)
        Header,   // wrong management header (byte 0 flipped)
        Hang,     // reboot: never answer again
    };
    Type type = Type::Drop;
    int a = 0;
    int b = 0;
};

struct FaultRule {
    FaultStep step = FaultStep::Any;
    int cmd = -1; // step Command: bytes 2, 3 (-1 = any sub-command)
    int sub = -1;
    enum class When { Every, Nth, FromNth, Range, List };
    When when = When::Every;
    int n = 1;
    int m = 1;
    QList<int> list;
    QList<FaultAction> actions;
    int seen = 0; // matching items so far
    QString text; // as given

    bool selects(FaultStep s, int c, int sc, bool isFrame) const;
    bool fires(int occurrence) const;
};

class FaultPlan {
public:
    // "SELECTOR[@WHEN]=ACTION[,ACTION...]"; see faultSyntaxHelp().
    static std::optional<FaultRule> parse(const QString &ruleText, QString *error = nullptr);
    static QString syntaxHelp();

    bool add(const QString &ruleText, QString *error = nullptr);
    void add(const FaultRule &rule) { m_rules.append(rule); }
    void clear() { m_rules.clear(); }
    void resetCounters();
    const QList<FaultRule> &rules() const { return m_rules; }

    // Counts the item against every rule that selects it; returns the actions of those that fire.
    QList<FaultAction> match(FaultStep step, int cmd = -1, int sub = -1, bool isFrame = false);

private:
    QList<FaultRule> m_rules;
};

const FaultAction *findAction(const QList<FaultAction> &actions, FaultAction::Type type);

} // namespace mxsim
