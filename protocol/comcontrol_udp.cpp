// Finding network modules and giving them addresses over UDP, outside the command link.
#include "comcontrol.h"

#include "eventwait.h"
#include "localnetwork.h"
#include "notifications.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
constexpr int kConfigCycles = 20;  // about a minute before a configuration gives up
constexpr int kSearchProgress = 0; // lParam of 2039: search dialog
constexpr int kConfigProgress = 1; // lParam of 2039: activity panel
const QString kSearchCaption = QStringLiteral("Searching TCP control device ...");
const QString kConfigCaption = QStringLiteral("Setting TCP control configuration ...");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString TCOMControl::LocalIP()
{
    QString loopback;
    for (const QString &address : LocalNetwork::Addresses()) {
        const QHostAddress ip(address);
        if (ip.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!ip.isLoopback())
            return address;
        if (loopback.isEmpty())
            loopback = address;
    }
    return loopback;
}

// Once per exchange, never per datagram: a flood of answers must not repeat it.
void TCOMControl::TakeLocalAddresses()
{
    FExchangeAddresses = LocalNetwork::Addresses();
    FExchangeLocalIP = LocalIP();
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
    // 0.0.0.0 would reach this computer, not a module.
    if (target.protocol() != QAbstractSocket::IPv4Protocol || LocalNetwork::IsNullAddress(host)) {
        FUdpError = QStringLiteral("UDP send: invalid address [%1]").arg(host);
        return false;
    }
    // Sent on the descriptor itself: Qt's error text would not say why ("Network is
    // unreachable" without a route), and the operator is shown it.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(target.toIPv4Address());
    const auto fd = FUdp->socketDescriptor();
    if (fd >= 0 && ::sendto(int(fd), datagram.constData(), size_t(datagram.size()), 0,
                            reinterpret_cast<const sockaddr *>(&to), sizeof to) == datagram.size())
        return true;
    FUdpError = QStringLiteral("UDP send to [%1]: %2")
                    .arg(host, fd >= 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                       : FUdp->errorString());
    return false;
}

// One copy to each target; true when any got out. When none did, FUdpError holds every failure,
// so the operator learns why; a partial failure is no failure of the exchange.
bool TCOMControl::SendToEach(const QByteArray &datagram, const QStringList &targets, quint16 port)
{
    QStringList errors;
    bool sent = false;
    for (const QString &target : targets) {
        if (SendDatagram(datagram, target, port))
            sent = true;
        else
            errors << FUdpError;
    }
    FUdpError = sent ? QString() : errors.join(QStringLiteral("; "));
    return sent;
}

void TCOMControl::SearchTicks(const QString &caption, int lParam, const bool &running, int &tick)
{
    const auto stop = [this, &running] { return FFlags.AppClosing || !running; };
    for (int i = 0; i < kTicksPerCycle && !stop(); ++i) {
        Post(Msg::LanProgress, 0, lParam, caption + SpinnerText(tick));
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
    TakeLocalAddresses();
    FUdpError.clear();
    FModules.BeginSearch();

    const bool broadcast = FUDPMode == TUDPMode::umBROADCAST;
    const QStringList targets =
        broadcast ? LocalNetwork::BroadcastTargets() : QStringList{FDeviceIP};
    // A socket that cannot be had ends the search as a failed one, reported in its progress text;
    // it must not leave the searching flag set, or no search could ever start again.
    bool usable = BindUdp(kSearchPort) && (!broadcast || AllowBroadcast());
    bool result = false;
    int tick = 0;
    for (int attempt = 0; usable && attempt < kSearchAttempts; ++attempt) {
        if (!FFlags.AppClosing) {
            FAnswerReceived = false;
            usable = SendToEach(QByteArray(1, char(kSearchProbe)), targets, kSearchPort);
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
        Post(Msg::LanProgress, 0, kSearchProgress, FUdpError);
    if (!FFlags.AppClosing) {
        FSearching = false;
        FAcceptAnswers = false;
    }
    return result;
}

TConfigResult TCOMControl::SetModuleConfig(const TModuleConfig &record)
{
    TakeLocalAddresses();
    if (FExchangeAddresses.contains(ConfigIPText(record)))
        return TConfigResult::Conflict;
    if (FConfiguring)
        return TConfigResult::Failed;
    FConfiguring = true;
    FExchangePort = kConfigPort;
    FUdpError.clear();
    if (!BindUdp(kConfigPort)) {
        Post(Msg::LanProgress, 0, kConfigProgress, FUdpError);
        FConfiguring = false;
        return TConfigResult::Failed;
    }

    FConfigRecord = record;
    FConfigRecord[ConfigAt::Status] = kConfigNotAnswer;
    FConfigRecord[ConfigAt::Checksum] = ConfigChecksum(FConfigRecord);
    FAnswerReceived = false;
    FAcceptAnswers = true;

    // The module may sit in another subnet, where only a broadcast reaches it; the directed copy
    // reaches it through routers. Any one getting through is enough.
    const QByteArray datagram(reinterpret_cast<const char *>(FConfigRecord.data()),
                              kModuleConfigSize);
    const bool broadcastSent =
        AllowBroadcast() && SendToEach(datagram, LocalNetwork::BroadcastTargets(), kConfigPort);
    const QString broadcastError = FUdpError;
    Sleep(FTimings.udpSendGap);
    const bool directSent = SendDatagram(datagram, FDeviceIP, kConfigPort);
    if (!broadcastSent && !directSent) {
        FUdpError = broadcastError + QStringLiteral("; ") + FUdpError;
        Post(Msg::LanProgress, 0, kConfigProgress, FUdpError);
        FAcceptAnswers = false;
        FConfiguring = false;
        return TConfigResult::Failed;
    }
    FUdpError.clear();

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
    if (!fromIP.isEmpty() && FTracing) {
        Post(Msg::FrameTrace, 0, 0,
             QStringLiteral("Remote: [%1] : Port[%2]").arg(fromIP).arg(port) + kCrLf +
                 QStringLiteral("Local: [%1]").arg(FExchangeLocalIP) + kCrLf +
                 QStringLiteral("Number of bytes: %1").arg(datagram.size()));
    }
    if (!FAcceptAnswers || port != FExchangePort || datagram.isEmpty() ||
        datagram.size() > kMaxDatagramSize || FExchangeAddresses.contains(fromIP))
        return;
    if (port == kSearchPort) {
        if (FModules.TakeAnswer(datagram))
            FAnswerReceived = true;
    } else if (port == kConfigPort) {
        if (TakeConfigAnswer(datagram, FConfigRecord))
            FAnswerReceived = true;
    }
}
