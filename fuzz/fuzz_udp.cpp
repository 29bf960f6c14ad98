// Datagrams as anyone on the network may send them to the discovery and configuration ports
// while a search or a configuration waits for answers. Nothing is sent and no socket is opened:
// the datagrams go straight into the controller's handler. The found-module table and the
// configuration answer are checked against a model of the filing rules.
#include "comcontrol.h"
#include "fuzzcheck.h"
#include "lanrecords.h"
#include "lantestaccess.h"
#include "localnetwork.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QSet>

namespace {
constexpr quint16 kStrayPort = 40000;
constexpr quint16 kPorts[] = {kSearchPort, kConfigPort, kStrayPort};
constexpr int kMaxFuzzDatagram = 2 * kMaxDatagramSize; // past the size the handler accepts

struct TModel {
    QSet<QByteArray> macs;
    int added = 0;
    bool answered = false;
    TModuleConfig config{};
};

void ModelDatagram(TModel &m, quint16 exchangePort, const QString &from, quint16 port,
                   const QByteArray &d)
{
    static const QStringList own = LocalNetwork::Addresses();
    if (own.contains(from) || port != exchangePort || d.isEmpty() || d.size() > kMaxDatagramSize)
        return;
    if (port == kSearchPort) {
        if (d.size() % kModuleAnswerSize != 0)
            return;
        m.answered = true;
        for (qsizetype at = 0; at < d.size(); at += kModuleAnswerSize) {
            const QByteArray mac = d.mid(at + AnswerAt::MAC, kMacSize);
            if (m.macs.contains(mac) || m.added >= kMaxModulesPerSearch)
                continue;
            m.macs.insert(mac);
            ++m.added;
        }
    } else if (port == kConfigPort && d.size() % kModuleConfigSize == 0) {
        for (qsizetype at = 0; at < d.size(); at += kModuleConfigSize) {
            if (uint8_t(d[at + ConfigAt::Status]) == kConfigNotAnswer)
                continue;
            m.answered = true;
            std::copy_n(reinterpret_cast<const uint8_t *>(d.constData()) + at, kModuleConfigSize,
                        m.config.begin());
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static TSharedFlags flags;
    static TCOMControl link(flags);
    // Two strangers, a sender without an address and the machine itself, whose own broadcasts
    // come back to it.
    static const QString senders[] = {QStringLiteral("10.77.0.2"), QStringLiteral("203.0.113.9"),
                                      QString(), TCOMControl::LocalIP()};

    const quint16 exchangePort = in.ConsumeBool() ? kSearchPort : kConfigPort;
    link.ClearModules();
    TLanTestAccess::Expect(link, exchangePort);
    TModel model;
    model.config = link.ConfigRecord();

    while (in.remaining_bytes() > 0) {
        const quint16 port = in.PickValueInArray(kPorts);
        const QString &from = in.PickValueInArray(senders);
        const int length = in.ConsumeIntegralInRange(0, kMaxFuzzDatagram);
        // Whole records are what the parsers act on; most inputs are steered there.
        const int record = port == kConfigPort ? kModuleConfigSize : kModuleAnswerSize;
        const bool whole = in.ConsumeBool();
        const auto bytes = in.ConsumeBytes<char>(size_t(whole ? length - length % record : length));
        const QByteArray datagram(bytes.data(), qsizetype(bytes.size()));
        link.UDPDataReceived(datagram, from, port);
        ModelDatagram(model, exchangePort, from, port, datagram);
    }

    FUZZ_REQUIRE(TLanTestAccess::AnswerReceived(link) == model.answered);
    FUZZ_REQUIRE(link.ModuleCount() == int(model.macs.size()));
    FUZZ_REQUIRE(link.ModuleCount() <= kMaxModulesPerSearch);
    FUZZ_REQUIRE(link.ConfigRecord() == model.config);
    QSet<QString> listed;
    for (int n = 1; n <= link.ModuleCount(); ++n)
        listed.insert(link.ModuleField(n, int(TModuleField::MAC)));
    QSet<QString> expected;
    for (const QByteArray &mac : model.macs)
        expected.insert(MACText(reinterpret_cast<const uint8_t *>(mac.constData())));
    FUZZ_REQUIRE(listed == expected);
    for (int k = 0; k < kModuleFieldCount; ++k)
        FUZZ_REQUIRE(link.ModuleField(link.ModuleCount() + 1, k) == ModuleFieldDefault(k));
    return 0;
}
