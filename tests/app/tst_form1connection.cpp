// Control mode, the COM port list and the connect/disconnect toggle, over a real pty and TCP.
#include "formfixture.h"

#include "advancedtab.h"
#include "clocktext.h"
#include "porttagtab.h"
#include "profilefile.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTcpServer>

namespace {
// The simulator reports this MAC: the form's CurrentDeviceMAC is compared with it, and it appears
// in the name of the LAN tag section the form loads.
const QString kSimMAC = QStringLiteral("02-4D-58-00-00-01");

// Collects every item text in display order, so a test can compare the whole combo box content
// with one QCOMPARE.
QStringList entries(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Mode=0 selects COM control: a form made from these settings starts with rbCOMMode checked and
// the named port selected.
QString comSettings(const QString &port)
{
    return QStringLiteral("[Control mode]\nMode=0\n[COM port]\nName=%1\n").arg(port);
}

// Binds an ephemeral localhost port only to learn a number nobody listens on, so a TCP connect to
// it is refused; if listen fails, serverPort returns 0.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // free again once the server is gone
}
} // namespace

// Each private slot is one Qt Test function; a slot ending in _data fills the rows that the
// same-named test reads with QFETCH.
class TestForm1Connection : public QObject {
    Q_OBJECT
private slots:
    void comModeOverPty();
    void connectFailures_data();
    void connectFailures();
    void modeSwitchWhileConnectedDisconnectsFirst();
    void clickingTheSelectedModeDoesNothing();
    void comListKeepsItsOwnEnabledState();
    void portList_data();
    void portList();
    void unpluggingAdapters();
    void clockTickPollsPortsAndShowsTime();
};

// Connects and disconnects over the simulator's pty with the one toggle button, checking the
// status panels, the button text, the open and closed images, and that the port list is locked
// only while connected.
void TestForm1Connection::comModeOverPty()
{
    TFormFixture f;
    // The true argument is used where a test needs the simulator's pty path.
    QVERIFY(f.startSim(true));
    const QString pty = f.sim->ptyPath();
    f.writeSettings(comSettings(pty));
    f.makeForm();
    QVERIFY(f.show());

    TGeneralTab &g = f.form->General();
    QVERIFY(g.rbCOMMode->isChecked());
    QCOMPARE(g.cbCOMList->currentText(), pty);
    g.btnConnect->click();
    QVERIFY(f.form->COMControl().Connected());
    QCOMPARE(f.panel(spConnection), pty + QStringLiteral(": Connected"));
    // A successful connect leaves the activity panel empty.
    QCOMPARE(f.panel(spActivity), QString());
    QCOMPARE(g.btnConnect->text(), QStringLiteral("&Disconnect"));
    QVERIFY(g.imgOpen->isVisible() && !g.imgClose->isVisible());
    QVERIFY(!g.cbCOMList->isEnabled());

    // A command sent after the connect reaches the simulator through the pty, not TCP.
    QVERIFY(f.form->Session().QueryPower());
    QCOMPARE(f.sim->received().last().endpoint, QStringLiteral("pty"));

    // The same button now disconnects.
    g.btnConnect->click();
    QVERIFY(!f.form->COMControl().Connected());
    QCOMPARE(f.panel(spConnection), QStringLiteral("Disconnect"));
    QCOMPARE(g.btnConnect->text(), QStringLiteral("&Connect"));
    QVERIFY(!g.imgOpen->isVisible() && g.imgClose->isVisible());
    QVERIFY(g.cbCOMList->isEnabled());
    // Closing the form writes the settings back, so the file must still name the pty as the COM
    // port.
    QVERIFY(f.form->close());
    QVERIFY(f.readSettings().contains(QStringLiteral("[COM port]\nName=") + pty));
}

// One row per transport; text is what the activity panel must show after the failed on-demand
// connect.
void TestForm1Connection::connectFailures_data()
{
    QTest::addColumn<bool>("com");
    QTest::addColumn<QString>("text");
    QTest::newRow("TCP refused") << false << "Connect 127.0.0.1 failed";
    QTest::newRow("COM cannot open") << true << "Open COM [/dev/mx-no-such-port] failed";
}

void TestForm1Connection::connectFailures()
{
    QFETCH(bool, com);
    QFETCH(QString, text);
    TFormFixture f;
    f.writeSettings(com ? comSettings(QStringLiteral("/dev/mx-no-such-port"))
                        : TFormFixture::tcpSettings());
    f.makeForm();
    // Points TCP at a closed port so the LAN row's connect is refused.
    f.form->COMControl().setDevicePort(closedPort());
    // The port source reports the missing device, so the COM list keeps the configured name and
    // the failure comes from opening it.
    f.form->Connection().setPortSource(
        [] { return QStringList{QStringLiteral("/dev/mx-no-such-port")}; });
    QVERIFY(f.show());

    // A command connects on demand; when that fails it gives up without a message of its own.
    QVERIFY(!f.form->Session().QueryPower());
    QCOMPARE(f.panel(spActivity), text);
    QVERIFY(f.form->Flags().BlinkPhase);
    QCOMPARE(f.panel(spConnection), QStringLiteral("Disconnect"));
    QVERIFY(f.form->General().imgClose->isVisible());
    // The power state was never learned, so the power button keeps its Init glyph.
    QVERIFY(f.form->General().bbPower->Glyph() == TPowerGlyph::Init);
    QVERIFY(f.dialogs.shown().empty());
    // CommandIdle must be true again, or the next command would not run.
    QVERIFY(f.form->Flags().CommandIdle);
}

// Switches mode while connected over TCP: the connection must be closed before the tag set is
// cleared and the other mode's set is loaded.
void TestForm1Connection::modeSwitchWhileConnectedDisconnectsFirst()
{
    TFormFixture f;
    QVERIFY(f.startSim());
    f.writeSettings(TFormFixture::tcpSettings());
    f.makeForm();
    // The network-module groups of the Advanced tab follow the COM group.
    auto *modInfo = f.form->Advanced().findChild<QGroupBox *>(QStringLiteral("gbTCPModInfo"));
    auto *reset = f.form->Advanced().findChild<QPushButton *>(QStringLiteral("btnReset"));
    QVERIFY(modInfo && reset);
    // Each connection keeps its own tag set; the first input's tag names the set's section, so
    // the fields say which set was loaded.
    {
        // Scoped so the file is flushed and released before the form reads these sections on the
        // mode switches.
        TProfileFile ini(f.settingsPath());
        for (const TControlMode mode : {TControlMode::cmCOM, TControlMode::cmLAN}) {
            const QString section = TPortTagTab::InputSection(mode, kSimMAC);
            // Stores the section name as In1's tag, so a load shows which section was read; for
            // cmLAN that is "Tag of Input - TCP:" followed by the MAC.
            ini.WriteString(section, QStringLiteral("In1"), section);
        }
        QVERIFY(ini.Flush());
    }
    QStringList tagCalls;
    TPortTagTab &tags = f.form->PortTags();
    // Records each tag change as a clear or a load, and whether the port was still connected at
    // that moment.
    connect(&tags, &TPortTagTab::tagsChanged, this, [&] {
        const QString set = tags.InputTag(1);
        tagCalls << (set.isEmpty() ? QStringLiteral("clear") : QStringLiteral("load ") + set) +
                        (f.form->COMControl().Connected() ? QStringLiteral(", connected")
                                                          : QStringLiteral(", closed"));
    });
    QVERIFY(f.show());
    QCOMPARE(f.form->CurrentDeviceMAC(), kSimMAC);
    QVERIFY(!modInfo->isEnabled());
    QVERIFY(f.form->Session().EnsureConnected());
    // The simulator sees the TCP connection asynchronously, so the count is polled.
    QTRY_COMPARE(f.sim->tcpConnectionCount(), 1);
    // Drops the tag changes made while showing, so only those from the mode switch are compared.
    tagCalls.clear();

    f.form->General().rbCOMMode->click();
    QVERIFY(f.form->COMControl().ControlMode() == TControlMode::cmCOM);
    QCOMPARE(tagCalls, QStringList({"clear, closed", "load Tag of Input - COM, closed"}));
    // Waits for the simulator to notice that the TCP connection closed.
    QTRY_COMPARE(f.sim->tcpConnectionCount(), 0);
    TGeneralTab &g = f.form->General();
    QVERIFY(!g.gbLANMode->isEnabled());
    // A disabled mode group is drawn with grey text (128, 128, 128); the enabled one with black.
    QCOMPARE(g.gbLANMode->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    QVERIFY(g.gbCOMMode->isEnabled());
    QCOMPARE(g.gbCOMMode->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(modInfo->isEnabled() && reset->isEnabled());
    QCOMPARE(modInfo->palette().color(QPalette::WindowText), QColor(Qt::black));

    tagCalls.clear();
    g.rbLANMode->click();
    QVERIFY(f.form->COMControl().ControlMode() == TControlMode::cmLAN);
    QCOMPARE(tagCalls,
             QStringList({"clear, closed", "load Tag of Input - TCP:02-4D-58-00-00-01, closed"}));
    QVERIFY(!modInfo->isEnabled());
    QCOMPARE(modInfo->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

// rbLANMode is the mode startAll leaves selected, so clicking it must neither reload tags nor drop
// the connection.
void TestForm1Connection::clickingTheSelectedModeDoesNothing()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    int tagCalls = 0;
    connect(&f.form->PortTags(), &TPortTagTab::tagsChanged, this, [&] { ++tagCalls; });
    QVERIFY(f.form->Session().EnsureConnected());
    f.form->General().rbLANMode->click();
    QCOMPARE(tagCalls, 0);
    QVERIFY(f.form->COMControl().Connected());
}

void TestForm1Connection::comListKeepsItsOwnEnabledState()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    TGeneralTab &g = f.form->General();
    g.btnConnect->click();
    QVERIFY(f.form->COMControl().Connected());
    // In TCP mode the connection panel names the host address.
    QCOMPARE(f.panel(spConnection), QStringLiteral("127.0.0.1: Connected"));
    g.btnConnect->click();
    QVERIFY(!f.form->COMControl().Connected());
    // The list itself is enabled; its greyed group keeps it out of reach in TCP mode.
    QVERIFY(g.cbCOMList->isEnabledTo(g.gbCOMMode));
    QVERIFY(!g.cbCOMList->isEnabled());
}

// before is what the port source reports at show, after is what it reports at the refresh, shown
// is the expected list content.
void TestForm1Connection::portList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("shown");
    // Names differing only in case count as one port, and the first spelling is kept: TTYUSB1 is
    // dropped after ttyUSB1.
    QTest::newRow("same port twice gives one entry")
        << QStringList{"ttyUSB0"} << QStringList{"ttyUSB1", "TTYUSB1", "ttyUSB0"}
        << QStringList{"ttyUSB1", "ttyUSB0"};
    // The same ports in another order leave the existing entries in their old order.
    QTest::newRow("another order is no change")
        << QStringList{"ttyUSB0", "ttyUSB1"} << QStringList{"ttyUSB1", "ttyUSB0"}
        << QStringList{"ttyUSB0", "ttyUSB1"};
    QTest::newRow("all gone") << QStringList{"ttyUSB0"} << QStringList{} << QStringList{};
}

void TestForm1Connection::portList()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, shown);
    TFormFixture f;
    f.makeForm();
    QStringList present = before;
    // The lambda captures present by reference, so reassigning present changes what the next
    // refresh sees.
    f.form->Connection().setPortSource([&] { return present; });
    QVERIFY(f.show());
    present = after;
    f.form->Connection().RefreshComPortList();
    QCOMPARE(entries(f.form->General().cbCOMList), shown);
}

void TestForm1Connection::unpluggingAdapters()
{
    TFormFixture f;
    QVERIFY(f.startSim(true));
    const QString pty = f.sim->ptyPath();
    f.writeSettings(comSettings(pty));
    f.makeForm();
    // The pty sits between two names that are not real devices.
    QStringList present{QStringLiteral("ttyUSB7"), pty, QStringLiteral("ttyUSB9")};
    f.form->Connection().setPortSource([&] { return present; });
    QVERIFY(f.show());
    TGeneralTab &g = f.form->General();
    QCOMPARE(g.cbCOMList->currentText(), pty);
    g.btnConnect->click();
    QVERIFY(f.form->COMControl().Connected());

    // Another adapter goes: the list is rebuilt, the open port stays selected and open.
    present = QStringList{QStringLiteral("ttyUSB7"), pty};
    f.form->Connection().RefreshComPortList();
    // The rebuilt list follows the source's order.
    QCOMPARE(entries(g.cbCOMList), present);
    QCOMPARE(g.cbCOMList->currentText(), pty);
    QVERIFY(f.form->COMControl().Connected());

    // The open port's adapter goes: disconnect, and the first port left is selected.
    present = QStringList{QStringLiteral("ttyUSB7")};
    // The selected port's name is gone from the source, so the refresh must close the port.
    f.form->Connection().RefreshComPortList();
    QVERIFY(!f.form->COMControl().Connected());
    QCOMPARE(f.panel(spConnection), QStringLiteral("Disconnect"));
    QCOMPARE(g.cbCOMList->currentText(), QStringLiteral("ttyUSB7"));
}

// No explicit refresh is made: the new port must show up from the clock timer's polling within the
// 3000 ms timeout.
void TestForm1Connection::clockTickPollsPortsAndShowsTime()
{
    TFormFixture f;
    f.makeForm();
    QStringList present;
    f.form->Connection().setPortSource([&] { return present; });
    QVERIFY(f.show());
    QVERIFY(f.form->Clock().isActive());
    present = QStringList{QStringLiteral("ttyACM0")};
    QTRY_COMPARE_WITH_TIMEOUT(f.form->General().cbCOMList->count(), 1, 3000);
    const QString shown = f.panel(spClock);
    const QDateTime now = QDateTime::currentDateTime();
    // One minute back is also accepted, in case the minute changed between the tick that wrote the
    // panel and the reading of now.
    QVERIFY2(shown == ClockText(now) || shown == ClockText(now.addSecs(-60)), qPrintable(shown));
}

// QTEST_MAIN provides main(), and the moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestForm1Connection)
#include "tst_form1connection.moc"
