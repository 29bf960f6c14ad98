/*
 * Parses fault rules of the form SELECTOR[@WHEN]=ACTION[,ACTION...] and matches received items
 * against them. parse splits the text at the first '=' and the head at '@', then hands the pieces
 * to the selector, occurrence and action parsers. These fill one FaultRule and report the first
 * problem through the optional error string. At run time match asks each rule whether it selects
 * the item, counts the item and, if the occurrence test fires, collects the rule's actions.
 * Counters persist across calls until resetCounters.
 */
#include "faultplan.h"

#include <QStringList>

#include <climits>

namespace mxsim {
namespace {

struct StepName {
    const char *name;
    FaultStep step;
};
// Exact names are tried before the CC:SS form. parse has already lowered the text, so "EDID-Read"
// matches too.
constexpr StepName kStepNames[] = {
    {"any", FaultStep::Any},
    {"edid-read", FaultStep::EdidRead},
    {"edid-block", FaultStep::EdidBlock},
    {"edid-dl-open", FaultStep::EdidDlOpen},
    {"edid-dl-block", FaultStep::EdidDlBlock},
    {"fw-open", FaultStep::FwOpen},
    {"fw-prepare", FaultStep::FwPrepare},
    {"fw-block", FaultStep::FwBlock},
    {"reboot", FaultStep::Reboot},
    {"alive", FaultStep::Alive},
    {"mgmt", FaultStep::Mgmt},
    {"udp-search", FaultStep::UdpSearch},
    {"udp-config", FaultStep::UdpConfig},
};

// Leaves *out untouched on failure, so an earlier value survives a bad number.
bool toInt(const QString &s, int *out, int base = 10)
{
    bool ok = false;
    const int v = s.toInt(&ok, base);
    if (ok)
        *out = v;
    return ok;
}

// Returns false so callers can write "return fail(...)"; the error pointer may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool parseSelector(const QString &s, FaultRule &r, QString *error)
{
    for (const auto &n : kStepNames) {
        if (s == QLatin1String(n.name)) {
            r.step = n.step;
            return true;
        }
    }
    const QStringList parts = s.split(QLatin1Char(':'));
    // Any other text needs exactly one ':' and a two-character command. "02:03" gives cmd 2, sub
    // 3, and "01:*" gives cmd 1 with any sub; "2:03" is an unknown selector and "02:3" a bad
    // sub-command.
    if (parts.size() == 2 && parts[0].size() == 2) {
        r.step = FaultStep::Command;
        if (!toInt(parts[0], &r.cmd, 16))
            return fail(error, QStringLiteral("bad command byte in selector '%1'").arg(s));
        if (parts[1] == QLatin1String("*"))
            r.sub = -1;
        else if (parts[1].size() != 2 || !toInt(parts[1], &r.sub, 16))
            return fail(error, QStringLiteral("bad sub-command byte in selector '%1'").arg(s));
        return true;
    }
    return fail(error, QStringLiteral("unknown selector '%1'").arg(s));
}

bool parseWhen(const QString &s, FaultRule &r, QString *error)
{
    // No '@' part, an empty one or '*' means every occurrence.
    if (s.isEmpty() || s == QLatin1String("*")) {
        r.when = FaultRule::When::Every;
        return true;
    }
    // Forms are tried in this order: a trailing '+' means FromNth ("3+"), a '-' means Range
    // ("2-5"), a ',' means List ("1,4,9"), and anything else Nth ("3"). A mixed text such as
    // "1,2-3" is taken as a range and fails, as does "5-2".
    if (s.endsWith(QLatin1Char('+'))) {
        r.when = FaultRule::When::FromNth;
        if (toInt(s.chopped(1), &r.n) && r.n >= 1)
            return true;
    } else if (s.contains(QLatin1Char('-'))) {
        const auto p = s.split(QLatin1Char('-'));
        r.when = FaultRule::When::Range;
        if (p.size() == 2 && toInt(p[0], &r.n) && toInt(p[1], &r.m) && r.n >= 1 && r.m >= r.n)
            return true;
    } else if (s.contains(QLatin1Char(','))) {
        r.when = FaultRule::When::List;
        bool good = true;
        for (const QString &x : s.split(QLatin1Char(','))) {
            int v = 0;
            // Parsing goes on after a bad entry, but good stays false, so "1,0,3" fails as a
            // whole; parse then drops the rule with its partly filled list.
            good = good && toInt(x, &v) && v >= 1;
            r.list << v;
        }
        if (good)
            return true;
    } else {
        r.when = FaultRule::When::Nth;
        if (toInt(s, &r.n) && r.n >= 1)
            return true;
    }
    return fail(error, QStringLiteral("bad occurrence '%1' (use N, N+, N-M, N,M,... or *)").arg(s));
}

bool parseAction(const QString &s, FaultAction &a, QString *error)
{
    using T = FaultAction::Type;
    // Fields after the name are split at ':', and each action checks its exact field count, so
    // "drop:1" and "delay:5:6" are refused.
    const QStringList p = s.split(QLatin1Char(':'));
    const QString name = p[0];
    // arg reads field i in the given base; a missing field takes def, and def INT_MIN marks the
    // field as required. For example, "split:3" gives a = 3, b = 20; "echo" gives a = -1;
    // "trailing:4" gives b = 0xEE.
    auto arg = [&](int i, int *out, int base, int def) -> bool {
        if (p.size() <= i) {
            if (def == INT_MIN)
                return false;
            *out = def;
            return true;
        }
        return toInt(p[i], out, base);
    };
    bool ok = true;
    // Delay, split, short, trailing counts and byte positions are decimal; status, marker, echo
    // and byte values are hexadecimal.
    if (name == QLatin1String("drop") && p.size() == 1)
        a.type = T::Drop;
    else if (name == QLatin1String("delay"))
        a.type = T::Delay, ok = arg(1, &a.a, 10, INT_MIN) && p.size() == 2;
    else if (name == QLatin1String("badsum") && p.size() == 1)
        a.type = T::BadSum;
    else if (name == QLatin1String("datasum") && p.size() == 1)
        a.type = T::DataSum;
    else if (name == QLatin1String("echo"))
        a.type = T::Echo, ok = arg(1, &a.a, 16, -1) && p.size() <= 2;
    else if (name == QLatin1String("status"))
        a.type = T::Status, ok = arg(1, &a.a, 16, INT_MIN) && p.size() == 2;
    else if (name == QLatin1String("byte"))
        a.type = T::Byte,
        ok = arg(1, &a.a, 10, INT_MIN) && arg(2, &a.b, 16, INT_MIN) && p.size() == 3;
    else if (name == QLatin1String("split"))
        a.type = T::Split,
        ok = arg(1, &a.a, 10, INT_MIN) && arg(2, &a.b, 10, 20) && a.a >= 1 && p.size() <= 3;
    else if (name == QLatin1String("trailing"))
        a.type = T::Trailing,
        ok = arg(1, &a.a, 10, INT_MIN) && arg(2, &a.b, 16, 0xEE) && p.size() <= 3;
    else if (name == QLatin1String("close") && p.size() == 1)
        a.type = T::Close;
    else if (name == QLatin1String("short"))
        a.type = T::Short, ok = arg(1, &a.a, 10, INT_MIN) && p.size() == 2;
    else if (name == QLatin1String("marker"))
        a.type = T::Marker, ok = arg(1, &a.a, 16, INT_MIN) && p.size() == 2;
    else if (name == QLatin1String("header") && p.size() == 1)
        a.type = T::Header;
    else if (name == QLatin1String("hang") && p.size() == 1)
        a.type = T::Hang;
    else
        ok = false;
    // An unknown name also leaves ok false, so every failure ends here and quotes the trimmed,
    // lowered action text.
    if (!ok)
        return fail(error, QStringLiteral("bad action '%1'").arg(s));
    return true;
}

} // namespace

bool FaultRule::selects(FaultStep s, int c, int sc, bool isFrame) const
{
    switch (step) {
    case FaultStep::Any:
        // Any covers every stream item but never the UDP answers, which can only be selected by
        // their own names.
        return s != FaultStep::UdpSearch && s != FaultStep::UdpConfig;
    case FaultStep::Command:
        // Command rules look only at 13-byte frames; sub -1 matches every sub-command.
        return isFrame && c == cmd && (sub < 0 || sc == sub);
    default:
        return s == step;
    }
}

bool FaultRule::fires(int k) const
{
    // k is the rule's 1-based count of selected items, so Range 2-4 fires on the 2nd, 3rd and 4th.
    switch (when) {
    case When::Every:
        return true;
    case When::Nth:
        return k == n;
    case When::FromNth:
        return k >= n;
    case When::Range:
        return k >= n && k <= m;
    case When::List:
        return list.contains(k);
    }
    return false;
}

std::optional<FaultRule> FaultPlan::parse(const QString &ruleText, QString *error)
{
    FaultRule r;
    r.text = ruleText;
    // The text is split at the first '=', so the head cannot contain one; everything after it is
    // the action list.
    const qsizetype eq = ruleText.indexOf(QLatin1Char('='));
    if (eq < 0) {
        fail(error, QStringLiteral("fault '%1' has no '=ACTION'").arg(ruleText));
        return std::nullopt;
    }
    QString head = ruleText.left(eq).trimmed();
    const QString tail = ruleText.mid(eq + 1).trimmed();
    QString when;
    const qsizetype atPos = head.indexOf(QLatin1Char('@'));
    // Without '@' the occurrence text stays empty, which parseWhen takes as every occurrence.
    if (atPos >= 0) {
        when = head.mid(atPos + 1);
        head = head.left(atPos);
    }
    // The selector is lowered before names and hex are matched; the WHEN text is passed on as
    // given.
    if (!parseSelector(head.toLower(), r, error) || !parseWhen(when, r, error))
        return std::nullopt;
    // Empty pieces are skipped, so "drop,,delay:5" has two actions, while "02:03=" has none and is
    // refused below.
    for (const QString &a : tail.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        FaultAction act;
        if (!parseAction(a.trimmed().toLower(), act, error))
            return std::nullopt;
        r.actions << act;
    }
    if (r.actions.isEmpty()) {
        fail(error, QStringLiteral("fault '%1' has no action").arg(ruleText));
        return std::nullopt;
    }
    return r;
}

bool FaultPlan::add(const QString &ruleText, QString *error)
{
    auto r = parse(ruleText, error);
    if (!r)
        return false;
    m_rules.append(*r);
    return true;
}

void FaultPlan::resetCounters()
{
    // Sets seen back to 0 for every rule, so occurrence numbers start again from 1; the rules
    // themselves stay.
    for (auto &r : m_rules)
        r.seen = 0;
}

QList<FaultAction> FaultPlan::match(FaultStep step, int cmd, int sub, bool isFrame)
{
    QList<FaultAction> out;
    // Every selecting rule counts the item even when it does not fire, so "02:03@3" means the
    // third 02 03 frame whatever other rules did with the first two.
    for (auto &r : m_rules) {
        if (!r.selects(step, cmd, sub, isFrame))
            continue;
        ++r.seen;
        // Actions of all firing rules are appended in rule order, so several rules can act on the
        // same item.
        if (r.fires(r.seen))
            out << r.actions;
    }
    return out;
}

const FaultAction *findAction(const QList<FaultAction> &actions, FaultAction::Type type)
{
    // Returns the first action of the type, which comes from the earliest added firing rule. The
    // pointer points into actions and is valid only as long as that list lives.
    for (const auto &a : actions)
        if (a.type == type)
            return &a;
    return nullptr;
}

QString FaultPlan::syntaxHelp()
{
    // The selectors, occurrence forms and defaults listed here follow parseSelector, parseWhen and
    // parseAction, so a change there needs a matching change here.
    return QStringLiteral(
        R"(Fault syntax:  --fault "SELECTOR[@WHEN]=ACTION[,ACTION...]"   (repeatable)
  SELECTOR  CC:SS          13-byte frames with command bytes 2,3 (hex), e.g. 02:03; CC:* any sub
            any            every item received on a stream endpoint (TCP, pty)
            edid-read      03 05 with P1=F0nn (opening of an EDID read)
            edid-block     each 270-byte block sent during an EDID read
            edid-dl-open   03 06 / 03 07 opening of an EDID download
            edid-dl-block  the ack of each EDID download block
            fw-open        opening frame of a firmware part (command 0x20)
            fw-prepare     the P1=0080 / P1=0010 prepare frames of a staged part
            fw-block       the ack of each firmware block
            reboot         80 02 (reboot)     alive   01 01 with all parameters 0
            mgmt           32-byte management frames
            udp-search     the answer to a 0x23 probe   udp-config  the answer to a config record
  WHEN      N  (the Nth matching item only)   N+  (Nth and later)   N-M   N,M,...   *  (every;
            the default). Items are counted per rule from 1, refused ones included.
  ACTION    drop             no answer
            delay:MS         answer after MS milliseconds
            badsum           wrong checksum (frame byte 12; mgmt byte 31; udp-config byte 75)
            datasum          wrong data checksum (byte 13) of an EDID read block
            echo[:CCSS]      wrong echoed command bytes (default: sub-command XOR 0x80)
            status:HH        byte 4 := HH (mgmt: receive status byte 30; udp-config: byte 74)
            byte:N:HH        byte N := HH, checksums recomputed afterwards
            split:N[:GAP]    write the answer in N pieces, GAP ms apart (default 20)
            trailing:N[:HH]  N extra bytes (default value EE) after the answer
            close            close the TCP connection instead of answering (pty: no answer)
            short:N          send only the first N bytes (e.g. a short EDID read block)
            marker:HH        block marker of an EDID read block (marker:56 = "last" first;
                             marker:AA on every block: the data comes round again, for ever)
            header           wrong management header
            hang             with reboot: the device never answers again
  Firmware and EDID-download blocks whose ack carries a status other than 00 are not stored,
  so the program's repetition is taken as new; a block whose ack was faulted otherwise
  (dropped, bad checksum, ...) is stored, and its repetition is acknowledged again, not stored.
  Examples: "02:03@3=drop"  "01:04@2+=status:FF"  "edid-block@1=datasum"
            "fw-open=status:44"  "fw-block@2=status:01"  "any=delay:300,split:3:10"
)");
}

} // namespace mxsim
