// TCOMControl: the one object through which the program talks to the matrix. It owns the
// serial port, the TCP client and the UDP endpoint, runs one transaction at a time and reports
// outcomes through message(): numbers from notifications.h, delivered synchronously.
#pragma once

#include "commands.h"
#include "foundmodules.h"
#include "lanrecords.h"
#include "ldcdframe.h"
#include "linkexchange.h"
#include "linktimings.h"
#include "rxaccumulator.h"
#include "sharedflags.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

class QSerialPort;
class QTcpSocket;
class QUdpSocket;
class TEventWait;

class TCOMControl : public QObject {
    Q_OBJECT
public:
    // Expected reply kinds and their lengths.
    enum TRxKind {
        rkCommand = 0,
        rkEdidBlock = 1,
        rkFirmwareBlock = 3,
        rkStagedBlock = 4,
        rkLDCD = 6
    };
    static int ExpectedLength(int kind);

    explicit TCOMControl(TSharedFlags &flags, QObject *parent = nullptr);
    ~TCOMControl() override;

    // Link
    QString ComPort() const { return FComPort; }
    void setComPort(const QString &port);
    TControlMode ControlMode() const { return FControlMode; }
    void setControlMode(TControlMode mode);
    QString DeviceIP() const { return FDeviceIP; }
    void setDeviceIP(const QString &ip) { FDeviceIP = ip; }
    quint16 DevicePort() const { return FDevicePort; }
    void setDevicePort(quint16 port) { FDevicePort = port; }
    bool Connected() const;
    bool Connecting() const { return FConnecting; }
    // Some operation of the link is waiting (for a reply, a pause, a search tick).
    bool Waiting() const;
    bool Connect();
    bool Disconnect();
    // Why the last Connect failed, naming the port or host and the cause; empty after a success.
    QString ConnectError() const { return FConnectError; }
    // Where the link goes or went: "127.0.0.1:8000" or the serial device, as of its last change.
    QString LinkAddress() const { return FLinkAddress; }
    // Why the link last went down: closed by this program, or the cause the system gave.
    QString LinkDownReason() const { return FLinkDownReason; }

    // Command transactions
    // attempt and block (counted from 1, 0 outside block transfers) and the number of attempts
    // the frame is given only label the exchange.
    int SendBytes(const uint8_t *bytes, int n, int attempt = 1, int block = 0,
                  int attempts = kAttempts);
    void RxBufHandler(const uint8_t *data, int count);
    bool WaitForReply();
    bool TimedOut(int limit) const { return FPollCount >= limit; }
    void PumpDelay(int cycles);
    void Transact(const TCommandFrame &request, TCommandReply &reply);
    // One attempt of one whose wait its caller runs, for a caller that may have to finish it from
    // inside that wait (a background read, which an operator's command waits behind). SendOnce
    // puts the frame on the wire; AwaitOnce waits for the reply until `timeout` has passed since
    // the send or `ended` is set (a wait inside this one finished the attempt), false when
    // closing; EndOnce reports on exchanged() how the attempt ended and gives the reply, Ok only
    // for a valid reply to the request. Any other exchange would take the receive state: the
    // caller ends the attempt before one starts.
    void SendOnce(const TCommandFrame &request);
    bool AwaitOnce(std::chrono::milliseconds timeout, const bool *ended);
    TCommandReply EndOnce();
    // While on, the notices of the link's own traffic (bytes, traces, an exchange's time-out or
    // failure) are held back: a background read speaks only through exchanged() and its reply.
    void setQuiet(bool on) { FQuiet = on; }

    // EDID block transfers
    void ReadEDID(const TCommandFrame &request, TCommandReply &reply);
    void DownloadEDID(const TCommandFrame &request, TCommandReply &reply);
    const QByteArray &EDIDData() const { return FEDIDData; }
    void setSendData(const QByteArray &data) { FSendData = data; }

    // Firmware
    void TransferPart(const TCommandFrame &request, TCommandReply &reply);
    void TransferStagedPart(const TCommandFrame &request, TCommandReply &reply);
    void AwaitReboot(TCommandReply &reply);
    const TCommandReply &LastReply() const { return FLastReply; }

    // LAN discovery and configuration over UDP
    TUDPMode UDPMode() const { return FUDPMode; }
    void setUDPMode(TUDPMode mode) { FUDPMode = mode; }
    bool SearchDevices();
    TConfigResult SetModuleConfig(const TModuleConfig &record);
    int ModuleCount() const;
    QString ModuleField(int n, int k) const;
    void ClearModules() { FModules.Clear(); }
    bool Searching() const { return FSearching; }
    void CancelSearch() { FSearching = false; }
    bool Configuring() const { return FConfiguring; }
    void CancelConfiguration() { FConfiguring = false; }
    const TModuleConfig &ConfigRecord() const { return FConfigRecord; }
    // This computer's address shown in traces: the first IPv4 address of an interface that is up,
    // a loopback one only when there is no other.
    static QString LocalIP();
    bool WaitForAnswer(int passes);
    void UDPDataReceived(const QByteArray &datagram, const QString &fromIP, quint16 port);
    // Where UDP exchanges are bound; any address unless set (tests bind inside a namespace).
    void setUdpBindAddress(const QString &address) { FUdpBindAddress = address; }
    // Why the last UDP exchange could not bind or send; empty when it could.
    QString UdpError() const { return FUdpError; }

    // Network-module management over the command link
    void ManageModule(const TLDCDFrame &request, TLDCDResult &result);
    void TraceLDCD(const QString &title, const TLDCDFrame &frame);

    // Diagnostics
    void TraceFrame(const QString &text, const TCommandFrame &frame, int number);
    void TraceBytes(const uint8_t *bytes, int n);
    void setTracePrefix(const QString &prefix) { FTracePrefix = prefix; }
    // Frame and byte traces (2025, 2028) cost text building on every batch; a caller that shows
    // none of them switches them off.
    bool Tracing() const { return FTracing; }
    void setTracing(bool on) { FTracing = on; }

    const TLinkTimings &Timings() const { return FTimings; }
    void setTimings(const TLinkTimings &timings);
    TSharedFlags &Flags() { return FFlags; }

signals:
    // One signal for every notification; wParam/lParam as numbers, texts for the text messages.
    void message(int number, int wParam, int lParam, const QString &text);
    // The link came up or went down: by a call, or on its own (the peer closed the connection,
    // the adapter was unplugged).
    void linkChanged(bool connected);
    // Every frame or block sent, every reply taken, every wait that ended without one. Built only
    // while something listens.
    void exchanged(const TLinkExchange &exchange);

private:
    void Post(int number, int wParam = 0, int lParam = 0, const QString &text = QString());
    void Report(TLinkExchange::TDirection direction, const uint8_t *bytes = nullptr, int n = 0);
    // cause: why a link that goes down now went, when the caller knows better than the socket.
    void NoteLinkState(const QString &cause = QString());
    void ClearReceiveState(int kind);
    // The wait of WaitForReply, on FWaitClock as it stands, for `cycles` poll cycles or until
    // *ended is set.
    bool WaitOnClock(int cycles, const bool *ended);
    // The wait of one attempt after its send. Stop: the exchange ends with reply.Ok false (closing;
    // a transport fault, reported as 2031; or the last attempt timed out, reported as 2026).
    // Retry: a time-out with attempts left. Arrived: FRxFrame and reply.frame hold the reply.
    enum class TAttemptResult { Arrived, Retry, Stop };
    TAttemptResult AwaitAttempt(TCommandReply &reply, bool lastAttempt,
                                const QString &traceText = QStringLiteral("rcv cmd PPP:   "),
                                int traceNumber = 0);
    void FetchTcpBytes();
    void ClearTcpInput();
    void ClearSerialInput();
    void Sleep(std::chrono::milliseconds duration);
    void TraceBatch(const uint8_t *data, int count, bool tcp);
    bool OpenSerial();
    bool ConnectTcp();
    bool BindUdp(quint16 port);
    bool AllowBroadcast();
    bool SendDatagram(const QByteArray &datagram, const QString &host, quint16 port);
    bool SendToEach(const QByteArray &datagram, const QStringList &targets, quint16 port);
    void TakeLocalAddresses();
    // Sends a part's opening frame; true when the matrix is ready for its blocks (a refusal has
    // been reported, reply.Ok telling 0x44 from an invalid answer).
    bool OpenPart(const TCommandFrame &request, TCommandReply &reply);
    bool RunBlockLoop(const TCommandFrame &request, TCommandReply &reply, int kind, int sendSize,
                      bool staged);
    void SearchTicks(const QString &caption, int lParam, const bool &running, int &tick);
    bool IsTransportFault() const;

    TSharedFlags &FFlags;
    TLinkTimings FTimings;
    TEventWait *FWait = nullptr;
    QSerialPort *FSerial = nullptr;
    QTcpSocket *FTcp = nullptr;
    QUdpSocket *FUdp = nullptr;

    QString FComPort = QStringLiteral("COM1");
    TControlMode FControlMode = TControlMode::cmLAN;
    QString FDeviceIP = QStringLiteral("0.0.0.0");
    quint16 FDevicePort = 8000;
    bool FConnecting = false;
    QString FConnectError;
    bool FLinkUp = false;      // as last announced by linkChanged
    bool FClosingLink = false; // Disconnect() runs: a link that goes down now was closed here
    QString FLinkAddress;
    QString FLinkDownReason;
    bool FTransportFault = false; // the transport failed during the current exchange

    TRxAccumulator FRx;
    int FRxKind = rkCommand;
    TCommandFrame FRxFrame;
    int FPollCount = 0;
    QElapsedTimer FWaitClock;
    QString FTracePrefix;
    bool FTracing = true;
    int FAttempt = 1;                // of the frame or block last sent, for exchanged()
    int FBlock = 0;                  // likewise
    int FAttempts = kAttempts;       // likewise
    QByteArray FLastSent;            // what the next time-out or fault in exchanged() waited on
    int FReplyCycles = kReplyCycles; // poll cycles before a reply wait times out
    bool FQuiet = false;             // traffic notices are held back
    TCommandFrame FOnceFrame;        // the frame of the attempt SendOnce started
    QElapsedTimer FOnceClock;        // since its send

    bool FRestart = false;
    TCommandReply FLastReply;
    QByteArray FEDIDData;
    QByteArray FSendData;

    TUDPMode FUDPMode = TUDPMode::umBROADCAST;
    TFoundModules FModules;
    bool FSearching = false;
    bool FConfiguring = false;
    bool FAcceptAnswers = false;
    bool FAnswerReceived = false;
    TModuleConfig FConfigRecord{};
    QString FUdpBindAddress;
    // Answers count only from the port of the exchange that runs; a stray configuration record
    // must not end a search as if a module had answered.
    quint16 FExchangePort = 0;
    // This computer's addresses, looked up when an exchange starts.
    QStringList FExchangeAddresses;
    QString FExchangeLocalIP;
    QString FUdpError;

    friend class TLanTestAccess; // tests feed datagrams with the exchange state they need
};
