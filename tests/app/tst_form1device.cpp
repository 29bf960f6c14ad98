// Power, device information, port connections and the four switches, against the simulator.
#include "formfixture.h"

#include "advancedtab.h"
#include "sessiontexts.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

// Needed so TPortState can be a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(TPortState)

namespace {
// Expected lists use this for retries: a command whose answer keeps failing is sent five times in
// all, as the failure tests expect.
QStringList repeat(const QString &command, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << command;
    return list;
}

// Commands a refresh sends after its status query: three info queries, eight 01:04 and eight 01:05
// queries for the simulated 8x8 matrix's inputs and outputs, then the same four switch reads that
// ReadSwitches sends.
const QStringList kRefreshTail = QStringList{"01:01", "01:02", "01:03"} + repeat("01:04", 8) +
                                 repeat("01:05", 8) +
                                 QStringList{"04:04", "01:0E", "01:0A", "01:0C"};
} // namespace

class TestForm1Device : public QObject {
    Q_OBJECT
private slots:
    void powerButtonFromOffBootsAndRefreshes();
    void powerButtonWhenOnSwitchesOff();
    void powerButtonFailures_data();
    void powerButtonFailures();
    void deviceStatusWhileOffConnectsAndStops();
    void deviceLabels_data();
    void deviceLabels();
    void refreshStopsAtFailingInfoQuery();
    void connectionLabel_data();
    void connectionLabel();
    void switchClick_data();
    void switchClick();
    void switchClickWhileOffIsRefused();
    void secondCommandIsIgnoredAndSwitchComesBack();
    void advancedTabReadsSwitchesWithoutSendingThem();
    void switchReadStopsAtFirstFailure();
    void outputConnection_data();
    void outputConnection();
};

void TestForm1Device::powerButtonFromOffBootsAndRefreshes()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    // Powered off after startAll, so the click takes the power-on path.
    f.sim->setPower(false);
    f.form->General().bbPower->click();

    // Status, power-on, status; the refresh then starts with its own status query.
    QCOMPARE(f.commands(), QStringList({"10:01", "10:02", "10:01", "10:01"}) + kRefreshTail);
    // The second frame is the power command; 0x000F turns power on, and the off path below sends
    // 0x00F0.
    QCOMPARE(TFormFixture::param1(f.sim->receivedFrames()[1]), uint16_t(0x000F));
    QVERIFY(f.sim->state().power);
    QVERIFY(f.form->PowerOn());
    QVERIFY(f.form->General().bbPower->Glyph() == TPowerGlyph::On);
    QCOMPARE(f.panel(spNotice), AppText::MatrixPowerOn);
    QCOMPARE(f.panel(spConnection), QStringLiteral("127.0.0.1: Connected"));
    QCOMPARE(f.form->General().lblDevice->text(), QStringLiteral("Device: HDMI Matrix, 8x8"));
    QCOMPARE(f.form->General().lblVersion->text(), QStringLiteral("Version: 1.10"));
    QVERIFY(f.dialogs.shown().empty());
}

// The off path sends status, power-off, status and no refresh follows.
void TestForm1Device::powerButtonWhenOnSwitchesOff()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.form->General().bbPower->click();
    QCOMPARE(f.commands(), QStringList({"10:01", "10:02", "10:01"}));
    QCOMPARE(TFormFixture::param1(f.sim->receivedFrames()[1]), uint16_t(0x00F0));
    QVERIFY(!f.sim->state().power);
    QVERIFY(f.form->General().bbPower->Glyph() == TPowerGlyph::Off);
    QCOMPARE(f.panel(spNotice), AppText::MatrixPowerOff);
}

// fault is a simulator rule that fails every answer to one command; sent is every command the form
// sends; glyph is an int because the column holds the enum's value.
void TestForm1Device::powerButtonFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<QString>("notice");
    // A refused power-on: no second status query, the state stays off.
    QTest::newRow("power-on refused")
        << "10:02=status:FF" << (QStringList{"10:01"} + repeat("10:02", 5)) << int(TPowerGlyph::Off)
        << AppText::MatrixPowerOff;
    // A failed status query: state unknown, nothing else happens.
    QTest::newRow("status query fails")
        << "10:01=status:FF" << repeat("10:01", 5) << int(TPowerGlyph::Init) << QString();
}

// Either failure leaves PowerOn false, shows "Send data failed!" and restores CommandIdle.
void TestForm1Device::powerButtonFailures()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, sent);
    QFETCH(int, glyph);
    QFETCH(QString, notice);
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->setPower(false);
    QVERIFY(f.sim->addFault(fault));
    f.form->General().bbPower->click();
    QCOMPARE(f.commands(), sent);
    QVERIFY(!f.form->PowerOn());
    QCOMPARE(int(f.form->General().bbPower->Glyph()), glyph);
    QCOMPARE(f.panel(spNotice), notice);
    QCOMPARE(f.panel(spActivity), QStringLiteral("Send data failed!"));
    QVERIFY(f.form->Flags().CommandIdle);
}

// Clicking the status button while disconnected connects on demand; the single status query finds
// the matrix off, so a dialog is shown and no refresh is made.
void TestForm1Device::deviceStatusWhileOffConnectsAndStops()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->setPower(false);
    QVERIFY(!f.form->COMControl().Connected());
    f.form->General().btnGetDevStatus->click();
    QVERIFY(f.form->COMControl().Connected());
    QCOMPARE(f.commands(), QStringList{"10:01"});
    QCOMPARE(f.dialogs.texts(), QStringList{AppText::PowerOffRefresh});
    QVERIFY(f.form->General().bbPower->Glyph() == TPowerGlyph::Off);
    QCOMPARE(f.form->General().lblDevice->text(), QStringLiteral("Device: Not known"));
}

// Types 1 to 3 have names, with 3 naming both kinds; other values print as "Unknown type N". The
// minor version is printed without padding, as in 1.5 and 2.0.
void TestForm1Device::deviceLabels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("version");
    QTest::newRow("HDMI 8x8, 1.10") << 1 << 8 << 8 << 1 << 10 << "Device: HDMI Matrix, 8x8"
                                    << "Version: 1.10";
    QTest::newRow("HDBT 4x2, 1.5") << 2 << 4 << 2 << 1 << 5 << "Device: HDBT Matrix, 4x2"
                                   << "Version: 1.5";
    QTest::newRow("both kinds") << 3 << 8 << 8 << 2 << 0 << "Device: HDMI+HDBT Matrix, 8x8"
                                << "Version: 2.0";
    QTest::newRow("type 7 has no name") << 7 << 8 << 8 << 1 << 10 << "Device: Unknown type 7, 8x8"
                                        << "Version: 1.10";
    QTest::newRow("type 0 has no name") << 0 << 8 << 8 << 1 << 10 << "Device: Unknown type 0, 8x8"
                                        << "Version: 1.10";
}

void TestForm1Device::deviceLabels()
{
    QFETCH(int, type);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, device);
    QFETCH(QString, version);
    TFormFixture f;
    QVERIFY(f.startAll());
    // Changes the simulator's state in place before the refresh reads it.
    f.sim->editState([&](mxsim::DeviceState &s) {
        s.type = uint8_t(type);
        s.inputs = uint8_t(inputs);
        s.outputs = uint8_t(outputs);
        s.fwMajor = uint8_t(major);
        s.fwMinor = uint8_t(minor);
    });
    f.form->DeviceStatus().RefreshDeviceStatus();
    QCOMPARE(f.form->General().lblDevice->text(), device);
    QCOMPARE(f.form->General().lblVersion->text(), version);
}

// 01:02 fails five times and nothing else is sent, so the device label and the input labels keep
// "Not known".
void TestForm1Device::refreshStopsAtFailingInfoQuery()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    QVERIFY(f.sim->addFault(QStringLiteral("01:02=status:FF")));
    f.form->DeviceStatus().RefreshDeviceStatus();
    QCOMPARE(f.commands(), QStringList({"10:01", "01:01"}) + repeat("01:02", 5));
    QCOMPARE(f.form->General().lblDevice->text(), QStringLiteral("Device: Not known"));
    QCOMPARE(f.form->General().FindInfoLabel(41)->text(), QStringLiteral("Input1: Not known"));
}

void TestForm1Device::connectionLabel_data()
{
    QTest::addColumn<int>("second"); // byte 6 of the second refresh's input 3 answer
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("00 connected") << 0x00 << QString() << "Input3: Connected" << true;
    QTest::newRow("FF not connected") << 0xFF << QString() << "Input3: Not connected" << false;
    QTest::newRow("01 leaves the label") << 0x01 << QString() << "Input3: Connected" << true;
    // Counted from the rule's start: input 3's five attempts are items 3 to 7.
    QTest::newRow("failed query: not known, bold kept") << 0x00 << "01:04@3-7=status:FF"
                                                        << "Input3: Not known" << true;
}

// The first refresh sets input 3 to connected and output 5 to not connected; the second refresh
// uses the row's value, to show how the label changes from that starting point.
void TestForm1Device::connectionLabel()
{
    QFETCH(int, second);
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->setInputConnection(3, 0x00);
    f.sim->setOutputConnection(5, 0xFF);
    f.form->DeviceStatus().RefreshDeviceStatus();
    QLabel *input3 = f.form->General().FindInfoLabel(43);
    QCOMPARE(input3->text(), QStringLiteral("Input3: Connected"));
    QVERIFY(input3->font().bold());
    QCOMPARE(f.form->General().FindInfoLabel(85)->text(), QStringLiteral("Output5: Not connected"));

    f.sim->setInputConnection(3, uint8_t(second));
    if (!fault.isEmpty())
        QVERIFY(f.sim->addFault(fault));
    // Clears the record so that commands() holds only the second refresh.
    f.sim->clearReceived();
    f.form->DeviceStatus().RefreshDeviceStatus();
    QCOMPARE(input3->text(), text);
    QCOMPARE(input3->font().bold(), bold);
    // The refresh went on to the outputs and the switches.
    QCOMPARE(f.commands().last(), QStringLiteral("01:0C"));
}

// Each row is one switch, the radio button to check, the single command expected, and the activity
// text shown while it is sent; Keys off means the panel keys are locked.
void TestForm1Device::switchClick_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("IR off") << int(TSwitch::IR) << false << "04:03"
                            << "Disable IR control ...";
    QTest::newRow("keys lock") << int(TSwitch::Keys) << false << "01:0F"
                               << "Lock Keys on panel ...";
    QTest::newRow("beeper off") << int(TSwitch::Beeper) << false << "01:0D"
                                << "Disable Beeper control ...";
    QTest::newRow("APM on") << int(TSwitch::APM) << true << "01:0B"
                            << "Set APM ON ...";
}

void TestForm1Device::switchClick()
{
    QFETCH(int, which);
    QFETCH(bool, on);
    QFETCH(QString, command);
    QFETCH(QString, text);
    TFormFixture f;
    QVERIFY(f.startAll());
    // The power state must be known as on first, or the switch is refused as in
    // switchClickWhileOffIsRefused.
    QVERIFY(f.form->Session().QueryPower());
    f.sim->clearReceived();
    QString textWhileSent;
    // itemReceived fires while the command is in flight, so this captures the activity text before
    // it is replaced by Done.
    QObject::connect(f.sim.get(), &mxsim::Simulator::itemReceived, f.form.get(),
                     [&] { textWhileSent = f.panel(spActivity); });

    const TSwitchBox &sw = f.form->Advanced().Switch(TSwitch(which));
    (on ? sw.on : sw.off)->setChecked(true);
    QCOMPARE(f.commands(), QStringList{command});
    QCOMPARE(TFormFixture::param1(f.sim->receivedFrames()[0]), uint16_t(on ? 0x000F : 0x00F0));
    QCOMPARE(textWhileSent, text);
    QCOMPARE(f.panel(spActivity), AppText::Done);
    QVERIFY(sw.on->isEnabled() && sw.off->isEnabled());
    const mxsim::DeviceState state = f.sim->state();
    // Indexed by int(TSwitch), so the entries follow the enum order IR, Keys, Beeper, APM.
    const std::array<bool, kSwitchCount> now{state.ir, state.keysUnlocked, state.beeper, state.apm};
    QCOMPARE(now[size_t(which)], on);

    // Clicking the button that is already checked sends nothing.
    f.sim->clearReceived();
    (on ? sw.on : sw.off)->click();
    QVERIFY(f.commands().isEmpty());
}

// Without QueryPower the form takes the matrix as off: the dialog refuses the switch, nothing is
// sent and the buttons stay usable.
void TestForm1Device::switchClickWhileOffIsRefused()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    const TSwitchBox &ir = f.form->Advanced().Switch(TSwitch::IR);
    ir.off->setChecked(true);
    QCOMPARE(f.dialogs.texts(), QStringList{SessionText::PowerOffRefusal});
    QVERIFY(f.commands().isEmpty());
    QVERIFY(ir.off->isEnabled() && ir.on->isEnabled());
}

void TestForm1Device::secondCommandIsIgnoredAndSwitchComesBack()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    QVERIFY(f.form->Session().QueryPower());
    // Delays the answer to 01:0E by 300 ms, keeping ReadSwitches busy while the click lands.
    QVERIFY(f.sim->addFault(QStringLiteral("01:0E=delay:300")));
    const TSwitchBox &ir = f.form->Advanced().Switch(TSwitch::IR);
    QString noticeAfterClick;
    bool disabledAfterClick = false;
    QObject::connect(f.sim.get(), &mxsim::Simulator::itemReceived, f.form.get(), [&] {
        // Reacts once, as soon as 01:0E has arrived; the empty-notice check stops a second
        // scheduling after the click ran.
        if (f.commands().endsWith(QStringLiteral("01:0E")) && noticeAfterClick.isEmpty())
            QTimer::singleShot(0, f.form.get(), [&] {
                ir.off->click();
                noticeAfterClick = f.panel(spNotice);
                disabledAfterClick = !ir.off->isEnabled() && !ir.on->isEnabled();
            });
    });
    f.form->Session().ReadSwitches();

    QCOMPARE(noticeAfterClick, SessionText::CommandIgnored);
    QVERIFY(disabledAfterClick);
    // 04:03 is the IR-off command, as in switchClick.
    QVERIFY2(!f.commands().contains(QStringLiteral("04:03")), "an ignored command sends nothing");
    // The switches come back once the running transaction has ended.
    QTRY_VERIFY(ir.off->isEnabled() && ir.on->isEnabled());
}

void TestForm1Device::advancedTabReadsSwitchesWithoutSendingThem()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    f.sim->editState([](mxsim::DeviceState &s) {
        s.ir = false;
        s.keysUnlocked = false;
        s.beeper = true;
        s.apm = true;
    });
    QTabWidget &tabs = f.form->Tabs();

    // While the matrix is taken as off, showing the tab reads nothing.
    tabs.setCurrentIndex(int(TForm1::TTab::Advanced));
    QVERIFY(f.commands().isEmpty());
    tabs.setCurrentIndex(int(TForm1::TTab::General));

    QVERIFY(f.form->Session().QueryPower());
    f.sim->clearReceived();
    tabs.setCurrentIndex(int(TForm1::TTab::Advanced));
    // Once power is known as on, showing the tab sends the four switch reads in this order and
    // sets the radio buttons from the answers.
    QCOMPARE(f.commands(), QStringList({"04:04", "01:0E", "01:0A", "01:0C"}));
    const TAdvancedTab &adv = f.form->Advanced();
    QVERIFY(adv.Switch(TSwitch::IR).off->isChecked());
    QVERIFY(adv.Switch(TSwitch::Keys).off->isChecked());
    QVERIFY(adv.Switch(TSwitch::Beeper).on->isChecked());
    QVERIFY(adv.Switch(TSwitch::APM).on->isChecked());
    // The APM box is not visible even though APM is read.
    QVERIFY(!adv.Switch(TSwitch::APM).box->isVisible());
}

void TestForm1Device::switchReadStopsAtFirstFailure()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    QVERIFY(f.form->Session().QueryPower());
    f.sim->editState([](mxsim::DeviceState &s) {
        s.ir = false;
        s.apm = true;
    });
    QVERIFY(f.sim->addFault(QStringLiteral("01:0E=status:FF")));
    f.sim->clearReceived();
    f.form->Session().ReadSwitches();
    // 04:04 succeeds, 01:0E fails five times, and the remaining reads are not sent.
    QCOMPARE(f.commands(), QStringList{"04:04"} + repeat("01:0E", 5));
    QVERIFY(f.form->Advanced().Switch(TSwitch::IR).off->isChecked());
    // The simulator has APM on, so a checked off button shows APM was never read.
    QVERIFY2(f.form->Advanced().Switch(TSwitch::APM).off->isChecked(),
             "APM is not read after the failure");
}

// value is the simulator's raw connection byte for output 6; answered says whether QueryConnection
// returns a value at all.
void TestForm1Device::outputConnection_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<TPortState>("result");
    QTest::newRow("display present") << 0x00 << QString() << true << TPortState::Connected;
    QTest::newRow("no display") << 0xFF << QString() << true << TPortState::NotConnected;
    QTest::newRow("odd answer tells nothing") << 0x01 << QString() << true << TPortState::Unknown;
    QTest::newRow("query failed") << 0x00 << "01:05=status:FF" << false << TPortState::Unknown;
}

void TestForm1Device::outputConnection()
{
    QFETCH(int, value);
    QFETCH(QString, fault);
    QFETCH(bool, answered);
    QFETCH(TPortState, result);
    TFormFixture f;
    QVERIFY(f.startAll());
    QVERIFY(f.form->Session().QueryPower());
    f.sim->setOutputConnection(6, uint8_t(value));
    if (!fault.isEmpty())
        QVERIFY(f.sim->addFault(fault));
    // true queries an output: the failure row faults 01:05, and the value was set with
    // setOutputConnection.
    const std::optional<TPortState> state = f.form->Session().QueryConnection(6, true);
    QCOMPARE(state.has_value(), answered);
    // value_or maps a missing answer to Unknown, so the has_value check above tells a failed query
    // from an odd answer.
    QCOMPARE(state.value_or(TPortState::Unknown), result);
    // The last frame's first parameter is the port number asked about.
    QCOMPARE(TFormFixture::param1(f.sim->receivedFrames().last()), uint16_t(6));
}

// QTEST_MAIN provides main(), and the moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestForm1Device)
#include "tst_form1device.moc"
