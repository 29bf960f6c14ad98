// One ICMP echo socket: an unprivileged ICMP datagram socket where the system allows it, a raw
// socket otherwise. Non-blocking; answers are reported from the event loop as they arrive.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <memory>

class TIcmpEcho : public QObject {
    Q_OBJECT
public:
    enum class TSendResult { Sent, Unreachable, Failed };

    explicit TIcmpEcho(QObject *parent = nullptr);
    ~TIcmpEcho() override;

    // False when neither kind of socket can be had; ErrorText() says why.
    bool Open();
    bool IsOpen() const { return FFd >= 0; }
    QString ErrorText() const { return FErrorText; }
    // One echo request with `payloadSize` bytes of '#' and time to live 255.
    TSendResult Send(const QHostAddress &target, int payloadSize);

signals:
    void replied(const QHostAddress &from, int payloadSize);
    void unreachable();

private:
    void ReadAll();
    void TakePacket(const uint8_t *data, int size, const QHostAddress &from);
    void Close();

    int FFd = -1;
    bool FRaw = false;   // raw sockets see every ICMP packet, IP header first
    uint16_t FIdent = 0; // raw sockets only: the datagram kind sets it itself
    uint16_t FSequence = 0;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QString FErrorText;
};
