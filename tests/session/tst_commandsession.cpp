// The command session against the simulator over TCP: the rules of sending a command (connect on
// demand, refuse while busy or while the matrix is off, the text then "Done") and the device
// state that the replies build.
#include "sessiontexts.h"
#include "simsession.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

// Runs TCommandSession against a simulated matrix reached through TSimSessionRig, with one fresh
// rig per test from init and cleanup. Each test sets simulator state or faults, calls one session
// method, and then checks four things: the returned TOutcome, the frames the simulator received,
// the texts per status panel and the session's State(). Single-shot timers add a second caller
// while the first one waits for a reply. That is how the refusal and waiting rules between
// commands, holds and background reads are tested. FRig.flags.CommandIdle is the shared mark that
// a command is running, and tests set it or check it.
Q_DECLARE_METATYPE(TPower)
Q_DECLARE_METATYPE(TCommandFrame)

namespace {
// Selects which handler the connectsOnDemand row attaches to connectRequested: none, one that
// connects the link, or one that leaves it unconnected.
enum class TReceiver { None, Connects, Declines };
}
// Needed so QTest::addColumn and QFETCH can carry the enum in data rows.
Q_DECLARE_METATYPE(TReceiver)

class TestCommandSession : public QObject {
    Q_OBJECT
private slots:
    // Starts the rig and fails the test with the rig's own error text if it cannot start. It then
    // records every statusText emission, including empty ones, and ignores the third argument.
    void init();
    void cleanup();

    void connectsOnDemand_data();
    void connectsOnDemand();
    void busyCommandIsRefusedWithNothingSent();
    void heldSessionRefusesCommandsAndHolds();
    void lateAnswerOfAnotherRequestIsDropped_data();
    void lateAnswerOfAnotherRequestIsDropped();
    void commandWaitsBehindABackgroundRead();
    void backgroundReadWaitsForTheCommand();
    void poweredOffCommandIsRefusedWithNothingSent();
    void textThenDone();
    void routesFollowTheReplies();
    void connectionsFollowTheReplies();
    void switchesFollowTheReplies();
    void refreshFillsTheState();
    void refreshOfAMatrixThatIsOff();
    void forgetDeviceClearsEverything();
    void droppedConnectionIsReportedWhileIdle();
    void connectionClosedBeforeASendIsReported();

private:
    // Counts the frames the simulator received since it started or since its last clearReceived.
    int framesSent() const { return int(FRig.sim->receivedFrames().size()); }
    // Returns the texts shown on one panel, in the order they were emitted.
    QStringList texts(int panel) const;

    TSimSessionRig FRig;
    // Holds one (panel, text) pair for each statusText emission since init or since the last
    // FTexts.clear().
    QList<std::pair<int, QString>> FTexts;
};

void TestCommandSession::init()
{
    QString error;
    QVERIFY2(FRig.Start(&error), qPrintable(error));
    FTexts.clear();
    connect(FRig.session.get(), &TCommandSession::statusText, this,
            [this](int panel, const QString &text, bool) {
                FTexts.append({panel, text});
            });
}

void TestCommandSession::cleanup()
{
    FRig.Stop();
}

QStringList TestCommandSession::texts(int panel) const
{
    QStringList found;
    for (const auto &[p, text] : FTexts)
        if (p == panel)
            found << text;
    return found;
}

// The outcome is stored as an int so the row can be compared with the int-cast result. Example: in
// the Declines row, connectRequested fires once, no frame goes out, the result is NoLink and
// Connected() stays false.
void TestCommandSession::connectsOnDemand_data()
{
    QTest::addColumn<TReceiver>("receiver");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("frames");
    using O = TCommandSession::TOutcome;
    QTest::newRow("no receiver: the session connects") << TReceiver::None << int(O::Ok) << 0 << 1;
    QTest::newRow("a receiver that connects") << TReceiver::Connects << int(O::Ok) << 1 << 1;
    QTest::newRow("a receiver that does not") << TReceiver::Declines << int(O::NoLink) << 1 << 0;
}

void TestCommandSession::connectsOnDemand()
{
    QFETCH(TReceiver, receiver);
    QFETCH(int, outcome);
    QFETCH(int, requests);
    QFETCH(int, frames);
    int requested = 0;
    // The handler is attached only when the row asks for a receiver. With no receiver, the session
    // connects by itself and no request is counted.
    if (receiver != TReceiver::None)
        connect(FRig.session.get(), &TCommandSession::connectRequested, this, [&] {
            ++requested;
            if (receiver == TReceiver::Connects)
                FRig.link->Connect();
        });
    // The session must start unconnected, so the send has to make the connection itself.
    QVERIFY(!FRig.session->Connected());
    TCommandReply reply;
    QCOMPARE(int(FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(2, 2), reply)),
             outcome);
    QCOMPARE(requested, requests);
    QCOMPARE(framesSent(), frames);
    // The session counts as connected exactly when a frame reached the simulator.
    QCOMPARE(FRig.session->Connected(), frames > 0);
}

// Clearing CommandIdle makes it look as if another command is running. The session then refuses
// with Busy and puts CommandIgnored on the notice panel. It leaves the activity panel untouched.
void TestCommandSession::busyCommandIsRefusedWithNothingSent()
{
    QVERIFY(FRig.link->Connect());
    FRig.flags.CommandIdle = false;
    TCommandReply reply;
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
             TCommandSession::TOutcome::Busy);
    QVERIFY(!reply.Ok);
    QCOMPARE(texts(spNotice), QStringList{SessionText::CommandIgnored});
    QVERIFY(texts(spActivity).isEmpty());
    // Gives any queued send time to reach the simulator before the test checks that none arrived.
    QTest::qWait(20);
    QCOMPARE(framesSent(), 0);
    // The command that runs keeps its mark.
    QVERIFY(!FRig.flags.CommandIdle);
}

void TestCommandSession::heldSessionRefusesCommandsAndHolds()
{
    // Learns the power state first, because Route is refused while power is unknown. The later
    // clearReceived means only the holder's routes are counted.
    QVERIFY(FRig.session->QueryPower());
    FRig.sim->clearReceived();
    // Slows the first route's answer so that the 50 ms timer fires while Route(2, 2) still waits.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=delay:150")));
    TCommandReply reply;
    TCommandSession::TOutcome foreign = TCommandSession::TOutcome::Ok;
    bool foreignHold = true;
    {
        // A procedure holds the session: its own commands go out, while a click handled inside
        // one of its waits is refused, by a command or by a procedure of its own.
        const TSessionHold hold(*FRig.session);
        QVERIFY(hold.Held());
        QTimer::singleShot(50, this, [&] {
            TCommandReply other;
            foreign =
                FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), other);
            // A second hold taken from inside the wait is refused as well. That refusal adds the
            // second CommandIgnored notice counted below.
            foreignHold = TSessionHold(*FRig.session).Held();
        });
        QCOMPARE(FRig.session->Route(2, 2), TCommandSession::TOutcome::Ok);
        QVERIFY(!FRig.flags.CommandIdle);
        QCOMPARE(FRig.session->Route(3, 3), TCommandSession::TOutcome::Ok);
        // A procedure run by the holder (a status refresh inside a larger one) holds along.
        QVERIFY(TSessionHold(*FRig.session).Held());
        QVERIFY(!FRig.flags.CommandIdle);
    }
    QCOMPARE(foreign, TCommandSession::TOutcome::Busy);
    QVERIFY(!foreignHold);
    QCOMPARE(texts(spNotice).count(SessionText::CommandIgnored), 2);
    // Only the holder's two routes reached the matrix; the foreign command sent nothing.
    QCOMPARE(FRig.sim->receivedFrames().size(), 2);
    QVERIFY(FRig.flags.CommandIdle);
    // Once the hold ends, the mark is idle again and an ordinary command goes out.
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
             TCommandSession::TOutcome::Ok);
}

// Each row pairs two requests whose answers could be confused with each other.
void TestCommandSession::lateAnswerOfAnotherRequestIsDropped_data()
{
    QTest::addColumn<TCommandFrame>("first");
    QTest::addColumn<TCommandFrame>("second");
    QTest::newRow("route read of another output") << Cmd::ReadRoute(1) << Cmd::ReadRoute(2);
    QTest::newRow("power query, then a route read") << Cmd::PowerState() << Cmd::ReadRoute(2);
    QTest::newRow("connection of another input")
        << Cmd::InputConnection(1) << Cmd::InputConnection(2);
}

// A gets a 100 ms wait against a 150 ms delay, so it fails and its answer arrives while B waits.
void TestCommandSession::lateAnswerOfAnotherRequestIsDropped()
{
    QFETCH(TCommandFrame, first);
    QFETCH(TCommandFrame, second);
    QVERIFY(FRig.session->QueryPower());
    FRig.sim->setRoute(1, 5);
    FRig.sim->setRoute(2, 7);
    FRig.sim->setInputConnection(1, 0xFF);
    FRig.sim->setInputConnection(2, 0x00);
    // A's answer comes after A's own wait ended and while B waits; B's comes later still.
    const auto selector = [](const TCommandFrame &f) {
        // The key is the hex of frame bytes 2 and 3. Route reads of different outputs share a key,
        // and so do connection reads of different inputs.
        return QByteArray(f.toByteArray().mid(2, 1).toHex() + ':' +
                          f.toByteArray().mid(3, 1).toHex());
    };
    const bool same = selector(first) == selector(second);
    QVERIFY(FRig.sim->addFault(QString::fromLatin1(selector(first) + "@1=delay:150")));
    QVERIFY(FRig.sim->addFault(
        QString::fromLatin1(selector(second) + (same ? "@2" : "@1") + "=delay:250")));
    FRig.sim->clearReceived();
    TCommandReply a;
    QCOMPARE(FRig.session->SendQuietly(first, a, std::chrono::milliseconds(100)),
             TCommandSession::TOutcome::Failed);
    TCommandReply b;
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Getting ..."), second, b),
             TCommandSession::TOutcome::Ok);
    QVERIFY(b.Ok);
    // The accepted reply echoes B's bytes 2 to 4, which shows it answers B and not A.
    QCOMPARE(b[2], second[2]);
    QCOMPARE(b[3], second[3]);
    QCOMPARE(b[4], second[4]);
    // B was sent once: A's late answer did not end its wait, nor count as an invalid answer.
    QCOMPARE(FRig.sim->receivedFrames().size(), 2);
    // Command byte 0x02 is a route read, so output 2 must show input 7. Otherwise input 2's answer
    // of 0x00 must show as Connected.
    if (second.command() == 0x02)
        QCOMPARE(FRig.session->State().routes[1], 7);
    else
        QCOMPARE(FRig.session->State().inputs[1], TPortState::Connected);
}

// A click that comes while a background read waits is held back until the read ends and is then
// sent. A second click while the first is held back is refused with Busy.
void TestCommandSession::commandWaitsBehindABackgroundRead()
{
    QVERIFY(FRig.session->QueryPower());
    FRig.sim->setRoute(3, 6);
    FRig.sim->clearReceived();
    // The power read answers after 150 ms and the clicked route read after 100 ms. The 300 ms
    // quiet timeout covers the power read.
    QVERIFY(FRig.sim->addFault(QStringLiteral("10:01@1=delay:150")));
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:01@1=delay:100")));
    QSignalSpy power(FRig.session.get(), &TCommandSession::powerChanged);
    TCommandSession::TOutcome clicked = TCommandSession::TOutcome::Failed;
    TCommandSession::TOutcome again = TCommandSession::TOutcome::Ok;
    TCommandReply clickedReply;
    bool readEndedFirst = false;
    // The operator's click comes while the background read waits, a second one while the first
    // waits behind it.
    QTimer::singleShot(30, this, [&] {
        clicked = FRig.session->SendCommand(QStringLiteral("Getting Output3 ..."),
                                            Cmd::ReadRoute(3), clickedReply);
    });
    QTimer::singleShot(60, this, [&] {
        // Checks that no powerChanged has been emitted by 60 ms, which shows the background read
        // was still waiting when the second click came.
        readEndedFirst = power.size() == 1;
        TCommandReply other;
        again = FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), other);
    });
    TCommandReply read;
    QCOMPARE(FRig.session->SendQuietly(Cmd::PowerState(), read, std::chrono::milliseconds(300)),
             TCommandSession::TOutcome::Ok);
    QCOMPARE(clicked, TCommandSession::TOutcome::Ok);
    QCOMPARE(again, TCommandSession::TOutcome::Busy);
    QVERIFY(!readEndedFirst);
    QCOMPARE(read[2], uint8_t(0x10));
    // Byte 6 of the route-read reply carries output 3's input, which was set to 6 just above.
    QCOMPARE(clickedReply[6], uint8_t(6));
    QCOMPARE(FRig.session->State().routes[2], 6);
    QCOMPARE(power.size(), 1);
    // One frame each, the read's first: nothing abandoned, nothing sent twice.
    const QList<QByteArray> frames = FRig.sim->receivedFrames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].mid(2, 2), QByteArray::fromHex("1001"));
    QCOMPARE(frames[1].mid(2, 2), QByteArray::fromHex("0201"));
    // Only the second click was refused; the first one waited and succeeded.
    QCOMPARE(texts(spNotice).count(SessionText::CommandIgnored), 1);
    QVERIFY(FRig.flags.CommandIdle);
}

// The reverse order is handled differently: a background read that fires while a command waits is
// not queued. It returns Busy at once and sends nothing.
void TestCommandSession::backgroundReadWaitsForTheCommand()
{
    QVERIFY(FRig.session->QueryPower());
    FRig.sim->clearReceived();
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=delay:100")));
    TCommandSession::TOutcome read = TCommandSession::TOutcome::Ok;
    // A poll step that fires while an operator's command waits for its reply.
    QTimer::singleShot(30, this, [&] {
        TCommandReply reply;
        read = FRig.session->SendQuietly(Cmd::PowerState(), reply, std::chrono::milliseconds(300));
    });
    QCOMPARE(FRig.session->Route(4, 4), TCommandSession::TOutcome::Ok);
    QCOMPARE(read, TCommandSession::TOutcome::Busy);
    // Waits past the command so that a deferred read would have shown up as a second frame.
    QTest::qWait(50);
    QCOMPARE(FRig.sim->receivedFrames().size(), 1);
}

// Once the matrix reports power off, SendPoweredCommand emits refusedPoweredOff with
// PowerOffRefusal and returns PoweredOff, and no frame goes out.
void TestCommandSession::poweredOffCommandIsRefusedWithNothingSent()
{
    FRig.sim->setPower(false);
    QVERIFY(FRig.session->QueryPower());
    QCOMPARE(FRig.session->State().power, TPower::Off);
    QSignalSpy refused(FRig.session.get(), &TCommandSession::refusedPoweredOff);
    const int sent = framesSent();
    TCommandReply reply;
    QCOMPARE(
        FRig.session->SendPoweredCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
        TCommandSession::TOutcome::PoweredOff);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(), SessionText::PowerOffRefusal);
    QTest::qWait(20);
    QCOMPARE(framesSent(), sent);
    // Once the matrix is known to be on again, the same command goes out.
    QVERIFY(FRig.session->SetPower(true) == TCommandSession::TOutcome::Ok);
    QCOMPARE(
        FRig.session->SendPoweredCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
        TCommandSession::TOutcome::Ok);
}

// On success, the activity panel shows the caller's text and then Done, the notice panel ends
// empty and the idle mark is restored.
void TestCommandSession::textThenDone()
{
    TCommandReply reply;
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(4, 1), reply),
             TCommandSession::TOutcome::Ok);
    QCOMPARE(texts(spActivity), (QStringList{QStringLiteral("Setting..."), SessionText::Done}));
    QCOMPARE(texts(spNotice).last(), QString());
    QVERIFY(FRig.flags.CommandIdle);

    // A failure shows the link's text, never "Done".
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03=drop")));
    // Clears FTexts so the check below sees only the failing send.
    FTexts.clear();
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Setting..."), Cmd::Route(4, 1), reply),
             TCommandSession::TOutcome::Failed);
    QCOMPARE(texts(spActivity),
             (QStringList{QStringLiteral("Setting..."), QStringLiteral("Time out!")}));
    // The idle mark is restored after a failure too.
    QVERIFY(FRig.flags.CommandIdle);
}

void TestCommandSession::routesFollowTheReplies()
{
    QVERIFY(FRig.session->QueryPower()); // routes and queries are powered commands
    QSignalSpy routes(FRig.session.get(), &TCommandSession::routeChanged);
    QSignalSpy changed(FRig.session.get(), &TCommandSession::stateChanged);
    // Route(input 3, output 5) sets the simulator's zero-based routes[4] to 3. routeChanged then
    // carries the output first and the input second, that is {5, 3}.
    QCOMPARE(FRig.session->Route(3, 5), TCommandSession::TOutcome::Ok);
    QCOMPARE(FRig.sim->state().routes[4], uint8_t(3));
    QCOMPARE(FRig.session->State().routes[4], 3);
    QCOMPARE(routes.size(), 1);
    QCOMPARE(routes.first(), (QVariantList{5, 3}));

    FRig.sim->setRoute(2, 7); // changed at the matrix's own panel
    QCOMPARE(FRig.session->ReadRoute(2), std::optional<int>(7));
    QCOMPARE(FRig.session->State().routes[1], 7);
    QCOMPARE(routes.last(), (QVariantList{2, 7}));
    // The route and the refresh read each changed State once, which gives two stateChanged.
    QCOMPARE(changed.size(), 2);
    // The same answer again is announced, but changes nothing.
    QCOMPARE(FRig.session->ReadRoute(2), std::optional<int>(7));
    QCOMPARE(routes.size(), 3);
    QCOMPARE(changed.size(), 2);
}

// A connection byte of 0x00 reads as Connected, 0xFF as NotConnected and any other value as
// Unknown. The second argument selects an output rather than an input.
void TestCommandSession::connectionsFollowTheReplies()
{
    FRig.sim->setInputConnection(3, 0x00);
    FRig.sim->setOutputConnection(6, 0xFF);
    FRig.sim->setInputConnection(1, 0x42);
    QVERIFY(FRig.session->QueryPower());
    QSignalSpy connections(FRig.session.get(), &TCommandSession::connectionChanged);
    QCOMPARE(FRig.session->QueryConnection(3, false), std::optional(TPortState::Connected));
    QCOMPARE(FRig.session->QueryConnection(6, true), std::optional(TPortState::NotConnected));
    QCOMPARE(FRig.session->State().inputs[2], TPortState::Connected);
    QCOMPARE(FRig.session->State().outputs[5], TPortState::NotConnected);
    QCOMPARE(connections.size(), 2);
    // An answer that is neither yes nor no tells nothing.
    QCOMPARE(FRig.session->QueryConnection(1, false), std::optional(TPortState::Unknown));
    QCOMPARE(FRig.session->State().inputs[0], TPortState::Unknown);
    // Input 1 stays Unknown and no connectionChanged is emitted for it.
    QCOMPARE(connections.size(), 2);
}

// Each switch read fills its optional slot, and keysUnlocked maps to the Keys switch. SetSwitch
// writes the simulator, updates State and emits switchChanged once.
void TestCommandSession::switchesFollowTheReplies()
{
    FRig.sim->editState([](mxsim::DeviceState &s) {
        s.ir = false;
        s.keysUnlocked = true;
        s.beeper = false;
        s.apm = true;
    });
    QVERIFY(FRig.session->QueryPower());
    QVERIFY(FRig.session->ReadSwitches());
    const auto &sw = FRig.session->State().switches;
    QCOMPARE(sw[size_t(TSwitch::IR)], std::optional(false));
    QCOMPARE(sw[size_t(TSwitch::Keys)], std::optional(true));
    QCOMPARE(sw[size_t(TSwitch::Beeper)], std::optional(false));
    QCOMPARE(sw[size_t(TSwitch::APM)], std::optional(true));

    QSignalSpy switches(FRig.session.get(), &TCommandSession::switchChanged);
    QCOMPARE(FRig.session->SetSwitch(TSwitch::Beeper, true), TCommandSession::TOutcome::Ok);
    QVERIFY(FRig.sim->state().beeper);
    QCOMPARE(FRig.session->State().switches[size_t(TSwitch::Beeper)], std::optional(true));
    QCOMPARE(switches.size(), 1);
}

void TestCommandSession::refreshFillsTheState()
{
    FRig.sim->editState([](mxsim::DeviceState &s) {
        s.type = 3;
        s.inputs = 8;
        s.outputs = 4;
        s.fwMajor = 2;
        s.fwMinor = 7;
        s.inputConn.fill(0xFF);
        s.inputConn[1] = 0x00;
        s.outputConn.fill(0x00);
        s.outputConn[7] = 0xFF;
        s.ir = false;
    });
    QCOMPARE(FRig.session->RefreshDeviceStatus(), TCommandSession::TRefresh::Done);
    const TDeviceState &state = FRig.session->State();
    QCOMPARE(state.power, TPower::On);
    QVERIFY(state.info);
    // TDeviceInfo holds the type, the input count, the output count and the firmware major and
    // minor versions, in the order set above.
    QCOMPARE(*state.info, (TDeviceInfo{3, 8, 4, 2, 7}));
    for (int n = 1; n <= kPortCount; ++n) {
        QCOMPARE(state.inputs[size_t(n - 1)],
                 n == 2 ? TPortState::Connected : TPortState::NotConnected);
        // Output connection bytes are zero-based, so outputConn[7] is output 8.
        QCOMPARE(state.outputs[size_t(n - 1)],
                 n == 8 ? TPortState::NotConnected : TPortState::Connected);
    }
    QCOMPARE(state.switches[size_t(TSwitch::IR)], std::optional(false));
    QCOMPARE(state.switches[size_t(TSwitch::Keys)], std::optional(true));
    // Power, type, size, version, 16 connections, 4 switches.
    QCOMPARE(framesSent(), 4 + 2 * kPortCount + kSwitchCount);
}

// With the matrix off, the refresh stops after the power query. It sends one frame and leaves info
// empty.
void TestCommandSession::refreshOfAMatrixThatIsOff()
{
    FRig.sim->setPower(false);
    QCOMPARE(FRig.session->RefreshDeviceStatus(), TCommandSession::TRefresh::PoweredOff);
    QCOMPARE(FRig.session->State().power, TPower::Off);
    QVERIFY(!FRig.session->State().info);
    QCOMPARE(framesSent(), 1);
}

void TestCommandSession::forgetDeviceClearsEverything()
{
    QCOMPARE(FRig.session->RefreshDeviceStatus(), TCommandSession::TRefresh::Done);
    QVERIFY(FRig.session->ReadRoute(1));
    // Checks that the refresh and the route read really filled State, so that the reset below has
    // something to clear.
    QVERIFY(FRig.session->State() != TDeviceState());
    QSignalSpy changed(FRig.session.get(), &TCommandSession::stateChanged);
    QSignalSpy power(FRig.session.get(), &TCommandSession::powerChanged);
    FRig.session->ForgetDevice();
    QCOMPARE(FRig.session->State(), TDeviceState());
    // The reset announces itself once as a state change and once as a power change.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(power.size(), 1);
    // Without a known power, a powered command is refused until the matrix is asked again.
    TCommandReply reply;
    QCOMPARE(
        FRig.session->SendPoweredCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
        TCommandSession::TOutcome::PoweredOff);
}

// EnsureConnected reports the link as up. A close from the simulator is then reported through
// linkChanged while no command is running, and no frame is sent.
void TestCommandSession::droppedConnectionIsReportedWhileIdle()
{
    QSignalSpy link(FRig.session.get(), &TCommandSession::linkChanged);
    QVERIFY(FRig.session->EnsureConnected());
    QCOMPARE(link.size(), 1);
    QCOMPARE(link.last().first().toBool(), true);
    // Waits until the simulator has accepted the connection, so that dropConnections closes it.
    QTRY_COMPARE(FRig.sim->tcpConnectionCount(), 1);
    FRig.sim->dropConnections();
    QTRY_COMPARE(link.size(), 2);
    QCOMPARE(link.last().first().toBool(), false);
    QVERIFY(!FRig.session->Connected());
    QCOMPARE(framesSent(), 0);
}

void TestCommandSession::connectionClosedBeforeASendIsReported()
{
    QSignalSpy link(FRig.session.get(), &TCommandSession::linkChanged);
    QVERIFY(FRig.session->EnsureConnected());
    QTRY_COMPARE(FRig.sim->tcpConnectionCount(), 1);
    // The matrix closes while this program is busy elsewhere: the close is first seen by the
    // next command's send, not by an event.
    FRig.sim->dropConnections();
    // qSleep blocks the event loop, unlike qWait, so the close cannot arrive as an event before
    // the send.
    QTest::qSleep(50);
    TCommandReply reply;
    // The send fails on the closed socket, linkChanged then reports the link down, and no frame
    // reaches the simulator.
    QCOMPARE(FRig.session->SendCommand(QStringLiteral("Routing ..."), Cmd::Route(2, 3), reply),
             TCommandSession::TOutcome::Failed);
    QTRY_COMPARE(link.size(), 2);
    QCOMPARE(link.last().first().toBool(), false);
    QVERIFY(!FRig.session->Connected());
    QCOMPARE(framesSent(), 0);
}

// Runs the tests under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestCommandSession)
#include "tst_commandsession.moc"
