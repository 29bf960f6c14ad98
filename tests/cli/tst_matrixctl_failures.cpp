// What matrixctl says when something is wrong: for each mistake or fault, the exact lines on
// stderr and the exit status, from a separate process against the simulator.
#include "../edid/edidfixtures.h"
#include "matrixctlrun.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A listener whose accept queue is full: the system drops further connection requests, as a
// host that does not answer does, so a connect times out.
class TFullListener {
public:
    // Binds port 0 on loopback, so the system picks the port, and listens with a backlog of 0.
    // getsockname then reads back the port that was chosen. If any of these steps fails, FPort
    // stays 0, and the test checks for that. Three non-blocking sockets then connect without ever
    // being accepted to fill the queue. Their connect results are ignored because a non-blocking
    // connect normally returns while still in progress. The wait lets the kernel settle these
    // handshakes before matrixctl connects.
    TFullListener()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(FListener, 0) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
        for (int &filler : FFillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        QTest::qWait(kSettleMs);
    }
    // Closes the filler sockets and the listener when the test returns.
    ~TFullListener()
    {
        for (int filler : FFillers)
            ::close(filler);
        ::close(FListener);
    }
    // 0 means setup failed, and no port is usable.
    quint16 Port() const { return FPort; }

private:
    // Time in milliseconds given to the filler connections before the constructor returns.
    static constexpr int kSettleMs = 100;
    int FListener = -1;
    // Nothing in this class ever calls accept on these connections, so they stay queued.
    std::array<int, 3> FFillers{};
    quint16 FPort = 0;
};

// Sets the last byte so that all bytes sum to 0 modulo 256. If the bytes before it sum to 300: 300
// % 256 = 44, the last byte becomes 212, and 300 + 212 = 512. The record is taken by value, so the
// caller's copy stays unchanged.
QByteArray withChecksum(QByteArray record)
{
    int sum = 0;
    for (int i = 0; i < record.size() - 1; ++i)
        sum += uint8_t(record[i]);
    record[record.size() - 1] = char((256 - sum % 256) % 256);
    return record;
}
} // namespace

// init gives each test, and each data row, its own simulator. The files come from initTestCase and
// are shared by every row. No pty is opened here.
class TestMatrixctlFailures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { FSim.reset(); }
    void saysWhatWentWrong_data();
    void saysWhatWentWrong();
    void connectGetsNoAnswer();
    void serialPermissionNamesTheFix();

private:
    QString Write(const QString &name, const QByteArray &bytes);
    QString Expand(QString text) const;

    std::unique_ptr<mxsim::SimulatorThread> FSim;
    QTemporaryDir FDir;
    quint16 FClosedPort = 0;
};

// Runs once, before any test. It finds a port with no listener and writes every file the data rows
// refer to by @dir.
void TestMatrixctlFailures::initTestCase()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    FClosedPort = probe.serverPort();
    probe.close();

    // The 128-byte and 384-byte rows are built from this record, and their messages name 256 as
    // the right size.
    const QByteArray good = EdidFixtures::synthetic();
    Write("128.bin", good.left(128));
    Write("384.bin", good + good.left(128));
    QByteArray badSum = good;
    // Flips the lowest bit of byte 20. The sum changes by one, so only the checksum is wrong; the
    // header is untouched.
    badSum[20] = char(badSum[20] ^ 1);
    Write("badsum.bin", badSum);
    QByteArray badHeader = good;
    // Breaks byte 0 and then repairs the checksum, so the header check is the only one that can
    // fail.
    badHeader[0] = 0x01;
    Write("badheader.bin", withChecksum(badHeader));
    // An existing main image, so the fw-merge row fails only because of its output folder.
    Write("main.bin", QByteArray(100, 'm'));
    // Broken has 'x' at output 2, and Far routes input 9 to output 3. These feed the "not a
    // number" and "no such input" rows.
    Write("Settings.ini", "[Pre-Setting name]\r\nSetting1=Stage\r\nSetting2=Broken\r\n"
                          "Setting3=Far\r\n[Pre-Setting value]\r\nvalue1=2,2,2,2,2,2,2,2\r\n"
                          "value2=3,x,3,3,3,3,3,3\r\nvalue3=4,4,9,4,4,4,4,4\r\n");
}

void TestMatrixctlFailures::init()
{
    mxsim::SimOptions options;
    options.tcpPort = 0;
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

// Returns the path even when the write fails, the same as settings() in the other test.
QString TestMatrixctlFailures::Write(const QString &name, const QByteArray &bytes)
{
    QFile file(FDir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}

// @port: the simulator's TCP port, @closed: a port nobody listens on, @dir: the scratch folder.
QString TestMatrixctlFailures::Expand(QString text) const
{
    // The port is read on every call because each row runs against a newly started simulator.
    return text.replace("@port", QString::number(FSim->sim()->tcpPort()))
        .replace("@closed", QString::number(FClosedPort))
        .replace("@dir", FDir.path());
}

// Each row gives the state to put the device in, the arguments, the exact stderr text and the exit
// status. Placeholders are expanded in both the arguments and the stderr text.
void TestMatrixctlFailures::saysWhatWentWrong_data()
{
    QTest::addColumn<QString>("device"); // "off", "route1=N", a fault rule, or ""
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stderr");
    QTest::addColumn<int>("code");
    // Link arguments with @port, which Expand replaces with the live simulator's port.
    const QStringList sim{"--tcp", "127.0.0.1:@port"};
    const QString tryHelp = "try: matrixctl --help\n";

    // The device's own text comes first, then a hint that repeats the link the user gave.
    QTest::newRow("standby") << "off" << sim + QStringList{"route", "3", "5"}
                             << "System is power off, please turn it on first.\n"
                                "the matrix is in standby; switch it on with: matrixctl --tcp "
                                "127.0.0.1:@port power on\n"
                             << 1;
    QTest::newRow("standby, edid") << "off" << sim + QStringList{"edid-mode", "1", "3"}
                                   << "System is power off, please turn it on first.\n"
                                      "the matrix is in standby; switch it on with: matrixctl "
                                      "--tcp 127.0.0.1:@port power on\n"
                                   << 1;
    // Output 1 is made to report input 200, outside 1..8.
    QTest::newRow("route out of range")
        << "route1=200" << sim + QStringList{"routes"} << "Output1 reports input 200\n"
        << 1;
    // The fault rule goes to addFault as written. With --timeout 500, matrixctl names that timeout
    // and the attempt it stopped at.
    QTest::newRow("silent matrix")
        << "10:01=drop" << QStringList{"--timeout", "500"} + sim + QStringList{"power"}
        << "Getting Power status: no answer within --timeout 500 ms (stopped at attempt 1 of "
           "5)\n"
        << 1;
    // Connection and open failures exit 3: the device's text, then the cause.
    QTest::newRow("refused") << "" << QStringList{"--tcp", "127.0.0.1:@closed", "routes"}
                             << "Connect 127.0.0.1 failed\n"
                                "cannot connect to 127.0.0.1:@closed: connection refused\n"
                             << 3;
    // This path is inside the scratch folder and is never created.
    QTest::newRow("no such serial device")
        << "" << QStringList{"--serial", "@dir/ttyUSB7", "status"}
        << "Open COM [@dir/ttyUSB7] failed\ncannot open @dir/ttyUSB7: no such device\n"
        << 3;

    // Prefix of every EDID file error.
    const QString contentError = "EDID content error.\n";
    QTest::newRow("edid: no file")
        << "" << sim + QStringList{"edid-download", "1", "@dir/none.bin"}
        << contentError + "cannot read @dir/none.bin: No such file or directory\n"
        << 1;
    // addRow gives "edid: 128 bytes" and "edid: 384 bytes". .arg fills both %1s with the size.
    for (const char *size : {"128", "384"})
        QTest::addRow("edid: %s bytes", size)
            << "" << sim + QStringList{"edid-download", "1", QString("@dir/%1.bin").arg(size)}
            << contentError + QString("@dir/%1.bin is %1 bytes; an EDID record is 256 (one byte "
                                      "more is tolerated)\n")
                                  .arg(size)
            << 1;
    // The same checks apply whichever target is given: all, an input number or user1.
    QTest::newRow("edid: checksum")
        << "" << sim + QStringList{"edid-download", "all", "@dir/badsum.bin"}
        << contentError + "@dir/badsum.bin: checksum check failed: the 256 bytes do not add up "
                          "to 0 modulo 256\n"
        << 1;
    QTest::newRow("edid: header")
        << "" << sim + QStringList{"edid-download", "user1", "@dir/badheader.bin"}
        << contentError + "@dir/badheader.bin: header check failed: bytes 0 to 7 are not 00 FF "
                          "FF FF FF FF FF 00\n"
        << 1;

    // The folder "gone" is never created. fw-merge needs no link.
    QTest::newRow("fw-merge: no output folder")
        << "" << QStringList{"fw-merge", "--main", "@dir/main.bin:1.0", "--out-dir", "@dir/gone"}
        << "output folder @dir/gone does not exist\n"
        << 1;
    QTest::newRow("preset: not a number") << ""
                                          << QStringList{"--settings", "@dir/Settings.ini"} + sim +
                                                 QStringList{"preset", "apply", "Broken"}
                                          << "'x' is not a valid integer value\n"
                                          << 1;
    // Preset 3 routes input 9 to output 3, and the message names the output where apply stopped.
    QTest::newRow("preset: no such input") << ""
                                           << QStringList{"--settings", "@dir/Settings.ini"} + sim +
                                                  QStringList{"preset", "apply", "3"}
                                           << "Pre-Setting stopped at Output3: no input 9\n"
                                           << 1;
    // A preset is chosen by a number from 1 to 8 or by its name. "Hall" is neither.
    QTest::newRow("preset: unknown") << ""
                                     << QStringList{"--settings", "@dir/Settings.ini"} + sim +
                                            QStringList{"preset", "apply", "Hall"}
                                     << "no preset 'Hall' in @dir/Settings.ini (1 to 8 or a name)\n"
                                     << 1;
    QTest::newRow("settings: missing")
        << "" << QStringList{"--settings", "@dir/none.ini", "preset", "list"}
        << "cannot read settings file @dir/none.ini: no such file\n"
        << 1;

    // Usage mistakes: what was wrong, then the command's form or where to look.
    QTest::newRow("route 9 1") << "" << sim + QStringList{"route", "9", "1"}
                               << "matrixctl: route: IN must be a port number 1 to 8, not '9'\n"
                                  "usage: matrixctl [OPTIONS] route IN OUT[,OUT...]|all\n"
                               << 2;
    QTest::newRow("route a b") << "" << sim + QStringList{"route", "a", "b"}
                               << "matrixctl: route: IN must be a port number 1 to 8, not 'a'\n"
                                  "usage: matrixctl [OPTIONS] route IN OUT[,OUT...]|all\n"
                               << 2;
    // In an OUT list, the item that is out of range is the one named.
    QTest::newRow("route 1 2,9") << "" << sim + QStringList{"route", "1", "2,9"}
                                 << "matrixctl: route: OUT must be a port number 1 to 8, not '9'\n"
                                    "usage: matrixctl [OPTIONS] route IN OUT[,OUT...]|all\n"
                                 << 2;
    QTest::newRow("unknown command") << "" << sim + QStringList{"teleport"}
                                     << "matrixctl: unknown command 'teleport'\n" + tryHelp << 2;
    // 99999 is above 65535.
    QTest::newRow("tcp port") << "" << QStringList{"--tcp", "host:99999", "status"}
                              << "matrixctl: --tcp: port '99999' is not a number 1 to 65535\n" +
                                     tryHelp
                              << 2;
    QTest::newRow("tcp empty") << "" << QStringList{"--tcp", "", "status"}
                               << "matrixctl: --tcp: no host given\n" + tryHelp << 2;
    // Timeouts below 50 ms are refused.
    QTest::newRow("timeout") << "" << QStringList{"--timeout", "20"} + sim + QStringList{"status"}
                             << "matrixctl: --timeout: '20' is not a number of milliseconds "
                                "from 50\n" +
                                    tryHelp
                             << 2;
    QTest::newRow("status extra") << "" << sim + QStringList{"status", "extra"}
                                  << "matrixctl: status: unexpected argument 'extra'\n"
                                     "usage: matrixctl [OPTIONS] status\n"
                                  << 2;
    QTest::newRow("no link") << "" << QStringList{"routes"}
                             << "matrixctl: routes: needs a link: --tcp HOST[:PORT] or --serial "
                                "DEVICE\nusage: matrixctl [OPTIONS] routes\n"
                             << 2;
    // Usage line shared by both fw-merge rows.
    const QString mergeForm =
        "usage: matrixctl [OPTIONS] fw-merge --main|--slave1|--ir|--panel FILE[:VER]...\n";
    QTest::newRow("fw-merge alone")
        << "" << QStringList{"fw-merge"}
        << "matrixctl: fw-merge: no image given (--main, --slave1, --ir or --panel FILE)\n" +
               mergeForm
        << 2;
    QTest::newRow("fw-merge bad version")
        << "" << QStringList{"fw-merge", "--main", "f:abc"}
        << "matrixctl: fw-merge: --main: version 'abc' is not MAJOR.MINOR (numbers, as 1.10)\n" +
               mergeForm
        << 2;
    // Commands that have more than one form print a usage line for each form.
    QTest::newRow("edid-mode unknown")
        << "" << sim + QStringList{"edid-mode", "1", "Auto EDID"}
        << "matrixctl: edid-mode: no EDID mode 'Auto EDID' (edid-mode --list shows them)\n"
           "usage: matrixctl [OPTIONS] edid-mode IN|all MODE\n"
           "usage: matrixctl [OPTIONS] edid-mode --list\n"
        << 2;
    QTest::newRow("switch without state")
        << "" << sim + QStringList{"switch", "ir"}
        << "matrixctl: switch: ir needs on or off\n"
           "usage: matrixctl [OPTIONS] switch ir|keys|beeper|apm on|off\n"
           "usage: matrixctl [OPTIONS] switch state\n"
        << 2;
    QTest::newRow("preset without settings") << "" << sim + QStringList{"preset", "list"}
                                             << "matrixctl: preset: needs --settings INI\n"
                                                "usage: matrixctl [OPTIONS] preset list\n"
                                                "usage: matrixctl [OPTIONS] preset apply N|NAME\n"
                                             << 2;
}

// Puts the device into the row's state before running matrixctl. "route1=N" takes N from character
// 7 on, so "route1=200" gives 200. Any other non-empty text is a fault rule, and the row fails if
// the simulator rejects it.
void TestMatrixctlFailures::saysWhatWentWrong()
{
    QFETCH(QString, device);
    QFETCH(QStringList, args);
    QFETCH(QString, stderr);
    QFETCH(int, code);
    mxsim::Simulator &sim = *FSim->sim();
    if (device == "off")
        sim.setPower(false);
    else if (device.startsWith("route1="))
        sim.setRoute(1, device.mid(7).toInt());
    else if (!device.isEmpty())
        QVERIFY(sim.addFault(device));

    // Args and stderr are expanded against the same simulator and folder. stderr is compared
    // before the exit status, so a mismatch shows the text.
    for (QString &arg : args)
        arg = Expand(arg);
    const TMatrixctlRun r = RunMatrixctl(args);
    QCOMPARE(r.err, Expand(stderr));
    QCOMPARE(r.code, code);
}

// The connection to a full listener is neither accepted nor refused, so matrixctl must give up
// when its --timeout runs out and exit 3.
void TestMatrixctlFailures::connectGetsNoAnswer()
{
    TFullListener silent;
    QVERIFY(silent.Port() != 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.Port());
    QElapsedTimer clock;
    clock.start();
    const TMatrixctlRun r = RunMatrixctl({"--timeout", "600", "--tcp", address, "status"});
    QCOMPARE(r.err, QStringLiteral("cannot connect to %1: no connection within --timeout 600 "
                                   "ms\n")
                        .arg(address));
    QCOMPARE(r.code, 3);
    // The bound is below 3000 ms, so passing shows that --timeout 600 replaced the default wait.
    QVERIFY(clock.elapsed() < 3000); // the shipped connect wait is 3 s
}

void TestMatrixctlFailures::serialPermissionNamesTheFix()
{
    // A serial adapter as udev leaves it (root:dialout, 0660), opened by a user outside dialout,
    // then by the same user with dialout added: the fix that the message names is the one that
    // works. Changing user needs root, which CI has.
    if (::geteuid() != 0)
        QSKIP("switching to an unprivileged user needs root");
    // The test needs the dialout group to exist to build the device the way udev leaves it.
    const group *dialout = ::getgrnam("dialout");
    QVERIFY(dialout != nullptr);
    int master = -1;
    int slave = -1;
    std::array<char, 64> name{};
    // A pty pair stands in for the serial adapter. Its device path is written into name.
    QCOMPARE(::openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
    // Closes both ends of the pty on every exit from the test, including failed checks.
    const auto closePty = qScopeGuard([&] {
        ::close(slave);
        ::close(master);
    });
    // Owner root (uid 0) and group dialout, with mode 0660 set on the next line.
    QCOMPARE(::chown(name.data(), 0, dialout->gr_gid), 0);
    QCOMPARE(::chmod(name.data(), S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP), 0);
    const QString device = QString::fromLocal8Bit(name.data());
    // setpriv switches to nobody and nogroup and clears every supplementary group. This command
    // line is passed to RunMatrixctl.
    const QStringList nobody{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    const QStringList args{"--timeout", "500", "--serial", device, "power"};

    // The stderr text is checked only as a prefix, since more lines may follow the cause.
    const TMatrixctlRun refused = RunMatrixctl(args, 60000, nobody);
    const QString cause =
        QStringLiteral("Open COM [%1] failed\ncannot open %1: permission denied: the user must be "
                       "in the dialout group (sudo adduser $USER dialout, then log in again)\n")
            .arg(device);
    QVERIFY2(refused.err.startsWith(cause), qPrintable(refused.err));
    QVERIFY(refused.code != 0);

    // In dialout the port opens; nothing answers on it, which is another message.
    const TMatrixctlRun member =
        RunMatrixctl(args, 60000, nobody.mid(0, 3) + QStringList{"--groups=dialout"});
    // matrixctl may still fail because nothing answers on the port, but the message must no longer
    // be about opening it.
    QVERIFY2(!member.err.contains("cannot open"), qPrintable(member.err));
    QVERIFY(member.code != 0);
}

QTEST_GUILESS_MAIN(TestMatrixctlFailures)
#include "tst_matrixctl_failures.moc"
