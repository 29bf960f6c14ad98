/*
 * Sends ICMP echo requests over IPv4 and reports replies and unreachable errors through Qt
 * signals. Open prefers a datagram ICMP socket and falls back to a raw one, recording which in
 * FRaw because the two deliver packets differently; it also picks a random identifier and hooks a
 * read notifier to ReadAll. Send builds and checksums each request with that identifier and a
 * rising sequence number. ReadAll drains the non-blocking socket and passes each packet to
 * TakePacket, which strips a raw IP header, filters by identifier and emits replied or
 * unreachable. Send fails until Open has succeeded.
 */
#include "icmpecho.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kTimeToLive = 255;
constexpr uint8_t kPayloadByte = 0x23;
constexpr int kIcmpHeaderSize = 8;
constexpr int kMaxPacket = 2048;
// The IPv4 header length is the low four bits of its first byte, counted in 4-byte words: a low
// nibble of 5 means a 20-byte header.
constexpr int kIpHeaderWordBytes = 4;
constexpr uint8_t kIpHeaderLengthMask = 0x0F;
constexpr uint16_t kChecksumMask = 0xFFFF;
constexpr int kChecksumCarryShift = 16;

// Sums the data as big-endian 16-bit words, pads an odd last byte as a high byte, folds carries
// back into the low 16 bits and returns the complement. For example, the header bytes 08 00 00 00
// sum to 0x0800 and give 0xF7FF, while a sum of 0x1FFFE folds to 0xFFFF and gives 0.
uint16_t InternetChecksum(const uint8_t *data, int size)
{
    uint32_t sum = 0;
    for (int i = 0; i + 1 < size; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += uint32_t(data[size - 1] << 8);
    while (sum >> kChecksumCarryShift)
        sum = (sum & kChecksumMask) + (sum >> kChecksumCarryShift);
    return uint16_t(~sum & kChecksumMask);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

uint16_t ReadBE16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
} // namespace

TIcmpEcho::TIcmpEcho(QObject *parent) : QObject(parent) {}

TIcmpEcho::~TIcmpEcho()
{
    Close();
}

void TIcmpEcho::Close()
{
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool TIcmpEcho::Open()
{
    // Any socket from an earlier Open is closed first, so Open can be called again to start over.
    Close();
    constexpr int kFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
    FFd = ::socket(AF_INET, SOCK_DGRAM | kFlags, IPPROTO_ICMP);
    FRaw = false;
    if (FFd < 0) {
        const int datagramError = errno;
        // The raw kind is tried only after the datagram kind is refused; FRaw records which one is
        // in use, because raw sockets also deliver the IP header.
        FFd = ::socket(AF_INET, SOCK_RAW | kFlags, IPPROTO_ICMP);
        FRaw = true;
        if (FFd < 0) {
            // Both errno values are reported, and the first was saved because the second socket
            // call overwrites errno.
            FErrorText = QStringLiteral("ICMP socket refused (datagram: %1; raw: %2)")
                             .arg(ErrnoText(datagramError), ErrnoText(errno));
            return false;
        }
    }
    const int ttl = kTimeToLive;
    ::setsockopt(FFd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    // A random identifier marks this instance's requests, so a raw socket can tell its own replies
    // from those of other programs.
    FIdent = uint16_t(QRandomGenerator::global()->generate());
    // Reads are event driven: the notifier calls ReadAll whenever the socket becomes readable.
    FNotifier = std::make_unique<QSocketNotifier>(qintptr(FFd), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TIcmpEcho::ReadAll);
    FErrorText.clear();
    return true;
}

TIcmpEcho::TSendResult TIcmpEcho::Send(const QHostAddress &target, int payloadSize)
{
    if (FFd < 0)
        return TSendResult::Failed;
    std::vector<uint8_t> packet(size_t(kIcmpHeaderSize + payloadSize), kPayloadByte);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    // The checksum field must be zero while the checksum is computed over the whole packet; it is
    // then filled in big-endian.
    packet[2] = packet[3] = 0;
    packet[4] = uint8_t(FIdent >> 8);
    packet[5] = uint8_t(FIdent);
    // The sequence number rises before each send, so consecutive requests differ.
    ++FSequence;
    packet[6] = uint8_t(FSequence >> 8);
    packet[7] = uint8_t(FSequence);
    const uint16_t sum = InternetChecksum(packet.data(), int(packet.size()));
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    // toIPv4Address gives host byte order, and htonl converts it for the socket address.
    to.sin_addr.s_addr = htonl(target.toIPv4Address());
    if (::sendto(FFd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to) >= 0)
        return TSendResult::Sent;
    const int error = errno;
    FErrorText = ErrnoText(error);
    // Only host- or network-unreachable errors map to Unreachable; every other sendto error is
    // Failed, with its text kept in FErrorText.
    return (error == EHOSTUNREACH || error == ENETUNREACH) ? TSendResult::Unreachable
                                                           : TSendResult::Failed;
}

void TIcmpEcho::ReadAll()
{
    uint8_t buffer[kMaxPacket];
    // The loop runs until recvfrom fails, normally with EAGAIN once the non-blocking socket is
    // empty, so one notification drains every queued packet.
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(FFd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (n < 0) {
            // A datagram socket reports an ICMP error for its echo as a pending socket error.
            if (errno == EHOSTUNREACH || errno == ENETUNREACH)
                emit unreachable();
            // An interrupted call is retried; any other error ends this round until the notifier
            // fires again.
            if (errno == EINTR)
                continue;
            return;
        }
        TakePacket(buffer, int(n), QHostAddress(ntohl(from.sin_addr.s_addr)));
    }
}

void TIcmpEcho::TakePacket(const uint8_t *data, int size, const QHostAddress &from)
{
    if (FRaw) {
        if (size < 1)
            return;
        // On a raw socket the IPv4 header comes first, and its computed length is skipped, as long
        // as the packet is that long.
        const int ipHeader = (data[0] & kIpHeaderLengthMask) * kIpHeaderWordBytes;
        if (ipHeader > size)
            return;
        data += ipHeader;
        size -= ipHeader;
    }
    if (size < kIcmpHeaderSize)
        return;
    const uint8_t type = data[0];
    if (type == ICMP_ECHOREPLY) {
        // The datagram kind of socket only ever sees its own replies; a raw one sees everybody's.
        if (FRaw && ReadBE16(data + 4) != FIdent)
            return;
        // The reported payload size excludes the 8-byte ICMP header.
        emit replied(from, size - kIcmpHeaderSize);
        return;
    }
    if (type == ICMP_DEST_UNREACH && FRaw) {
        // The error quotes our request: its IP header, then the first 8 bytes of our ICMP header.
        const uint8_t *quoted = data + kIcmpHeaderSize;
        const int quotedSize = size - kIcmpHeaderSize;
        if (quotedSize < 1)
            return;
        const int quotedIp = (quoted[0] & kIpHeaderLengthMask) * kIpHeaderWordBytes;
        // Both the quoted IP header and the 8 quoted ICMP bytes must be present before the
        // identifier at offset 4 is read.
        if (quotedSize < quotedIp + kIcmpHeaderSize)
            return;
        const uint8_t *echo = quoted + quotedIp;
        // Only an error quoting an echo request with this instance's identifier raises
        // unreachable; any other error is ignored.
        if (echo[0] == ICMP_ECHO && ReadBE16(echo + 4) == FIdent)
            emit unreachable();
    }
}
