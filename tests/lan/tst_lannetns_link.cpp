// Search, configuration and ping over real sockets, inside private network namespaces with
// simulated modules: broadcasts never leave them.
#include "comcontrol.h"
#include "lantext.h"
#include "matrixctlrun.h"
#include "netnsfixture.h"
#include "notifications.h"
#include "pinger.h"
#include "searchbound.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

// Drives TCOMControl and TPinger directly, and the matrixctl command line, over real sockets
// against simulated modules; all sockets stay inside the namespaces.
class TestLanNetnsLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void broadcastListsModulesInArrivalOrder();
    void answerShapes_data();
    void answerShapes();
    void directedSearchAsksOnlyThatAddress();
    void silentAddressTakesFiveAttempts();
    void stopDuringFirstAttemptReturnsAtOnce();
    void progressTextsSpin();
    void configResults_data();
    void configResults();
    void configToOwnAddressSendsNothing();
    void configWithoutAnswerFails();
    void pingSeesWhoAnswers();
    void pingSocketKinds_data();
    void pingSocketKinds();
    void cliSearchPrintsEntries();
    void cliModuleConfig();
    void fieldShapes_data();
    void fieldShapes();
    void probeLeavesFromTheProgramsPorts();
    void sendFailureIsReported();
    void forgedRecordsEndWithinTheBound();
    void cliModuleConfigAsksThePresentAddress();

private:
    void StartSim(int i, const QStringList &args);

    // Shared by every test, like the dialog tests' rig.
    std::unique_ptr<TNetnsRig> FRig;
    // Reset in init before the link is made, so no flag from an earlier test reaches it.
    TSharedFlags FFlags;
    std::unique_ptr<TCOMControl> FLink;
    // Every progress message as "lParam text": lParam 0 for search, 1 for configuration.
    QStringList FProgress;
};

void TestLanNetnsLink::initTestCase()
{
    FRig = std::make_unique<TNetnsRig>(3);
    if (!FRig->SkipReason().isEmpty())
        QSKIP(qPrintable(FRig->SkipReason()));
}

void TestLanNetnsLink::cleanupTestCase()
{
    FRig.reset();
}

void TestLanNetnsLink::init()
{
    // Flags are reset before the new link is made, so it starts from defaults.
    FFlags = TSharedFlags();
    FLink = std::make_unique<TCOMControl>(FFlags);
    FLink->setTimings(FastLink());
    FProgress.clear();
    connect(FLink.get(), &TCOMControl::message, this,
            [this](int number, int, int lParam, const QString &text) {
                if (number == Msg::LanProgress)
                    FProgress << QString::number(lParam) + QLatin1Char(' ') + text;
            });
}

void TestLanNetnsLink::cleanup()
{
    FLink.reset();
    // Simulators stop and the PC's route shape and echo replies are restored for the next test.
    FRig->StopSims();
    FRig->SetShape(TPcShape::DefaultRoute);
    for (int i = 1; i <= 3; ++i)
        FRig->SetEchoIgnored(i, false);
}

void TestLanNetnsLink::StartSim(int i, const QStringList &args)
{
    QString error;
    // A failure returns only from this helper; the calling test keeps running.
    QVERIFY2(FRig->StartSim(i, args, &error), qPrintable(error));
}

void TestLanNetnsLink::broadcastListsModulesInArrivalOrder()
{
    // Zulu's answer is held back 120 ms, so Alpha arrives first and takes row 1.
    StartSim(1, ModuleArgs(1, "Zulu") + QStringList{"--fault", "udp-search=delay:120"});
    StartSim(2, ModuleArgs(2, "Alpha", 1));
    FLink->setTimings(RoomyLink());
    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleCount(), 2);
    // Rows count from 1 in arrival order; column 0 is the MAC, 1 the address, 6 the name and 7 the
    // flag given to ModuleArgs.
    QCOMPARE(FLink->ModuleField(1, 0), ModuleMAC(2));
    QCOMPARE(FLink->ModuleField(1, 1), TNetnsRig::ModuleAddress(2));
    QCOMPARE(FLink->ModuleField(1, 6), QStringLiteral("Alpha"));
    QCOMPARE(FLink->ModuleField(1, 7), QStringLiteral("1"));
    QCOMPARE(FLink->ModuleField(2, 0), ModuleMAC(1));
    QCOMPARE(FLink->ModuleField(3, 6), QStringLiteral("TCP Module"));
    // The first attempt brought answers: one probe each to the limited and the subnet's broadcast.
    QCOMPARE(CountLines(FRig->SimLog(1), kProbeLine), 2);
    QCOMPARE(CountLines(FRig->SimLog(2), kProbeLine), 2);
    QVERIFY(!FLink->Searching());

    // A second search adds nothing for modules already listed.
    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleCount(), 2);
}

void TestLanNetnsLink::answerShapes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("modules");
    // The same record three times is still counted as one module.
    QTest::newRow("the same answer three times")
        << (ModuleArgs(1, "A") + QStringList{"--udp-repeat", "3"}) << 1;
    // Two modules packed into one datagram must both be read.
    QTest::newRow("two records in one 110-byte datagram")
        << (ModuleArgs(1, "A") + ModuleArgs(2, "B") + QStringList{"--udp-pack"}) << 2;
    // A short datagram first is passed over, and the real record after it is still read.
    QTest::newRow("a 56-byte datagram first")
        << (ModuleArgs(1, "A") + QStringList{"--udp-junk-first", "56"}) << 1;
}

void TestLanNetnsLink::answerShapes()
{
    QFETCH(QStringList, args);
    QFETCH(int, modules);
    StartSim(1, args);
    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleCount(), modules);
    // In each row, module 1 is listed first.
    QCOMPARE(FLink->ModuleField(1, 0), ModuleMAC(1));
}

void TestLanNetnsLink::directedSearchAsksOnlyThatAddress()
{
    StartSim(1, ModuleArgs(1, "A"));
    StartSim(2, ModuleArgs(2, "B"));
    // A directed search: umNORMAL together with a device address probes only that address.
    FLink->setUDPMode(TUDPMode::umNORMAL);
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(2));
    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleCount(), 1);
    QCOMPARE(FLink->ModuleField(1, 6), QStringLiteral("B"));
    // Module 1 never sees a probe, so nothing was broadcast.
    QCOMPARE(CountLines(FRig->SimLog(1), kProbeLine), 0);
}

void TestLanNetnsLink::silentAddressTakesFiveAttempts()
{
    // The module drops every search probe.
    StartSim(3, ModuleArgs(3, "Mute") + QStringList{"--fault", "udp-search=drop"});
    FLink->setUDPMode(TUDPMode::umNORMAL);
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(3));
    QVERIFY(!FLink->SearchDevices());
    // Five probes, one per attempt, before the search gives up.
    QCOMPARE(CountLines(FRig->SimLog(3), kProbeLine), 5);
    QCOMPARE(FLink->ModuleCount(), 0);
    QVERIFY(!FLink->Searching());
}

// With the shipped 100 ms tick: one attempt lasts 3 s, the whole search 15 s.
void TestLanNetnsLink::stopDuringFirstAttemptReturnsAtOnce()
{
    // Default timings: three seconds an attempt, so a cancel after 250 ms lands inside the first
    // one.
    FLink->setTimings(TLinkTimings{});
    QElapsedTimer sinceStop;
    // Fires inside the search's own event loop, so the search is running when CancelSearch is
    // called.
    QTimer::singleShot(250, this, [&] {
        QVERIFY(FLink->Searching());
        FLink->CancelSearch();
        sinceStop.start();
    });
    QVERIFY(!FLink->SearchDevices());
    QVERIFY(sinceStop.isValid());
    // The search must return within a second of the cancel, not at the end of its three-second
    // attempt.
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QVERIFY(!FLink->Searching()); // so a new search may start
}

void TestLanNetnsLink::progressTextsSpin()
{
    StartSim(1, ModuleArgs(1, "A"));
    QVERIFY(FLink->SearchDevices());
    QVERIFY(FProgress.size() >= 4);
    QCOMPARE(FProgress.mid(0, 4), (QStringList{"0 Searching TCP control device .../",
                                               "0 Searching TCP control device ...-",
                                               "0 Searching TCP control device ...\\",
                                               "0 Searching TCP control device ...|"}));
}

void TestLanNetnsLink::configResults_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("result");
    // The module's status byte in hex, and the result the link must map it to.
    QTest::newRow("0 configured") << "00" << int(TConfigResult::Configured);
    QTest::newRow("0x30 conflict") << "30" << int(TConfigResult::Conflict);
    QTest::newRow("0x01 failed") << "01" << int(TConfigResult::Failed);
}

void TestLanNetnsLink::configResults()
{
    QFETCH(QString, status);
    QFETCH(int, result);
    StartSim(1, ModuleArgs(1, "A") + QStringList{"--udp-config-status", status});
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    TConfigRequest request;
    ParseMAC(ModuleMAC(1), request.mac);
    request.tag = QStringLiteral("Hall");
    // A static request: address, gateway and mask given explicitly.
    request.ip = {10, 77, 0, 50};
    request.gateway = {10, 77, 0, 1};
    request.mask = {255, 255, 255, 0};
    QCOMPARE(int(FLink->SetModuleConfig(BuildConfigRecord(request))), result);
    QVERIFY(!FLink->Configuring());
    const QStringList log = FRig->SimLog(1);
    // Limited and subnet broadcast, then directed; never repeated.
    QCOMPARE(CountLines(log, kConfigLine), 3);
    const QByteArray sent = SentBytes(log.last());
    // The status byte the program sends is 0xFF; the module's status answer comes back separately.
    QCOMPARE(uint8_t(sent[ConfigAt::Status]), uint8_t(0xFF));
    TModuleConfig sentRecord{};
    // Copied into a record so the checksum can be recomputed and compared with the byte that was
    // sent.
    std::copy(sent.begin(), sent.end(), sentRecord.begin());
    QCOMPARE(uint8_t(sent[ConfigAt::Checksum]), ConfigChecksum(sentRecord));
    // The record read back is checked only when the module accepted it.
    if (result == int(TConfigResult::Configured)) {
        QCOMPARE(ConfigIPText(FLink->ConfigRecord()), QStringLiteral("10.77.0.50"));
        QCOMPARE(ConfigMACText(FLink->ConfigRecord()), ModuleMAC(1));
    }
    // Configuration progress goes out with lParam 1.
    QVERIFY(FProgress.contains(QStringLiteral("1 Setting TCP control configuration .../")));
}

void TestLanNetnsLink::configToOwnAddressSendsNothing()
{
    const QString own = TCOMControl::LocalIP();
    // Without an IPv4 address for this computer's name there is nothing to collide with, so the
    // test is skipped.
    if (own.isEmpty())
        QSKIP("this computer's name has no IPv4 address");
    StartSim(1, ModuleArgs(1, "A"));
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    TConfigRequest request;
    ParseMAC(ModuleMAC(1), request.mac);
    TIPParts parts;
    QVERIFY(SplitIP(own, parts));
    for (size_t i = 0; i < 4; ++i)
        request.ip[i] = OctetValue(parts[i]);
    // Asking a module to take this computer's own address is a conflict found before anything is
    // sent.
    QCOMPARE(FLink->SetModuleConfig(BuildConfigRecord(request)), TConfigResult::Conflict);
    // A short wait, so a late datagram would still show up in the log.
    QTest::qWait(100);
    QCOMPARE(CountLines(FRig->SimLog(1), kConfigLine), 0);
    QVERIFY(!FLink->Configuring());
}

void TestLanNetnsLink::configWithoutAnswerFails()
{
    StartSim(1, ModuleArgs(1, "A") + QStringList{"--fault", "udp-config=drop"});
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    TConfigRequest request;
    ParseMAC(ModuleMAC(1), request.mac);
    request.autoIP = true;
    // Automatic mode, but the module drops the record and never answers.
    QCOMPARE(FLink->SetModuleConfig(BuildConfigRecord(request)), TConfigResult::Failed);
    // Three sends, the same count as on success, so nothing was retried after the silence.
    QCOMPARE(CountLines(FRig->SimLog(1), kConfigLine), 3);
    QVERIFY(!FLink->Configuring());
}

void TestLanNetnsLink::pingSeesWhoAnswers()
{
    // Module 2 ignores echo requests; module 1 answers.
    QVERIFY(FRig->SetEchoIgnored(2, true));
    TPinger pinger(FFlags);
    pinger.setTimings(FastPing());
    QStringList log;
    connect(&pinger, &TPinger::log, this, [&](const QString &text) { log << text; });

    pinger.setTargetIP(TNetnsRig::ModuleAddress(1));
    QVERIFY(pinger.Ping());
    // On success a reply line comes first, then "ping ok".
    QCOMPARE(log.value(1), QStringLiteral("ping ok -> ") + TNetnsRig::ModuleAddress(1));
    QVERIFY(log.value(0).startsWith(
        QStringLiteral("Reply from %1: size=32 time=").arg(TNetnsRig::ModuleAddress(1))));

    log.clear();
    pinger.setTargetIP(TNetnsRig::ModuleAddress(2));
    QVERIFY(!pinger.Ping());
    QCOMPARE(pinger.PingState(), TPinger::TPingState::TimedOut);
    // Three timeout lines, one for each attempt against the silent module.
    QCOMPARE(log, QStringList(3, QStringLiteral("time out -> ") + TNetnsRig::ModuleAddress(2)));

    log.clear();
    pinger.setTargetIP(QStringLiteral("not an address"));
    QVERIFY(!pinger.Ping());
    // A text that is not an address fails before anything is sent.
    QCOMPARE(pinger.PingState(), TPinger::TPingState::InvalidHost);
}

namespace {
// Without CAP_NET_RAW in this thread's effective set no raw socket can be had; the permitted set
// keeps it, so it comes back afterwards.
class TNoRawSockets {
public:
    // Saves the thread's capabilities, then clears CAP_NET_RAW from the effective set only;
    // version 3 splits the sets over two words, and CAP_NET_RAW lies in the first.
    TNoRawSockets()
    {
        syscall(SYS_capget, &FHeader, FSaved.data());
        auto reduced = FSaved;
        reduced[0].effective &= ~(1u << CAP_NET_RAW);
        // Ok() reports whether the capability was really dropped; if capset fails, raw sockets may
        // still work.
        FOk = syscall(SYS_capset, &FHeader, reduced.data()) == 0;
    }
    // Restores the saved sets, putting CAP_NET_RAW back into the effective set.
    ~TNoRawSockets() { syscall(SYS_capset, &FHeader, FSaved.data()); }
    bool Ok() const { return FOk; }

private:
    // Version 3 header with pid 0, which names the calling thread.
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> FSaved{};
    bool FOk = false;
};

// Sets which groups may open unprivileged ICMP datagram sockets; "1 0" is an empty range, so no
// group may.
bool SetPingGroups(const QString &range)
{
    return QProcess::execute(
               QStringLiteral("sysctl"),
               {"-q", "-w", QStringLiteral("net.ipv4.ping_group_range=%1").arg(range)}) == 0;
}

} // namespace

void TestLanNetnsLink::cliSearchPrintsEntries()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    StartSim(2, ModuleArgs(2, "Alpha", 1));
    // A 10 ms tick keeps the command-line search short.
    const TMatrixctlRun found = RunMatrixctl({"search", "--tick", "10"});
    QCOMPARE(found.code, 0);
    // One line per module, in the list entry format.
    QCOMPARE(found.lines().size(), 2);
    QVERIFY(
        found.lines().contains(QStringLiteral("[Zulu] - [Static IP] - [10.77.0.11] - [10.77.0.1] - "
                                              "[255.255.255.0] - [%1] - [Same Subnet]")
                                   .arg(ModuleMAC(1))));
    QVERIFY(
        found.lines().contains(QStringLiteral("[Alpha] - [Auto IP] - [10.77.0.12] - [10.77.0.1] - "
                                              "[255.255.255.0] - [%1] - [Same Subnet]")
                                   .arg(ModuleMAC(2))));

    FRig->StopSims();
    // Only a module that drops probes remains.
    StartSim(3, ModuleArgs(3, "Mute") + QStringList{"--fault", "udp-search=drop"});
    const TMatrixctlRun none =
        RunMatrixctl({"search", "--ip", TNetnsRig::ModuleAddress(3), "--no-ping", "--tick", "10"});
    // Nothing found: exit code 1 and the message on standard error.
    QCOMPARE(none.code, 1);
    QCOMPARE(none.err.trimmed(), QStringLiteral("No Matrix found."));
    // A directed search without answer makes five attempts, as the link does.
    QCOMPARE(CountLines(FRig->SimLog(3), kProbeLine), 5);
    // A malformed address is a usage error, exit code 2.
    QCOMPARE(RunMatrixctl({"search", "--ip", "1.2.3"}).code, 2);
}

void TestLanNetnsLink::cliModuleConfig()
{
    StartSim(1, ModuleArgs(1, "Zulu"));
    // A lower-case MAC is accepted.
    const TMatrixctlRun configured = RunMatrixctl(
        {"module-config", ModuleMAC(1).toLower(), "--static", "10.77.0.60", "10.77.0.1",
         "255.255.255.0", "--to", TNetnsRig::ModuleAddress(1), "--tick", "10"});
    QCOMPARE(configured.code, 0);
    // On success the command prints the configured address, gateway, mask and MAC.
    QCOMPARE(configured.lines(), (QStringList{"ip: 10.77.0.60", "gateway: 10.77.0.1",
                                              "mask: 255.255.255.0", "mac: " + ModuleMAC(1)}));
    // Without --tag the module keeps its name.
    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    QCOMPARE(sent.mid(ConfigAt::Tag, 5), QByteArray("Zulu\0", 5));

    FRig->StopSims();
    // Status 30 makes the module report a conflict.
    StartSim(1, ModuleArgs(1, "Zulu") + QStringList{"--udp-config-status", "30"});
    const TMatrixctlRun conflict =
        RunMatrixctl({"module-config", ModuleMAC(1), "--dhcp", "--tag", "Hall", "--tick", "10"});
    QCOMPARE(conflict.code, 1);
    // With --dhcp no address is asked for, so the conflict reports 0.0.0.0.
    QCOMPARE(conflict.err.trimmed(), QStringLiteral("Setting IP conflict:0.0.0.0"));
    // --static with one value instead of three, and a MAC that does not parse, are both usage
    // errors, exit code 2.
    QCOMPARE(RunMatrixctl({"module-config", ModuleMAC(1), "--static", "10.77.0.60"}).code, 2);
    QCOMPARE(RunMatrixctl({"module-config", "not-a-mac", "--dhcp"}).code, 2);
}

void TestLanNetnsLink::cliModuleConfigAsksThePresentAddress()
{
    // Without a default route no broadcast leaves this computer (a laptop cabled straight to
    // the module): the name is asked of the address given, and the record reaches it directly.
    StartSim(1, ModuleArgs(1, "Zulu"));
    // "%1" is filled with "del" or "add", so the same arguments remove and restore the default
    // route.
    const QStringList route{"-n", FRig->PcNamespace(), "route", "%1", "default", "dev", "br0"};
    QVERIFY(TNetnsRig::Ip(route.join(' ').arg("del").split(' ')));
    const TMatrixctlRun configured =
        RunMatrixctl({"module-config", ModuleMAC(1), "--static", "10.77.0.61", "10.77.0.1",
                      "255.255.255.0", "--to", TNetnsRig::ModuleAddress(1), "--tick", "10"});
    // The route is restored before the checks, so a failed check cannot leave it deleted for the
    // next tests.
    QVERIFY(TNetnsRig::Ip(route.join(' ').arg("add").split(' ')));
    QVERIFY2(configured.code == 0, qPrintable(configured.err));
    // One probe only: the name is asked of the given address, not broadcast.
    QCOMPARE(CountLines(FRig->SimLog(1), kProbeLine), 1);
    const QByteArray sent = SentBytes(FRig->SimLog(1).last());
    // The name the module already had is sent back with the record.
    QCOMPARE(sent.mid(ConfigAt::Tag, 5), QByteArray("Zulu\0", 5));
}

void TestLanNetnsLink::pingSocketKinds_data()
{
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<bool>("rawAllowed");
    QTest::newRow("raw socket") << false << true;
    QTest::newRow("unprivileged datagram socket") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestLanNetnsLink::pingSocketKinds()
{
    QFETCH(bool, datagramAllowed);
    QFETCH(bool, rawAllowed);
    // This namespace only: the host's setting is never touched.
    QVERIFY(
        SetPingGroups(datagramAllowed ? QStringLiteral("0 2147483647") : QStringLiteral("1 0")));
    TPinger pinger(FFlags);
    pinger.setTimings(FastPing());
    pinger.setTargetIP(TNetnsRig::ModuleAddress(1));
    QStringList log;
    connect(&pinger, &TPinger::log, this, [&](const QString &text) { log << text; });
    bool answered = false;
    {
        // CAP_NET_RAW is dropped only around the ping; it comes back when noRaw leaves this block.
        std::optional<TNoRawSockets> noRaw;
        if (!rawAllowed) {
            noRaw.emplace();
            QVERIFY(noRaw->Ok());
        }
        answered = pinger.Ping();
    }
    // Back to no groups, so the next row and the other tests start from the same setting.
    SetPingGroups(QStringLiteral("1 0"));
    QCOMPARE(answered, datagramAllowed || rawAllowed);
    if (!answered) {
        // When no socket kind is allowed the ping fails at once, with one refusal line.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("ICMP socket refused")), qPrintable(log[0]));
    }
}

void TestLanNetnsLink::fieldShapes_data()
{
    QTest::addColumn<TPcShape>("shape");
    QTest::newRow("default route on the modules' network") << TPcShape::DefaultRoute;
    QTest::newRow("cabled straight: no default route") << TPcShape::NoDefaultRoute;
    QTest::newRow("two interfaces, default route on the other") << TPcShape::TwoInterfaces;
}

// In each shape the search finds the module, and a module may not be given one of this
// computer's addresses: nothing is sent then. matrixctl runs as on a stock Debian host, whose
// name stands on 127.0.1.1.
void TestLanNetnsLink::fieldShapes()
{
    QFETCH(TPcShape, shape);
    QString error;
    // The PC's route shape for this row; cleanup puts back the default route.
    QVERIFY2(FRig->SetShape(shape, &error), qPrintable(error));
    StartSim(1, ModuleArgs(1, "Zulu"));

    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleField(1, 0), ModuleMAC(1));
    const TMatrixctlRun found =
        RunMatrixctl({"search", "--no-ping", "--tick", "10"}, 60000, FRig->RunInPc());
    QCOMPARE(found.code, 0);
    QCOMPARE(found.lines().size(), 1);
    QVERIFY2(found.out.contains(ModuleMAC(1)), qPrintable(found.out + found.err));

    // This computer's addresses for this shape; the two-interface shape has a second one.
    QStringList own{TNetnsRig::PcAddress()};
    if (shape == TPcShape::TwoInterfaces)
        own << TNetnsRig::OtherPcAddress();
    for (const QString &address : own) {
        const TMatrixctlRun refused = RunMatrixctl(
            {"module-config", ModuleMAC(1), "--static", address, "10.77.0.254", "255.255.255.0",
             "--tag", "Hall", "--to", TNetnsRig::ModuleAddress(1), "--tick", "10"},
            60000, FRig->RunInPc());
        // Every own address is refused with exit code 1, naming the address.
        QCOMPARE(refused.code, 1);
        QCOMPARE(refused.err.trimmed(), QStringLiteral("Setting IP conflict:") + address);
    }
    TConfigRequest request;
    ParseMAC(ModuleMAC(1), request.mac);
    request.ip = {10, 77, 0, 1};
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    QCOMPARE(FLink->SetModuleConfig(BuildConfigRecord(request)), TConfigResult::Conflict);
    QTest::qWait(100);
    // A conflict is found before anything is sent, so the module logs no record.
    QCOMPARE(CountLines(FRig->SimLog(1), kConfigLine), 0);
}

// A module that answers the program's fixed ports, not the port a datagram came from: found and
// configured all the same, because the probe and the record leave from those ports.
void TestLanNetnsLink::probeLeavesFromTheProgramsPorts()
{
    // The simulator answers the fixed ports instead of replying to the datagram's source port.
    StartSim(1, ModuleArgs(1, "A") + QStringList{"--udp-answer-fixed-ports"});
    QVERIFY(FLink->SearchDevices());
    QCOMPARE(FLink->ModuleCount(), 1);
    FLink->setDeviceIP(TNetnsRig::ModuleAddress(1));
    TConfigRequest request;
    ParseMAC(ModuleMAC(1), request.mac);
    request.autoIP = true;
    // The same module is also configured after being found.
    QCOMPARE(FLink->SetModuleConfig(BuildConfigRecord(request)), TConfigResult::Configured);

    const QStringList log = FRig->SimLog(1);
    QVERIFY(CountLines(log, kProbeLine) > 0);
    for (const QString &line : log) {
        // Probes must leave from port 30600 and configuration records from port 30601.
        const QString port =
            line.startsWith(kProbeLine) ? QStringLiteral("30600") : QStringLiteral("30601");
        QCOMPARE(Sender(line), TNetnsRig::PcAddress() + ':' + port);
    }
}

// Nothing can leave: the operator is told why, not merely that nothing was found.
void TestLanNetnsLink::sendFailureIsReported()
{
    QString error;
    // No default route and br0 down, so the broadcast cannot be sent at all.
    QVERIFY2(FRig->SetShape(TPcShape::NoDefaultRoute, &error), qPrintable(error));
    QVERIFY2(TNetnsRig::Ip({"-n", FRig->PcNamespace(), "link", "set", "br0", "down"}, &error),
             qPrintable(error));
    QVERIFY(!FLink->SearchDevices());
    // The error names the limited broadcast address and says it is unreachable.
    QVERIFY2(FLink->UdpError().contains(QStringLiteral("[255.255.255.255]")) &&
                 FLink->UdpError().contains(QStringLiteral("unreachable")),
             qPrintable(FLink->UdpError()));
    // The same text also goes out as search progress.
    QVERIFY(FProgress.contains(QStringLiteral("0 ") + FLink->UdpError()));
    QVERIFY(!FLink->Searching());

    // The command line reports the very same error text and exits with 1.
    const TMatrixctlRun search = RunMatrixctl({"search", "--tick", "10"}, 60000, FRig->RunInPc());
    QCOMPARE(search.code, 1);
    QCOMPARE(search.err.trimmed(), FLink->UdpError());
}

// 64 forged records (as many as one search takes), at addresses nobody answers ping from: the
// whole search, pings included, ends within its bound.
void TestLanNetnsLink::forgedRecordsEndWithinTheBound()
{
    // As many forged modules as one search accepts.
    constexpr int kForged = kMaxModulesPerSearch;
    QStringList args;
    // Module i reports 10.77.1.i, where nobody answers ping, so every module is pinged until it
    // times out.
    for (int i = 1; i <= kForged; ++i)
        args << "--module"
             << QStringLiteral("%1,10.77.1.%2,10.77.1.254,255.255.255.0,Forged%2,0")
                    .arg(ModuleMAC(i))
                    .arg(i);
    StartSim(1, args);
    TLinkTimings timings;
    timings.tick = 10ms;
    // The bound for a 10 ms tick and default ping timings, matching the --tick 10 given below.
    const auto bound = SearchTimeBound(timings, TPinger::TPingTimings{});
    QElapsedTimer clock;
    clock.start();
    // A 120 s limit for the process, well above the bound it is checked against.
    const TMatrixctlRun found = RunMatrixctl({"search", "--tick", "10"}, 120000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(found.code, 0);
    QCOMPARE(found.lines().size(), kForged);
    // Every forged module ends up under the cross-subnet text.
    QCOMPARE(found.out.count(QStringLiteral("[Cross Subnet]")), kForged);
    // A process start and its exit on a busy machine: a second of slack.
    QVERIFY2(elapsed < bound.count() + 1000,
             qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(elapsed).arg(bound.count())));
}

int main(int argc, char **argv)
{
    // A QCoreApplication is enough; nothing here creates widgets.
    QCoreApplication app(argc, argv);
    TestLanNetnsLink test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lannetns_link.moc"
