// Finding network modules and giving them addresses over UDP, outside the command link.
#include "comcontrol.h"

#include "eventwait.h"
#include "notifications.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>

#include <sys/socket.h>

namespace {
constexpr int kSearchAttempts = 5;
constexpr int kTicksPerCycle = 30;    // one attempt or waiting cycle: about 3 s of ticks
constexpr int kAnswerWaitPasses = 10; // poll cycles after the ticks of an attempt
constexpr int kConfigCycles = 20;     // about a minute before a configuration gives up
constexpr int kSearchProgress = 0;    // lParam of 2039: search dialog
constexpr int kConfigProgress = 1;    // lParam of 2039: activity panel
const QString kSearchCaption = QStringLiteral("Searching TCP control device ...");
const QString kConfigCaption = QStringLiteral("Setting TCP control configuration ...");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString TCOMControl::LocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}

int TCOMControl::ModuleCount() const
{
    return FModules.Count();
}

QString TCOMControl::ModuleField(int n, int k) const
{
    return FModules.Field(n, k);
}

bool TCOMControl::BindUdp(quint16 port)
{
    FUdp->abort();
    const QHostAddress address = FUdpBindAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                           : QHostAddress(FUdpBindAddress);
    if (FUdp->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return true;
    FUdpError = QStringLiteral("UDP port %1: %2").arg(port).arg(FUdp->errorString());
    return false;
}

// Qt already allows broadcast on its datagram sockets; asking again keeps the intent visible and
// costs one system call.
bool TCOMControl::AllowBroadcast()
{
    const int on = 1;
    const auto fd = FUdp->socketDescriptor();
    if (fd >= 0 && ::setsockopt(int(fd), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0)
        return true;
    FUdpError = QStringLiteral("UDP broadcast refused");
    return false;
}

bool TCOMControl::SendDatagram(const QByteArray &datagram, const QString &host, quint16 port)
{
    const QHostAddress target(host);
    if (target.protocol() != QAbstractSocket::IPv4Protocol) {
        FUdpError = QStringLiteral("UDP send: invalid address [%1]").arg(host);
        return false;
    }
    if (FUdp->writeDatagram(datagram, target, port) == datagram.size())
        return true;
    FUdpError = QStringLiteral("UDP send to [%1]: %2").arg(host, FUdp->errorString());
    return false;
}

void TCOMControl::SearchTicks(const QString &caption, int lParam, const bool &running, int &tick)
{
    const auto stop = [this, &running] { return FFlags.AppClosing || !running; };
    for (int i = 0; i < kTicksPerCycle && !stop(); ++i) {
        post(Msg::LanProgress, 0, lParam, caption + SpinnerText(tick));
        FWait->Pause(FTimings.tick, stop);
        ++tick;
    }
}

bool TCOMControl::WaitForAnswer(int passes)
{
    FWait->Pause(FTimings.pollInterval * passes,
                 [this] { return FAnswerReceived || FFlags.AppClosing; });
    return FAnswerReceived;
}

bool TCOMControl::SearchDevices()
{
    if (FSearching)
        return false;
    FSearching = true;
    FAcceptAnswers = true;
    FExchangePort = kSearchPort;
    FExchangeLocalIP = LocalIP();
    FUdpError.clear();
    FModules.BeginSearch();

    const bool broadcast = FUDPMode == TUDPMode::umBROADCAST;
    const QString remote = broadcast ? kBroadcastAddress : FDeviceIP;
    // A socket that cannot be had ends the search as a failed one, reported in its progress text;
    // it must not leave the searching flag set, or no search could ever start again.
    bool usable = BindUdp(kSearchPort) && (!broadcast || AllowBroadcast());
    bool result = false;
    int tick = 0;
    for (int attempt = 0; usable && attempt < kSearchAttempts; ++attempt) {
        if (!FFlags.AppClosing) {
            FAnswerReceived = false;
            usable = SendDatagram(QByteArray(1, char(kSearchProbe)), remote, kSearchPort);
            if (!usable)
                break;
            SearchTicks(kSearchCaption, kSearchProgress, FSearching, tick);
        }
        if (FSearching && !FFlags.AppClosing)
            result = WaitForAnswer(kAnswerWaitPasses);
        if (result || FFlags.AppClosing || !FSearching)
            break;
    }
    if (!usable)
        post(Msg::LanProgress, 0, kSearchProgress, FUdpError);
    if (!FFlags.AppClosing) {
        FSearching = false;
        FAcceptAnswers = false;
    }
    return result;
}

TConfigResult TCOMControl::SetModuleConfig(const TModuleConfig &record)
{
    const QString localIP = LocalIP();
    if (ConfigIPText(record) == localIP)
        return TConfigResult::Conflict;
    if (FConfiguring)
        return TConfigResult::Failed;
    FConfiguring = true;
    FExchangePort = kConfigPort;
    FExchangeLocalIP = localIP;
    FUdpError.clear();
    if (!BindUdp(kConfigPort)) {
        post(Msg::LanProgress, 0, kConfigProgress, FUdpError);
        FConfiguring = false;
        return TConfigResult::Failed;
    }

    FConfigRecord = record;
    FConfigRecord[ConfigAt::Status] = kConfigNotAnswer;
    FConfigRecord[ConfigAt::Checksum] = ConfigChecksum(FConfigRecord);
    FAnswerReceived = false;
    FAcceptAnswers = true;

    // The module may sit in another subnet, where only the broadcast reaches it; the directed copy
    // reaches it through routers. Either one getting through is enough.
    const QByteArray datagram(reinterpret_cast<const char *>(FConfigRecord.data()),
                              kModuleConfigSize);
    const bool broadcastSent =
        AllowBroadcast() && SendDatagram(datagram, kBroadcastAddress, kConfigPort);
    Sleep(FTimings.udpSendGap);
    const bool directSent = SendDatagram(datagram, FDeviceIP, kConfigPort);
    if (!broadcastSent && !directSent) {
        post(Msg::LanProgress, 0, kConfigProgress, FUdpError);
        FAcceptAnswers = false;
        FConfiguring = false;
        return TConfigResult::Failed;
    }

    int tick = 0;
    for (int cycle = 0; cycle < kConfigCycles; ++cycle) {
        if (!FFlags.AppClosing)
            SearchTicks(kConfigCaption, kConfigProgress, FConfiguring, tick);
        if (FFlags.AppClosing || !FConfiguring || WaitForAnswer(kAnswerWaitPasses))
            break;
    }
    if (FFlags.AppClosing || !FConfiguring)
        return TConfigResult::Failed;
    FAcceptAnswers = false;
    FConfiguring = false;
    if (!FAnswerReceived)
        return TConfigResult::Failed;
    return ConfigResultOf(FConfigRecord[ConfigAt::Status]);
}

void TCOMControl::UDPDataReceived(const QByteArray &datagram, const QString &fromIP, quint16 port)
{
    // The own address takes a host-name look-up that may wait on the name service: an exchange
    // looks it up once when it starts, so a flood of datagrams cannot stall the window.
    auto localIP = [this] { return FExchangeLocalIP.isEmpty() ? LocalIP() : FExchangeLocalIP; };
    if (!fromIP.isEmpty() && FTracing) {
        post(Msg::FrameTrace, 0, 0,
             QStringLiteral("Remote: [%1] : Port[%2]").arg(fromIP).arg(port) + kCrLf +
                 QStringLiteral("Local: [%1]").arg(localIP()) + kCrLf +
                 QStringLiteral("Number of bytes: %1").arg(datagram.size()));
    }
    if (!FAcceptAnswers || port != FExchangePort || datagram.isEmpty() ||
        datagram.size() > kMaxDatagramSize || fromIP == localIP())
        return;
    if (port == kSearchPort) {
        if (FModules.TakeAnswer(datagram))
            FAnswerReceived = true;
    } else if (port == kConfigPort) {
        if (TakeConfigAnswer(datagram, FConfigRecord))
            FAnswerReceived = true;
    }
}
