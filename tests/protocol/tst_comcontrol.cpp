// The link controller against the simulator over real TCP and a real pseudo-terminal: replies,
// retries, time-outs, faults and the notifications they give.
#include "comcontrol.h"
#include "linktexts.h"
#include "notifications.h"
#include "simlink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// init and cleanup give every test function a freshly started rig and stop it afterwards, so
// faults added and connections made in one test never reach the next.
class TestComControl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Tests that must behave the same over both wires share this one column of data.
    void routesOverEitherTransport_data() { transports(); }
    void routesOverEitherTransport();
    void replyFaultsStillSucceed_data();
    void replyFaultsStillSucceed();
    void failuresGiveOneNotification_data();
    void failuresGiveOneNotification();
    void lateReplyCountsForTheNextAttempt();
    void closedConnectionIsAnAccessFailure();
    void refusedConnectFailsWithItsText();
    void missingSerialPortFailsWithItsText();
    void serialOpenErrorNamesCauseAndFix_data();
    void serialOpenErrorNamesCauseAndFix();
    void portReachedThroughALinkIsLockedAsItsDevice();
    void nullAddressIsRefusedWithNothingSent();
    void closingEndsEveryWaitWithinACycle_data();
    void closingEndsEveryWaitWithinACycle();
    void chattyPeerNeverHangsTheController();

private:
    void transports();
    void useTransport(const QString &name);
    QList<int> failures() const;
    // Runs one command through the link's full retry cycle. It returns once the reply is accepted
    // or the attempts are used up.
    void transact(const TCommandFrame &request, TCommandReply &reply)
    {
        FRig.link->Transact(request, reply);
    }

    // Holds the simulator, the link under test, the shared flags the link reads, and the
    // notification numbers it emitted during the test.
    TSimLinkRig FRig;
};

void TestComControl::init()
{
    QString error;
    // The rig's error text becomes the failure message, so a rig that cannot start says why.
    QVERIFY2(FRig.Start(&error), qPrintable(error));
}

void TestComControl::cleanup()
{
    // QtTest calls cleanup after a failed check too, so the simulator and link are stopped even
    // when a test aborts part-way.
    FRig.Stop();
}

void TestComControl::transports()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

// Points the link at the simulator over the chosen wire and connects. Tests add their faults
// before calling this so the simulator holds them from the first frame on.
void TestComControl::useTransport(const QString &name)
{
    PointLinkAt(*FRig.link, *FRig.sim,
                name == QLatin1String("tcp") ? TSimWire::Tcp : TSimWire::Pty);
    QVERIFY(FRig.link->Connect());
}

// A notification counts as a failure when FailureText has words for it. The mode, port and address
// passed here only matter for the wording, not for whether text exists.
QList<int> TestComControl::failures() const
{
    QList<int> found;
    for (int m : FRig.messages)
        if (!FailureText(m, 0, TControlMode::cmLAN, {}, {}).isEmpty())
            found << m;
    return found;
}

void TestComControl::routesOverEitherTransport()
{
    QFETCH(QString, transport);
    useTransport(transport);
    TCommandReply reply;
    // Routing input 3 to output 5 must be echoed back with the same four leading bytes.
    transact(Cmd::Route(3, 5), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(reply.frame.toByteArray().left(4), QByteArray::fromHex("a55b0203"));
    // The simulator's route table is indexed from zero, so output 5 sits at index 4.
    QCOMPARE(FRig.sim->state().routes[4], uint8_t(3));
    transact(Cmd::ReadRoute(5), reply);
    QVERIFY(reply.Ok);
    // Byte 6 of the read-route reply holds the input routed to that output.
    QCOMPARE(reply[6], uint8_t(3));
    // Exactly two frames reached the simulator: neither command needed a second attempt.
    QCOMPARE(FRig.sim->receivedFrames().size(), 2);
    QVERIFY(failures().isEmpty());
}

void TestComControl::replyFaultsStillSucceed_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("framesSent");
    for (const char *t : {"tcp", "pty"}) {
        // Splitting a reply across writes, or appending surplus bytes to it, still leaves a valid
        // reply on the first attempt, so only one frame is sent.
        QTest::addRow("%s split over four writes", t) << t << "02:03@1=split:4:5" << 1;
        QTest::addRow("%s twenty-byte batch", t) << t << "02:03@1=trailing:7" << 1;
        // These faults spoil the first reply only, so the controller must retry once; that makes
        // two frames sent.
        QTest::addRow("%s bad checksum once", t) << t << "02:03@1=badsum" << 2;
        QTest::addRow("%s wrong echo once", t) << t << "02:03@1=echo" << 2;
        QTest::addRow("%s refused once", t) << t << "02:03@1=status:FF" << 2;
        QTest::addRow("%s dropped once", t) << t << "02:03@1=drop" << 2;
    }
}

void TestComControl::replyFaultsStillSucceed()
{
    QFETCH(QString, transport);
    QFETCH(QString, fault);
    QFETCH(int, framesSent);
    QVERIFY(FRig.sim->addFault(fault));
    useTransport(transport);
    TCommandReply reply;
    transact(Cmd::Route(2, 7), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(FRig.sim->receivedFrames().size(), framesSent);
    // Whatever surplus the fault left behind must not become the start of the next reply.
    transact(Cmd::ReadRoute(7), reply);
    QVERIFY(reply.Ok);
    // The follow-up read must see input 2 on output 7. This proves the route was applied and the
    // surplus bytes were not taken as this reply.
    QCOMPARE(reply[6], uint8_t(2));
    QVERIFY(failures().isEmpty());
}

// The rows show that the single notification follows the last attempt's outcome. A dropped last
// reply gives TimeOut, and an invalid or refused last reply gives SendFailed, whatever the earlier
// attempts did.
void TestComControl::failuresGiveOneNotification_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("expected");
    for (const char *t : {"tcp", "pty"}) {
        QTest::addRow("%s five time-outs", t) << t << QStringList{"02:03=drop"} << Msg::TimeOut;
        QTest::addRow("%s four time-outs then invalid", t)
            << t << QStringList{"02:03@1-4=drop", "02:03@5=badsum"} << Msg::SendFailed;
        QTest::addRow("%s always refused", t)
            << t << QStringList{"02:03=status:FF"} << Msg::SendFailed;
        QTest::addRow("%s invalid then time-out last", t)
            << t << QStringList{"02:03@1-4=echo", "02:03@5=drop"} << Msg::TimeOut;
    }
}

void TestComControl::failuresGiveOneNotification()
{
    QFETCH(QString, transport);
    QFETCH(QStringList, faults);
    QFETCH(int, expected);
    for (const QString &f : faults)
        QVERIFY(FRig.sim->addFault(f));
    useTransport(transport);
    TCommandReply reply;
    transact(Cmd::Route(1, 1), reply);
    QVERIFY(!reply.Ok);
    // Every attempt is used before the command is given up.
    QCOMPARE(FRig.sim->receivedFrames().size(), kAttempts);
    // Five failed attempts must give exactly one notification, not one per attempt.
    QCOMPARE(failures(), QList<int>{expected});
}

void TestComControl::lateReplyCountsForTheNextAttempt()
{
    // The first answer comes after the first wait gave up; the second attempt's own answer is lost.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=delay:700")));
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@2=drop")));
    useTransport(QStringLiteral("tcp"));
    TCommandReply reply;
    QElapsedTimer clock;
    clock.start();
    transact(Cmd::Route(4, 4), reply);
    QVERIFY(reply.Ok);
    // The late reply is accepted as the answer for the second attempt, so no third frame is sent.
    QCOMPARE(FRig.sim->receivedFrames().size(), 2);
    // The command must finish in under a second, which rules out waiting through a further
    // attempt.
    QVERIFY(clock.elapsed() < 1000);
}

void TestComControl::closedConnectionIsAnAccessFailure()
{
    // The simulator closes the connection on the first frame, which must end the command at once
    // as an access failure rather than after more retries.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=close")));
    useTransport(QStringLiteral("tcp"));
    TCommandReply reply;
    transact(Cmd::Route(1, 2), reply);
    QVERIFY(!reply.Ok);
    QCOMPARE(failures(), QList<int>{Msg::AccessFailed});
    QCOMPARE(FailureText(Msg::AccessFailed, 0, TControlMode::cmLAN, {}, {}),
             QStringLiteral("TCP control failed!"));
    // The link reports itself disconnected, and a later Connect must succeed again.
    QVERIFY(!FRig.link->Connected());
    // The next command connects again.
    QVERIFY(FRig.link->Connect());
    transact(Cmd::Route(1, 2), reply);
    QVERIFY(reply.Ok);
}

void TestComControl::refusedConnectFailsWithItsText()
{
    // Listening and then closing yields a local port on which a connect is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    int wParam = -1;
    // The wParam of the ConnectFailed notification is captured so the text below is built from
    // what the link actually emitted.
    connect(FRig.link.get(), &TCOMControl::message, this,
            [&](int number, int w, int, const QString &) {
                if (number == Msg::ConnectFailed)
                    wParam = w;
            });
    FRig.link->setDeviceIP(QStringLiteral("127.0.0.1"));
    FRig.link->setDevicePort(port);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!FRig.link->Connect());
    // The refusal must be reported within 3.5 seconds, not after a long connect time-out.
    QVERIFY(clock.elapsed() < 3500);
    QCOMPARE(failures(), QList<int>{Msg::ConnectFailed});
    QCOMPARE(
        FailureText(Msg::ConnectFailed, wParam, TControlMode::cmLAN, {}, FRig.link->DeviceIP()),
        QStringLiteral("Connect 127.0.0.1 failed"));
    // A failed connect must not leave the link stuck in the connecting state.
    QVERIFY(!FRig.link->Connecting());
}

void TestComControl::missingSerialPortFailsWithItsText()
{
    // In COM mode, a device path that does not exist must fail with one ConnectFailed naming the
    // port.
    FRig.link->setControlMode(TControlMode::cmCOM);
    FRig.link->setComPort(QStringLiteral("/dev/no-such-serial-port"));
    QVERIFY(!FRig.link->Connect());
    QCOMPARE(failures(), QList<int>{Msg::ConnectFailed});
    QCOMPARE(FailureText(Msg::ConnectFailed, 0, TControlMode::cmCOM, FRig.link->ComPort(), {}),
             QStringLiteral("Open COM [/dev/no-such-serial-port] failed"));
}

// Qt's own texts for the three permission failures of an open, and what each one asks of the user.
void TestComControl::serialOpenErrorNamesCauseAndFix_data()
{
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("cause");
    QTest::newRow("not in dialout")
        << "Permission denied"
        << "permission denied: the user must be in the dialout group (sudo adduser $USER "
           "dialout, then log in again)";
    QTest::newRow("locked by another program")
        << "Permission error while locking the device"
        << "in use by another program (Permission error while locking the device)";
    QTest::newRow("no lock folder")
        << "Permission error while creating lock file"
        << "no lock file can be made for it: /run/lock must be writable (Permission error while "
           "creating lock file)";
}

void TestComControl::serialOpenErrorNamesCauseAndFix()
{
    QFETCH(QString, systemText);
    QFETCH(QString, cause);
    // SerialOpenError always prefixes "cannot open <port>: " to a cause chosen from Qt's system
    // text.
    QCOMPARE(
        SerialOpenError(QStringLiteral("/dev/ttyUSB0"), QSerialPort::PermissionError, systemText),
        QStringLiteral("cannot open /dev/ttyUSB0: ") + cause);
}

// A port named by a stable link (/dev/serial/by-id/...) is locked under its device's name, the
// name that another program opening the device itself checks.
void TestComControl::portReachedThroughALinkIsLockedAsItsDevice()
{
    QTemporaryDir dir;
    // A symbolic link in a temporary folder stands in for a by-id link to the simulator's
    // pseudo-terminal.
    const QString link = dir.filePath(QStringLiteral("usb-Matrix_Adapter-if00-port0"));
    QVERIFY(QFile::link(FRig.sim->ptyPath(), link));
    FRig.link->setControlMode(TControlMode::cmCOM);
    FRig.link->setComPort(link);
    QVERIFY(FRig.link->Connect());

    // A second controller with its own flags opens the real device path. It must be refused as in
    // use, because the first controller locked the device under that same name.
    TSharedFlags otherFlags;
    TCOMControl other(otherFlags);
    other.setControlMode(TControlMode::cmCOM);
    other.setComPort(FRig.sim->ptyPath());
    QVERIFY(!other.Connect());
    QVERIFY2(other.ConnectError().contains(QLatin1String("in use by another program")),
             qPrintable(other.ConnectError()));

    FRig.link->Disconnect();
    // Disconnect releases the lock, so the other controller can now open the device.
    QVERIFY(other.Connect());
}

// The simulator listens on 127.0.0.1 at the port asked for: a connect to 0.0.0.0 would reach it.
void TestComControl::nullAddressIsRefusedWithNothingSent()
{
    int wParam = -1;
    connect(FRig.link.get(), &TCOMControl::message, this,
            [&](int number, int w, int, const QString &) {
                if (number == Msg::ConnectFailed)
                    wParam = w;
            });
    FRig.link->setDeviceIP(QStringLiteral("0.0.0.0"));
    FRig.link->setDevicePort(FRig.sim->tcpPort());
    QVERIFY(!FRig.link->Connect());
    QCOMPARE(failures(), QList<int>{Msg::ConnectFailed});
    QCOMPARE(
        FailureText(Msg::ConnectFailed, wParam, TControlMode::cmLAN, {}, FRig.link->DeviceIP()),
        QStringLiteral("Connect 0.0.0.0 failed"));
    // The short wait lets any connection that did get through be accepted and counted before
    // asserting zero.
    QTest::qWait(50);
    QCOMPARE(FRig.sim->tcpConnectionCount(), 0);
}

void TestComControl::closingEndsEveryWaitWithinACycle_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("reply wait") << "reply";
    QTest::newRow("alive-check wait after a reboot") << "alive";
    QTest::newRow("timed pause") << "pause";
}

// However long the wait, closing ends it within one 10 ms cycle (and a little scheduling).
void TestComControl::closingEndsEveryWaitWithinACycle()
{
    QFETCH(QString, wait);
    TLinkTimings timings;                        // the shipped 10 ms cycle
    timings.tick = std::chrono::milliseconds(1); // the reboot grace passes at once
    FRig.link->setTimings(timings);
    // Route and alive-check replies are all dropped, so every wait would run its full length
    // unless closing cuts it short.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03=drop")));
    QVERIFY(FRig.sim->addFault(QStringLiteral("alive=drop")));
    useTransport(QStringLiteral("tcp"));
    QElapsedTimer clock;
    constexpr int kCloseAfterMs = 300; // well inside the first alive check's wait
    // The clock starts when AppClosing is set, so elapsed measures only the time from closing to
    // the wait's return. clock.isValid proves the close really came during the wait.
    QTimer::singleShot(kCloseAfterMs, this, [&] {
        clock.start();
        FRig.flags.AppClosing = true;
    });
    TCommandReply reply;
    if (wait == QLatin1String("reply"))
        transact(Cmd::Route(1, 3), reply);
    else if (wait == QLatin1String("alive"))
        FRig.link->AwaitReboot(reply);
    else
        FRig.link->PumpDelay(kReplyCycles);
    QVERIFY(clock.isValid());
    QVERIFY(!reply.Ok);
    // A 30 ms bound allows one 10 ms cycle plus scheduling slack.
    QVERIFY2(clock.elapsed() <= 30, qPrintable(QString::number(clock.elapsed())));
    // Ending a wait because the application is closing gives no failure notification.
    QVERIFY(failures().isEmpty());
    // Once closing, nothing more is sent.
    const qsizetype sent = FRig.sim->receivedFrames().size();
    transact(Cmd::Route(1, 3), reply);
    QCOMPARE(FRig.sim->receivedFrames().size(), sent);
}

void TestComControl::chattyPeerNeverHangsTheController()
{
    // A peer that talks without being asked: random bytes, sometimes a header, never a reply.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = nullptr;
    QTimer chatter;
    connect(&server, &QTcpServer::newConnection, this,
            [&] { peer = server.nextPendingConnection(); });
    connect(&chatter, &QTimer::timeout, this, [&] {
        if (!peer)
            return;
        // 37 random bytes per write, with the header bytes a55b forced in at offset 5, so the
        // controller keeps finding frame starts that never form the reply it wants.
        QByteArray noise(37, Qt::Uninitialized);
        for (char &b : noise)
            b = char(QRandomGenerator::global()->bounded(256));
        noise.replace(5, 2, QByteArray::fromHex("a55b"));
        peer->write(noise);
    });
    // The noise is written every 3 ms for as long as the command runs.
    chatter.start(3);
    FRig.link->setDeviceIP(QStringLiteral("127.0.0.1"));
    FRig.link->setDevicePort(server.serverPort());
    QVERIFY(FRig.link->Connect());
    TCommandReply reply;
    QElapsedTimer clock;
    clock.start();
    transact(Cmd::Route(1, 1), reply);
    QVERIFY(!reply.Ok);
    // Continuous noise must not keep the controller waiting: the command must give up within 3000
    // ms.
    QVERIFY(clock.elapsed() < 5 * 600);
    const QList<int> got = failures();
    QCOMPARE(got.size(), 1);
    // Depending on the noise, the last attempt may end on an invalid frame or on nothing, so
    // either notification is accepted, but only one.
    QVERIFY(got.first() == Msg::SendFailed || got.first() == Msg::TimeOut);
}

QTEST_GUILESS_MAIN(TestComControl)
#include "tst_comcontrol.moc"
