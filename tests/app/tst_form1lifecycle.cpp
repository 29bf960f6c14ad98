// The main window's life: first start, the settings file, the tab guard, the close query and the
// reactions to the link controller's notifications.
#include "formfixture.h"

#include "notifications.h"
#include "porttagtab.h"
#include "profilefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Each slot builds its own TFormFixture, so no test shares a window, a settings file or a
// simulator with another.
class TestForm1Lifecycle : public QObject {
    Q_OBJECT
private slots:
    void firstRunStartsInTcpModeAndWritesTheFile();
    void storedMode_data();
    void storedMode();
    void storedValuesSurviveTheSave();
    void everyLineEndKeepsEverySetting_data();
    void everyLineEndKeepsEverySetting();
    void refusedWriteIsReportedOnce();
    void unwritableFolderStopsTheStart();
    void tabGuard_data();
    void tabGuard();
    void closingWhenIdleAsksNothing();
    void closingWhileConnectingIsRefused();
    void closingWhileBusy_data();
    void closingWhileBusy();
    void notificationTexts_data();
    void notificationTexts();
    void progressIsPassedOn();
};

// A first start with no settings file comes up in TCP mode, with no dialog, and writes a complete
// file as part of being shown.
void TestForm1Lifecycle::firstRunStartsInTcpModeAndWritesTheFile()
{
    TFormFixture f;
    f.makeForm();
    // Only show() may create the file; makeForm() alone must leave the folder empty, or the check
    // below on the written text would prove nothing.
    QVERIFY(!QFile::exists(f.settingsPath()));
    QVERIFY(f.show());

    QCOMPARE(f.form->windowTitle(), QStringLiteral("8x8 HDMI Matrix Controller - ver6.50"));
    QCOMPARE(f.form->size(), QSize(1025, 580));
    QCOMPARE(f.form->Tabs().currentIndex(), int(TForm1::TTab::General));
    QVERIFY(f.form->General().rbLANMode->isChecked());
    QVERIFY(f.form->COMControl().ControlMode() == TControlMode::cmLAN);
    QVERIFY(!f.form->General().cbDisplayTag->isChecked());
    QCOMPARE(f.panel(spConnection), QStringLiteral("Disconnect"));
    QVERIFY(f.dialogs.shown().empty());
    // Creation hides the merge box for good and drops the last EDID mode.
    auto *merge = f.form->findChild<QWidget *>(QStringLiteral("gbMergeFW"));
    QVERIFY(merge && !merge->isEnabled() && merge->isHidden());
    auto *modes = f.form->findChild<QComboBox *>(QStringLiteral("cbEDIDMode"));
    QVERIFY(modes && modes->count() > 0);
    QCOMPARE(modes->findText(QStringLiteral("Auto EDID")), -1);

    // The file is read right after show(), so every section found here was written by the start
    // itself and not by a later close.
    const QString text = f.readSettings();
    QVERIFY2(text.contains(QLatin1String("[WARNING]\nNOTE=DON'T MODIFY THIS FILE MANUALLY!")),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("[Control mode]\nMode=1")));
    QVERIFY(text.contains(QLatin1String("[Display tag]\nValue=0")));
    QVERIFY(text.contains(QLatin1String("MAC ID B1=18\nMAC ID B2=98\nMAC ID B3=66")));
    QVERIFY2(!text.contains(QLatin1String("[COM port]")), "an empty port list writes no port");
}

// Only a value that reads as zero selects COM, and "0x0" counts as zero too; text that is not a
// number and an empty value both fall back to TCP.
void TestForm1Lifecycle::storedMode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("com");
    QTest::newRow("0 is COM") << "0" << true;
    QTest::newRow("1 is TCP") << "1" << false;
    QTest::newRow("not a number is TCP") << "abc" << false;
    QTest::newRow("hexadecimal zero is COM") << "0x0" << true;
    QTest::newRow("empty is TCP") << "" << false;
}

void TestForm1Lifecycle::storedMode()
{
    QFETCH(QString, value);
    QFETCH(bool, com);
    TFormFixture f;
    f.writeSettings(QStringLiteral("[Control mode]\nMode=%1\n").arg(value));
    f.makeForm();
    QVERIFY(f.show());
    QCOMPARE(f.form->General().rbCOMMode->isChecked(), com);
    QCOMPARE(f.form->General().rbLANMode->isChecked(), !com);
    QCOMPARE(f.form->COMControl().ControlMode() == TControlMode::cmCOM, com);
    QCOMPARE(f.form->General().gbCOMMode->isEnabled(), com);
    QCOMPARE(f.form->General().gbLANMode->isEnabled(), !com);
    // The save during show() writes the mode back as 0 or 1, so a row stored as "abc" comes out as
    // Mode=1 and "0x0" comes out as Mode=0.
    QVERIFY(f.readSettings().contains(QStringLiteral("Mode=%1").arg(com ? 0 : 1)));
}

// Stored values that the window cannot check, a port that is not in the list and an empty MAC
// byte, must come through a load and a save unchanged.
void TestForm1Lifecycle::storedValuesSurviveTheSave()
{
    TFormFixture f;
    f.writeSettings(QStringLiteral("[COM port]\nName=ttyGone7\n[Display tag]\nValue=1\n"
                                   "[MAC ID Bytes]\nMAC ID B1=0A\nMAC ID B2=0B\nMAC ID B3=\n"));
    f.makeForm();
    QVERIFY(f.show());
    QVERIFY(f.form->General().cbDisplayTag->isChecked());
    QCOMPARE(f.form->MacIdBytes()[0], QStringLiteral("0A"));
    // Index 2 is the third MAC byte, whose line is present but empty; it loads as an empty string
    // and is not replaced by a default.
    QCOMPARE(f.form->MacIdBytes()[2], QString());

    f.form->General().cbDisplayTag->setChecked(false);
    // Closing saves the file, so the display tag, unchecked just above, must now read Value=0
    // while the other values stay as they were.
    QVERIFY(f.form->close());
    const QString text = f.readSettings();
    // The port list is empty, so the stored port stays as it was.
    QVERIFY2(text.contains(QLatin1String("[COM port]\nName=ttyGone7")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("[Display tag]\nValue=0")));
    QVERIFY(text.contains(QLatin1String("MAC ID B1=0A\nMAC ID B2=0B\nMAC ID B3=\n")));
}

void TestForm1Lifecycle::everyLineEndKeepsEverySetting_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("CR LF") << QStringLiteral("\r\n");
    QTest::newRow("LF") << QStringLiteral("\n");
    // Read as one line, a CR-only file is one section named after the tags, which the tidy-up
    // of the first save then erases.
    QTest::newRow("CR") << QStringLiteral("\r");
}

// Every value is written in the file's own format, with the line end of the row, and then read
// back through TProfileFile after the start has loaded and saved it.
void TestForm1Lifecycle::everyLineEndKeepsEverySetting()
{
    QFETCH(QString, lineEnd);
    // Values the first save writes back as they are.
    const QList<QStringList> stored{
        {"Control mode", "Mode", "0"},
        {"COM port", "Name", "ttyGone7"},
        {"Tag of Input - COM", "In3", "DVD"},
        {"Tag of Output - COM", "Out5", "Projector"},
        {"Pre-Setting name", "Setting2", "Evening"},
        {"Pre-Setting value", "value2", "4,4,4,4,8,8,8,8"},
        {"In device name", "Device1", "DVD"},
        {"Display tag", "Value", "1"},
        {"MAC ID Bytes", "MAC ID B1", "0A"},
    };
    // The text is built row by row, and a section header is written only when the section changes;
    // for example the "Pre-Setting name" row and the "Pre-Setting value" row get separate headers
    // because their section names differ.
    QString text;
    QString section;
    for (const QStringList &v : stored) {
        // section starts empty, so the first row always gets a header.
        if (v[0] != section)
            text += u'[' + v[0] + u']' + lineEnd;
        section = v[0];
        text += v[1] + u'=' + v[2] + lineEnd;
    }
    TFormFixture f;
    f.writeSettings(text);
    f.makeForm();
    QVERIFY(f.show()); // loads, then saves and tidies the tag sections

    QVERIFY(f.form->General().rbCOMMode->isChecked());
    QVERIFY(f.form->General().cbDisplayTag->isChecked());
    const auto *tags = static_cast<TPortTagTab *>(f.form->Tab(TForm1::TTab::PortTag));
    QCOMPARE(tags->InputTag(3), QStringLiteral("DVD"));
    TProfileFile file(f.settingsPath());
    // "(missing)" is the default value, so a key dropped by the save shows as that text rather
    // than as an empty string and cannot pass for a stored empty value.
    for (const QStringList &v : stored)
        QCOMPARE(file.ReadString(v[0], v[1], QStringLiteral("(missing)")), v[2]);
}

// With a folder where the file should be, the save during show() fails and must bring up exactly
// one error dialog that names the full path.
void TestForm1Lifecycle::refusedWriteIsReportedOnce()
{
    TFormFixture f;
    // A folder in the file's place: the folder itself is writable, the file cannot be replaced.
    QVERIFY(QDir(f.dir.path()).mkdir(AppText::SettingsFileName));
    f.makeForm();
    QVERIFY(f.show());
    QCOMPARE(f.dialogs.shown().size(), size_t(1));
    QVERIFY(f.dialogs.shown().front().kind == TScriptedDialogs::TKind::Error);
    QCOMPARE(f.dialogs.shown().front().text,
             QStringLiteral("Unable to write to ") + f.settingsPath());
}

// The form is built directly, without the fixture, on a folder that does not exist; the start is
// refused with the NotWritable text and no file is created there.
void TestForm1Lifecycle::unwritableFolderStopsTheStart()
{
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    TForm1 form(dialogs, dir.filePath(QStringLiteral("missing")));
    QVERIFY(!form.ShowAllowed());
    QCOMPARE(dialogs.texts(), QStringList{AppText::NotWritable});
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/Settings.ini"))));
}

// The guard applies only while the matrix is powered: with it off, a tab change during a command
// goes through, and with it on, the window stays on General.
void TestForm1Lifecycle::tabGuard_data()
{
    QTest::addColumn<bool>("powerOn");
    QTest::addColumn<bool>("movesWhileBusy");
    QTest::newRow("matrix off: free to move") << false << true;
    QTest::newRow("matrix on: stays put") << true << false;
}

void TestForm1Lifecycle::tabGuard()
{
    QFETCH(bool, powerOn);
    QFETCH(bool, movesWhileBusy);
    TFormFixture f;
    QVERIFY(f.startAll());
    // Querying the power once is what sets PowerOn() for the powered row; the unpowered row never
    // asks.
    if (powerOn)
        QVERIFY(f.form->Session().QueryPower());
    QCOMPARE(f.form->PowerOn(), powerOn);

    // Holds the answer to the power query (the frame starting 10 01 in the log test) for 300 ms,
    // so the blocking QueryPower below stays busy long enough for the timer to fire inside it.
    QVERIFY(f.sim->addFault(QStringLiteral("10:01=delay:300")));
    QTabWidget &tabs = f.form->Tabs();
    const int portTag = int(TForm1::TTab::PortTag);
    int seenWhileBusy = -1;
    // Fires 50 ms into the 300 ms wait, which runs while QueryPower is still blocking, so the tab
    // change meets a busy window and the index it leaves behind is recorded.
    QTimer::singleShot(50, [&] {
        tabs.setCurrentIndex(portTag);
        seenWhileBusy = tabs.currentIndex();
    });
    f.form->Session().QueryPower();
    QCOMPARE(seenWhileBusy, movesWhileBusy ? portTag : int(TForm1::TTab::General));

    // Once the command has ended, the tab may change again.
    tabs.setCurrentIndex(int(TForm1::TTab::General));
    tabs.setCurrentIndex(portTag);
    QCOMPARE(tabs.currentIndex(), portTag);
}

// An idle close asks nothing, marks the application as closing and drops the link; the simulator
// notices the socket close asynchronously, hence QTRY for its count.
void TestForm1Lifecycle::closingWhenIdleAsksNothing()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    QVERIFY(f.form->Session().EnsureConnected());
    QCOMPARE(f.sim->tcpConnectionCount(), 1);
    QVERIFY(f.form->close());
    QVERIFY(f.dialogs.shown().empty());
    QVERIFY(f.form->Flags().AppClosing);
    QVERIFY(!f.form->COMControl().Connected());
    QTRY_COMPARE(f.sim->tcpConnectionCount(), 0);
}

namespace {
// A loopback listener whose accept queue is full, so a further connect stays pending.
class TFullListener {
public:
    // Binds to loopback with port 0 so the kernel picks a free port, which getsockname then
    // reports; on any failed step FPort stays 0, and the test checks that first.
    TFullListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(FSocket, 0) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        // How many connections a backlog of 0 queues differs between kernels: fill until one
        // stays pending, which is the state the test needs.
        for (int i = 0; i < kMaxFillers; ++i) {
            // The fillers are kept in FFillers so that their connections stay in the queue; the
            // loop stops at the first filler that is not connected within kFillerWaitMs, which
            // means the queue is full.
            auto &filler = FFillers.emplace_back(std::make_unique<QTcpSocket>());
            filler->connectToHost(QHostAddress::LocalHost, FPort);
            if (!filler->waitForConnected(kFillerWaitMs))
                return;
        }
    }
    // Only the listening socket is closed here; the filler sockets are freed with the vector after
    // the destructor body runs.
    ~TFullListener()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    quint16 Port() const { return FPort; }

private:
    // Together the caps bound the fill to at most 8 tries of 300 ms, about 2.4 s; if all 8
    // connect, the form's connect would still be accepted and the test reports that.
    static constexpr int kMaxFillers = 8;
    static constexpr int kFillerWaitMs = 300;
    int FSocket = -1;
    quint16 FPort = 0;
    std::vector<std::unique_ptr<QTcpSocket>> FFillers;
};
} // namespace

// The form connects to the full listener with a 1500 ms connect timeout, so EnsureConnected stays
// pending while a close is tried 300 ms in.
void TestForm1Lifecycle::closingWhileConnectingIsRefused()
{
    TFullListener listener;
    QVERIFY(listener.Port() != 0);
    TFormFixture f;
    f.writeSettings(TFormFixture::tcpSettings());
    f.makeForm();
    f.form->COMControl().setDevicePort(listener.Port());
    TLinkTimings timings;
    timings.connectTimeout = 1500ms;
    f.form->COMControl().setTimings(timings);
    QVERIFY(f.show());

    bool connecting = false;
    bool closed = true;
    QTimer::singleShot(300, [&] {
        connecting = f.form->COMControl().Connecting();
        closed = f.form->close();
    });
    f.form->Session().EnsureConnected();
    // If the link was not connecting at 300 ms, the refusal below would test nothing, so this is
    // checked first with its own message.
    QVERIFY2(connecting, "the full listener accepted the connection at once");
    QVERIFY(!closed);
    QCOMPARE(f.dialogs.texts(), QStringList{AppText::ConnectionInProcess});
    QVERIFY(!f.form->Flags().AppClosing);
    QVERIFY(f.form->isVisible());
}

// The confirm dialog is scripted to answer No or Yes to closing while a command waits for its
// answer.
void TestForm1Lifecycle::closingWhileBusy_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("No keeps the window") << false;
    QTest::newRow("Yes ends the wait at once") << true;
}

void TestForm1Lifecycle::closingWhileBusy()
{
    QFETCH(bool, answerYes);
    TFormFixture f;
    QVERIFY(f.startAll());
    // With Yes the answer is held for 4000 ms, so returning in under 2000 ms shows that the wait
    // was cut short; with No a 300 ms hold keeps the test brief and the command ends normally.
    const int delay = answerYes ? 4000 : 300;
    QVERIFY(f.sim->addFault(QStringLiteral("10:01=delay:%1").arg(delay)));
    f.dialogs.answerConfirm(answerYes);
    bool closed = false;
    QTimer::singleShot(50, [&] { closed = f.form->close(); });

    QElapsedTimer clock;
    clock.start();
    const bool ok = f.form->Session().QueryPower();
    QCOMPARE(closed, answerYes);
    QCOMPARE(f.dialogs.texts(), QStringList{AppText::CloseWhileBusy});
    QCOMPARE(f.form->Flags().AppClosing, answerYes);
    if (answerYes) {
        QVERIFY(!ok);
        QVERIFY2(clock.elapsed() < delay / 2, "the wait must end soon after closing was allowed");
        // Giving up on closing reports nothing.
        QCOMPARE(f.panel(spActivity), QStringLiteral("Getting Power status ..."));
        QVERIFY(!f.form->isVisible());
    } else {
        QVERIFY(ok);
        QCOMPARE(f.panel(spActivity), AppText::Done);
        QVERIFY(f.form->isVisible());
    }
}

// In each row, wParam 1 on ConnectFailed picks the disconnect or close wording and 0 picks connect
// or open; the COM texts name the port in brackets and the TCP texts name the IP. Trace and byte
// notifications leave the "before" text and do not blink.
void TestForm1Lifecycle::notificationTexts_data()
{
    QTest::addColumn<bool>("com");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("wParam");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blinks");
    QTest::newRow("time-out") << false << Msg::TimeOut << 0 << "Time out!" << true;
    QTest::newRow("data invalid") << false << Msg::DataInvalid << 0 << "Data invalid!" << true;
    QTest::newRow("send failed") << false << Msg::SendFailed << 0 << "Send data failed!" << true;
    QTest::newRow("access, TCP") << false << Msg::AccessFailed << 0 << "TCP control failed!"
                                 << true;
    QTest::newRow("access, COM") << true << Msg::AccessFailed << 0 << "COM access failed!" << true;
    QTest::newRow("connect, TCP") << false << Msg::ConnectFailed << 0 << "Connect 127.0.0.1 failed"
                                  << true;
    QTest::newRow("disconnect, TCP")
        << false << Msg::ConnectFailed << 1 << "Disconnect 127.0.0.1 failed" << true;
    QTest::newRow("open, COM") << true << Msg::ConnectFailed << 0 << "Open COM [ttyQ9] failed"
                               << true;
    QTest::newRow("close, COM") << true << Msg::ConnectFailed << 1 << "Close COM [ttyQ9] failed"
                                << true;
    QTest::newRow("trace: nothing") << false << Msg::FrameTrace << 0 << "before" << false;
    QTest::newRow("bytes: nothing") << false << Msg::BytesReceived << 13 << "before" << false;
}

void TestForm1Lifecycle::notificationTexts()
{
    QFETCH(bool, com);
    QFETCH(int, number);
    QFETCH(int, wParam);
    QFETCH(QString, text);
    QFETCH(bool, blinks);
    TFormFixture f;
    f.makeForm();
    QVERIFY(f.show());
    TCOMControl &link = f.form->COMControl();
    // Mode, port and address are set on the link directly, so the expected texts do not depend on
    // the settings file.
    link.setControlMode(com ? TControlMode::cmCOM : TControlMode::cmLAN);
    link.setComPort(QStringLiteral("ttyQ9"));
    link.setDeviceIP(QStringLiteral("127.0.0.1"));
    // Both panels are seeded, so a notification that writes nothing is seen as "before" and a
    // notice left alone as "notice".
    f.form->SetStatusText(spActivity, QStringLiteral("before"));
    f.form->SetStatusText(spNotice, QStringLiteral("notice"));

    // As the link reports it: through the command session to the window.
    emit link.message(number, wParam, 0, QStringLiteral("trace text"));
    QCOMPARE(f.panel(spActivity), text);
    QCOMPARE(f.form->Flags().BlinkPhase, blinks);
    // A blinking notification also clears the notice panel; those that do not blink leave it as it
    // was.
    QCOMPARE(f.panel(spNotice), blinks ? QString() : QStringLiteral("notice"));
}

// LanProgress with a last number of 0 is passed on as searchProgress with the SearchProgress
// number; with 1 it only sets the activity text. The firmware, refusal and reboot notifications
// all go out through firmwareNotice.
void TestForm1Lifecycle::progressIsPassedOn()
{
    TFormFixture f;
    f.makeForm();
    QVERIFY(f.show());
    QSignalSpy search(f.form.get(), &TForm1::searchProgress);
    QSignalSpy firmware(f.form.get(), &TForm1::firmwareNotice);

    f.form->ControllerMessage(Msg::LanProgress, 0, 0,
                              QStringLiteral("Searching TCP control device .../"));
    QCOMPARE(search.size(), 1);
    QCOMPARE(search[0][0].toInt(), Msg::SearchProgress);
    QCOMPARE(search[0][3].toString(), QStringLiteral("Searching TCP control device .../"));

    f.form->ControllerMessage(Msg::LanProgress, 0, 1, QStringLiteral("Configuring ...-"));
    // The second LanProgress adds no search signal, and it sets the activity panel without
    // starting the blink.
    QCOMPARE(search.size(), 1);
    QCOMPARE(f.panel(spActivity), QStringLiteral("Configuring ...-"));
    QVERIFY(!f.form->Flags().BlinkPhase);

    f.form->ControllerMessage(Msg::FirmwareProgress, 0x0102, 40, QString());
    f.form->ControllerMessage(Msg::PartRefused, 0x0102, 0x0304, QString());
    f.form->ControllerMessage(Msg::RebootProgress, 0, 1, QStringLiteral("System rebooting ...|"));
    QCOMPARE(firmware.size(), 3);
    // Each spied signal carries the number, the two parameters and the text in that order, so
    // index 2 is the last parameter, 40, and index 3 is the text.
    QCOMPARE(firmware[0][0].toInt(), Msg::FirmwareProgress);
    QCOMPARE(firmware[0][2].toInt(), 40);
    QCOMPARE(firmware[2][3].toString(), QStringLiteral("System rebooting ...|"));
}

QTEST_MAIN(TestForm1Lifecycle)
#include "tst_form1lifecycle.moc"
