#include "comcontrol.h"

#include "eventwait.h"
#include "linktexts.h"
#include "localnetwork.h"
#include "notifications.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>

namespace {
constexpr int kSerialBaud = 57600;
constexpr qint64 kSerialBufferSize = 1024;
// Qt takes what the socket holds in one read, which under a flood is the whole system buffer
// (several MB on a loopback): read it in slices instead, each handed on and dropped.
constexpr qint64 kTcpBufferSize = 64 * 1024;
// Far more than any stale answer: a clear that reads this much faces a device that floods.
constexpr qint64 kMaxClearedBytes = 1024 * 1024;
constexpr int kTraceLine = 16; // bytes per line of a byte dump
const QString kCrLf = QStringLiteral("\r\n");
const QString kDumpRule = QString(48, QLatin1Char('*'));

// The device a port path names. Qt locks a port with a file named after the path it is given
// (LCK..NAME in /run/lock); a stable link such as /dev/serial/by-id/usb-... resolved to its
// device (ttyUSB0) gives the lock the name that every other program on the machine checks.
QString SerialDevicePath(const QString &port)
{
    const QFileInfo link(port);
    return link.isSymLink() && link.exists() ? link.canonicalFilePath() : port;
}

// The notifications of the command link's own traffic, which a background read keeps to itself.
// Everything else (a search's progress, a connection failure) is another operation's and passes.
bool IsTrafficNotice(int number)
{
    switch (number) {
    case Msg::BytesReceived:
    case Msg::FrameTrace:
    case Msg::TimeOut:
    case Msg::ByteDump:
    case Msg::DataInvalid:
    case Msg::AccessFailed:
    case Msg::SendFailed:
        return true;
    default:
        return false;
    }
}

QString Hex2(uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QChar Printable(uint8_t b)
{
    return (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
}
} // namespace

int TCOMControl::ExpectedLength(int kind)
{
    switch (kind) {
    case rkEdidBlock:
        return kBlockPacketSize;
    case rkLDCD:
        return kLDCDFrameSize;
    default:
        return kFrameSize;
    }
}

TCOMControl::TCOMControl(TSharedFlags &flags, QObject *parent)
    : QObject(parent), FFlags(flags), FWait(new TEventWait(this)), FSerial(new QSerialPort(this)),
      FTcp(new QTcpSocket(this)), FUdp(new QUdpSocket(this))
{
    FSerial->setBaudRate(kSerialBaud);
    FSerial->setDataBits(QSerialPort::Data8);
    FSerial->setParity(QSerialPort::NoParity);
    FSerial->setStopBits(QSerialPort::OneStop);
    FSerial->setFlowControl(QSerialPort::NoFlowControl);
    FSerial->setReadBufferSize(kSerialBufferSize);
    FTcp->setReadBufferSize(kTcpBufferSize);

    connect(FSerial, &QSerialPort::readyRead, this, [this] {
        const QByteArray batch = FSerial->readAll();
        if (!batch.isEmpty())
            RxBufHandler(reinterpret_cast<const uint8_t *>(batch.constData()), int(batch.size()));
        FWait->Wake();
    });
    connect(FSerial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A pty refuses the modem-line calls; a real adapter supports them. Neither is a fault.
        if (e == QSerialPort::NoError || e == QSerialPort::UnsupportedOperationError ||
            e == QSerialPort::TimeoutError)
            return;
        FTransportFault = true;
        // The adapter is gone: the port is of no more use until it is opened again.
        if (e == QSerialPort::ResourceError && FSerial->isOpen()) {
            const QString cause = FSerial->errorString();
            FSerial->close();
            NoteLinkState(cause);
        }
        FWait->Wake();
    });
    // Bytes are taken as they arrive, whether a wait expects them or not: what no reply expects
    // is dropped at once instead of piling up in the socket for as long as the device sends.
    connect(FTcp, &QTcpSocket::readyRead, this, [this] {
        FetchTcpBytes();
        FWait->Wake();
    });
    connect(FTcp, &QTcpSocket::stateChanged, this, [this] {
        NoteLinkState();
        FWait->Wake();
    });
    connect(FTcp, &QTcpSocket::errorOccurred, this, [this] {
        FTransportFault = true;
        FWait->Wake();
    });
    connect(FUdp, &QUdpSocket::readyRead, this, [this] {
        while (FUdp->hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            QByteArray datagram(int(std::max<qint64>(FUdp->pendingDatagramSize(), 0)),
                                Qt::Uninitialized);
            const qint64 n = FUdp->readDatagram(datagram.data(), datagram.size(), &from, &port);
            if (n < 0)
                break;
            datagram.truncate(int(n));
            bool ok = false;
            const QHostAddress v4(from.toIPv4Address(&ok));
            UDPDataReceived(datagram, ok ? v4.toString() : from.toString(), port);
        }
        FWait->Wake();
    });
}

TCOMControl::~TCOMControl()
{
    FUdp->close();
    FTcp->abort();
    Disconnect();
}

void TCOMControl::setComPort(const QString &port)
{
    FComPort = port;
    FSerial->setPortName(port);
}

void TCOMControl::setControlMode(TControlMode mode)
{
    FControlMode = mode;
    FSearching = false;
    FConfiguring = false;
    NoteLinkState();
}

bool TCOMControl::Connected() const
{
    if (FControlMode == TControlMode::cmCOM)
        return FSerial->isOpen();
    return FTcp->state() == QAbstractSocket::ConnectedState;
}

bool TCOMControl::OpenSerial()
{
    FSerial->setPortName(SerialDevicePath(FComPort));
    FConnecting = true;
    const bool opened = !FComPort.isEmpty() && FSerial->open(QIODevice::ReadWrite);
    FConnecting = false;
    FConnectError =
        opened ? QString() : SerialOpenError(FComPort, FSerial->error(), FSerial->errorString());
    if (!opened)
        return false;
    FSerial->setDataTerminalReady(false);
    FSerial->setRequestToSend(false);
    FSerial->clear();
    NoteLinkState();
    return true;
}

bool TCOMControl::ConnectTcp()
{
    // 0.0.0.0 is what "nothing chosen" looks like; Linux would take a connect to it as one to this
    // computer and reach whatever listens here.
    if (LocalNetwork::IsNullAddress(FDeviceIP))
        return false;
    FConnecting = true;
    FTransportFault = false;
    FTcp->connectToHost(FDeviceIP, FDevicePort);
    FWait->Pause(FTimings.connectTimeout, [this] {
        return FFlags.AppClosing || FTransportFault ||
               FTcp->state() == QAbstractSocket::ConnectedState ||
               FTcp->state() == QAbstractSocket::UnconnectedState;
    });
    FConnecting = false;
    const bool connected = FTcp->state() == QAbstractSocket::ConnectedState;
    const bool gaveUp = !connected && FTcp->state() != QAbstractSocket::UnconnectedState;
    FConnectError =
        connected
            ? QString()
            : TcpConnectError(FDeviceIP, FDevicePort, FTcp->error(), FTcp->errorString(),
                              gaveUp ? FTimings.connectTimeout : std::chrono::milliseconds::zero());
    FTransportFault = false;
    return connected;
}

bool TCOMControl::Connect()
{
    if (Connected())
        return true;
    const bool ok = FControlMode == TControlMode::cmCOM ? OpenSerial() : ConnectTcp();
    if (!ok) {
        FTcp->abort();
        Post(Msg::ConnectFailed, Connected() ? 1 : 0);
    }
    return ok;
}

bool TCOMControl::Disconnect()
{
    if (!Connected())
        return true;
    FClosingLink = true;
    const auto closed = qScopeGuard([this] { FClosingLink = false; });
    if (FControlMode == TControlMode::cmCOM) {
        FSerial->close();
        NoteLinkState();
    } else {
        FTcp->disconnectFromHost();
        if (FTcp->state() != QAbstractSocket::UnconnectedState)
            FTcp->abort();
    }
    if (Connected()) {
        Post(Msg::ConnectFailed, 1);
        return false;
    }
    return true;
}

bool TCOMControl::Waiting() const
{
    return FWait->Active();
}

void TCOMControl::NoteLinkState(const QString &cause)
{
    const bool up = Connected();
    if (up == FLinkUp)
        return;
    FLinkUp = up;
    if (up) {
        FLinkAddress = FControlMode == TControlMode::cmCOM
                           ? FComPort
                           : FDeviceIP + QLatin1Char(':') + QString::number(FDevicePort);
        FLinkDownReason.clear();
    } else if (FClosingLink) {
        FLinkDownReason = QStringLiteral("closed by this program");
    } else if (!cause.isEmpty()) {
        FLinkDownReason = cause;
    } else {
        FLinkDownReason = FTcp->error() == QAbstractSocket::RemoteHostClosedError
                              ? QStringLiteral("closed by the matrix")
                              : FTcp->errorString();
    }
    emit linkChanged(up);
}

void TCOMControl::Post(int number, int wParam, int lParam, const QString &text)
{
    if (!FQuiet || !IsTrafficNotice(number))
        emit message(number, wParam, lParam, text);
}

void TCOMControl::Report(TLinkExchange::TDirection direction, const uint8_t *bytes, int n)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TCOMControl::exchanged);
    if (!isSignalConnected(signal))
        return;
    TLinkExchange exchange;
    exchange.direction = direction;
    exchange.bytes = QByteArray(reinterpret_cast<const char *>(bytes), n);
    exchange.attempt = FAttempt;
    exchange.block = FBlock;
    exchange.attempts = FAttempts;
    if (direction == TLinkExchange::TDirection::Sent)
        FLastSent = exchange.bytes;
    else if (direction != TLinkExchange::TDirection::Received)
        exchange.request = FLastSent;
    emit exchanged(exchange);
}

void TCOMControl::ClearReceiveState(int kind)
{
    FRxKind = kind;
    FRx.Expect(ExpectedLength(kind));
    FRxFrame = TCommandFrame();
}

void TCOMControl::ClearTcpInput()
{
    // Everything pending is stale, wherever it waits: in Qt's buffer, or still in the system's
    // socket buffer because it came while no events ran (a pause between two queries). Either
    // would otherwise be read as the start of the next reply.
    // A device that never stops sending would keep the clear going for ever: it ends after a
    // bounded amount, and the reply wait then sees what such a device deserves.
    {
        const QSignalBlocker quiet(FTcp);
        qint64 cleared = 0;
        do
            cleared += FTcp->readAll().size();
        while (cleared < kMaxClearedBytes && FTcp->state() == QAbstractSocket::ConnectedState &&
               FTcp->waitForReadyRead(0));
    }
    // The clear may be what finds that the matrix closed the connection (its close arrived while
    // no events ran): the state change it swallowed is announced here, or the link would stay
    // "up" to everyone who follows it and nobody would bring it back.
    NoteLinkState();
}

void TCOMControl::ClearSerialInput()
{
    // The purge empties the system's buffers; readAll what Qt had already taken from them.
    FSerial->clear();
    FSerial->readAll();
}

int TCOMControl::SendBytes(const uint8_t *bytes, int n, int attempt, int block, int attempts)
{
    FTransportFault = false;
    FAttempt = attempt;
    FBlock = block;
    FAttempts = attempts;
    QIODevice *device = nullptr;
    if (FControlMode == TControlMode::cmCOM) {
        ClearSerialInput();
        device = FSerial;
    } else {
        ClearTcpInput();
        device = FTcp;
    }
    if (!Connected()) {
        FTransportFault = true;
        return -1;
    }
    Report(TLinkExchange::TDirection::Sent, bytes, n);
    const qint64 written = device->write(reinterpret_cast<const char *>(bytes), n);
    if (written != n)
        FTransportFault = true;
    if (FControlMode == TControlMode::cmCOM)
        FSerial->flush();
    else
        FTcp->flush();
    return int(written);
}

void TCOMControl::RxBufHandler(const uint8_t *data, int count)
{
    if (FFlags.AppClosing)
        return;
    if (FTracing)
        Post(Msg::ByteDump, 0, 0,
             QStringLiteral("CopyDataPosition = %1").arg(FRx.Position()) + kCrLf);
    TraceBatch(data, count, false);
}

void TCOMControl::FetchTcpBytes()
{
    const QByteArray batch = FTcp->readAll();
    if (!batch.isEmpty())
        TraceBatch(reinterpret_cast<const uint8_t *>(batch.constData()), int(batch.size()), true);
}

void TCOMControl::TraceBatch(const uint8_t *data, int count, bool tcp)
{
    FRx.Feed(data, count);
    Post(Msg::BytesReceived, count);
    if (!FTracing)
        return;

    QString dump = tcp ? QStringLiteral("cmLAN:::") : QString();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % kTraceLine == 0)
            dump += kCrLf;
        dump += QStringLiteral("0x") + Hex2(data[i]) + Printable(data[i]) + QStringLiteral(", ");
    }
    Post(Msg::ByteDump, 0, 0, kDumpRule + kCrLf + dump + kCrLf + kDumpRule + kCrLf);
}

bool TCOMControl::WaitForReply()
{
    FWaitClock.start();
    return WaitOnClock(FReplyCycles, nullptr);
}

bool TCOMControl::WaitOnClock(int cycles, const bool *ended)
{
    FPollCount = 0;
    const auto interval = FTimings.pollInterval;
    for (;;) {
        const auto elapsed = std::chrono::milliseconds(FWaitClock.elapsed());
        const auto left = interval * cycles - elapsed;
        FWait->Cycle(std::clamp(left, std::chrono::milliseconds(1), interval));
        FPollCount = int(FWaitClock.elapsed() / std::max<qint64>(interval.count(), 1));
        // An attempt that was finished inside this wait has ended: the receive state is the next
        // exchange's now.
        if (FFlags.AppClosing || (ended && *ended))
            return false;
        if (FRx.Complete()) {
            // A reply that completed is never a time-out, however late in the last cycle it came.
            FPollCount = std::min(FPollCount, cycles - 1);
            return true;
        }
        if (FPollCount >= cycles || FTransportFault)
            return true;
    }
}

void TCOMControl::PumpDelay(int cycles)
{
    FWait->Pause(FTimings.pollInterval * cycles, [this] { return FFlags.AppClosing; });
    FPollCount += cycles;
}

void TCOMControl::setTimings(const TLinkTimings &timings)
{
    FTimings = timings;
    FWait->setCycleLimit(timings.pollInterval);
}

void TCOMControl::Sleep(std::chrono::milliseconds duration)
{
    FWait->Pause(duration, [this] { return FFlags.AppClosing; });
}

bool TCOMControl::IsTransportFault() const
{
    return FTransportFault;
}

void TCOMControl::Transact(const TCommandFrame &request, TCommandReply &reply)
{
    if (FFlags.AppClosing)
        return;
    const TCommandFrame frame = CompleteFrame(request);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ClearReceiveState(rkCommand);
        FRx.ExpectAnswer(frame);
        SendBytes(frame.bytes.data(), kFrameSize, attempt);
        TraceFrame(QStringLiteral("[%1] snd cmd PPP:   ").arg(attempt), frame, 0);
        const TAttemptResult waited = AwaitAttempt(reply, attempt == kAttempts);
        if (waited == TAttemptResult::Stop)
            return;
        if (waited == TAttemptResult::Retry)
            continue;
        if (IsValidReply(FRxFrame, frame)) {
            reply.Ok = true;
            return;
        }
        reply.Ok = false;
        Sleep(FTimings.retryPause);
    }
    Post(Msg::SendFailed);
}

void TCOMControl::SendOnce(const TCommandFrame &request)
{
    FOnceFrame = CompleteFrame(request);
    ClearReceiveState(rkCommand);
    FRx.ExpectAnswer(FOnceFrame);
    FOnceClock.start();
    SendBytes(FOnceFrame.bytes.data(), kFrameSize, 1, 0, 1);
}

bool TCOMControl::AwaitOnce(std::chrono::milliseconds timeout, const bool *ended)
{
    if (FTransportFault)
        return true;
    FWaitClock = FOnceClock;
    const int cycles = int(
        std::max<qint64>(1, timeout.count() / std::max<qint64>(FTimings.pollInterval.count(), 1)));
    return WaitOnClock(cycles, ended);
}

TCommandReply TCOMControl::EndOnce()
{
    TCommandReply reply;
    if (FTransportFault) {
        Report(TLinkExchange::TDirection::Fault);
    } else if (!FRx.Complete()) {
        Report(TLinkExchange::TDirection::TimedOut);
    } else {
        FRxFrame = FRx.Frame();
        Report(TLinkExchange::TDirection::Received, FRx.Data(), kFrameSize);
        reply.frame = FRxFrame;
        reply.Ok = IsValidReply(FRxFrame, FOnceFrame);
    }
    FRx.Idle();
    return reply;
}

TCOMControl::TAttemptResult TCOMControl::AwaitAttempt(TCommandReply &reply, bool lastAttempt,
                                                      const QString &traceText, int traceNumber)
{
    if (!IsTransportFault() && !WaitForReply()) {
        reply.Ok = false;
        return TAttemptResult::Stop;
    }
    if (IsTransportFault()) {
        reply.Ok = false;
        Report(TLinkExchange::TDirection::Fault);
        Post(Msg::AccessFailed);
        return TAttemptResult::Stop;
    }
    if (TimedOut(FReplyCycles) && FRx.Dropped() > 0) {
        // The matrix answered, but never this request: an invalid answer, as it always was.
        FRxFrame = FRx.LastDropped();
        Report(TLinkExchange::TDirection::Received, FRxFrame.bytes.data(), kFrameSize);
        TraceFrame(traceText, FRxFrame, traceNumber);
        reply.frame = FRxFrame;
        return TAttemptResult::Arrived;
    }
    if (TimedOut(FReplyCycles)) {
        Report(TLinkExchange::TDirection::TimedOut);
        if (!lastAttempt)
            return TAttemptResult::Retry;
        reply.Ok = false;
        Post(Msg::TimeOut);
        return TAttemptResult::Stop;
    }
    FRxFrame = FRx.Frame();
    Report(TLinkExchange::TDirection::Received, FRx.Data(), ExpectedLength(FRxKind));
    TraceFrame(traceText, FRxFrame, traceNumber);
    reply.frame = FRxFrame;
    return TAttemptResult::Arrived;
}

void TCOMControl::TraceFrame(const QString &text, const TCommandFrame &f, int number)
{
    if (!FTracing)
        return;
    const QString body = Hex2(f[0]) + ' ' + Hex2(f[1]) + ' ' + Hex2(f[2]) + ' ' + Hex2(f[3]) +
                         " [" + Hex2(f[5]) + " UU " + Hex2(f[4]) + "] [" + Hex2(f[7]) + ' ' +
                         Hex2(f[6]) + "] [" + Hex2(f[9]) + ' ' + Hex2(f[8]) + "] [" + Hex2(f[11]) +
                         ' ' + Hex2(f[10]) + "] " + Hex2(f[12]) + ", RC=" + QString::number(number);
    Post(Msg::FrameTrace, 0, 0, text + kCrLf + body);
}

void TCOMControl::TraceBytes(const uint8_t *bytes, int n)
{
    if (!FTracing)
        return;
    QString text = FTracePrefix;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % kTraceLine == 0)
            text += kCrLf;
        if (i == 4 || i == 6 || i == 8 || i == 10 || i == 12)
            text += QLatin1Char('|');
        text += QStringLiteral("0x") + Hex2(bytes[i]) + QStringLiteral(", ");
    }
    Post(Msg::ByteDump, 0, 0, text);
}
