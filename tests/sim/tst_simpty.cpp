// The pty serial endpoint with a raw file-descriptor client, as a program opens a serial port.
#include "simframes.h"
#include "simulator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace mxsim;

namespace {

// Collects up to n bytes from fd within ms. A poll that times out or fails just loops until the
// time is used up, and reads that return 0 or an error add nothing.
QByteArray readFd(int fd, int n, int ms)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < n && t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(ms - t.elapsed())) <= 0)
            continue;
        char buf[512];
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k > 0)
            got.append(buf, int(k));
    }
    return got;
}

} // namespace

// Drives the pty endpoint first with raw open/read/write on its link, then with QSerialPort on the
// pts path, reopening it each time.
class TstSimPty : public QObject {
    Q_OBJECT
private slots:
    void rawClient()
    {
        QTemporaryDir dir;
        // Only the pty endpoint is started, with its link inside the temporary folder.
        SimOptions o;
        o.tcp = false;
        o.pty = true;
        o.ptyLink = dir.filePath(QStringLiteral("ttyMATRIX"));
        // The simulator runs in its own thread, so the blocking reads below do not stall it.
        SimulatorThread t(o);
        QString err;
        QVERIFY2(t.start(&err), qPrintable(err));
        const QString path = t.sim()->ptyPath();
        QVERIFY(path.startsWith(QLatin1String("/dev/pts/")));
        QCOMPARE(QFileInfo(o.ptyLink).symLinkTarget(), path);

        for (int round = 0; round < 2; ++round) { // the slave can be closed and reopened
            const int fd = ::open(qPrintable(o.ptyLink), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            // Input 2 is routed to output 7 in round 0 and to output 6 in round 1, so the state
            // shows whether both rounds reached the simulator.
            const QByteArray req = makeFrame(0x02, 0x03, 2, uint16_t(7 - round));
            QCOMPARE(::write(fd, req.constData(), 13), ssize_t(13));
            const QByteArray r = readFd(fd, 13, 2000);
            QCOMPARE(r.size(), 13); // raw mode: no echo of our own bytes, nothing translated
            QVERIFY(frameSumOk(r));
            QCOMPARE(r.left(4), req.left(4));
            // 0xFF in byte 4 is the refusal status.
            QVERIFY(uint8_t(r[4]) != 0xFF);
            ::close(fd);
        }
        // routes[6] and routes[5] are outputs 7 and 6. Only the two raw frames have been received
        // so far.
        QCOMPARE(t.sim()->state().routes[6], uint8_t(2));
        QCOMPARE(t.sim()->state().routes[5], uint8_t(2));
        const auto rx = t.sim()->received();
        QCOMPARE(rx.size(), 2);
        QCOMPARE(rx[0].endpoint, QStringLiteral("pty"));

        // As the program opens it: QSerialPort at 57600 8N1, closed and opened again.
        for (int round = 0; round < 2; ++round) {
            // Here the port is opened by its /dev/pts path rather than the link, and clear() drops
            // anything still pending.
            QSerialPort port(path);
            port.setBaudRate(57600);
            QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
            port.clear();
            const QByteArray req = makeFrame(0x02, 0x01, 7);
            port.write(req);
            QByteArray r;
            QElapsedTimer timer;
            timer.start();
            // waitForReadyRead can return false while bytes are already buffered, so
            // bytesAvailable is checked as well.
            while (r.size() < 13 && timer.elapsed() < 2000)
                if (port.waitForReadyRead(100) || port.bytesAvailable())
                    r += port.readAll();
            QCOMPARE(r.size(), 13);
            // Output 7 still holds input 2 from round 0 of the raw loop.
            QCOMPARE(uint8_t(r[6]), uint8_t(2));
            port.close();
        }
    }
};

QTEST_GUILESS_MAIN(TstSimPty)
#include "tst_simpty.moc"
