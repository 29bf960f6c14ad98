// Bytes that arrive while the program runs no events (a pause that holds the thread) wait in the
// system's buffers: by the time the next command is sent they are stale and must never become its
// reply. The simulator runs in a thread of its own so that it answers during such a pause, as a
// real matrix does.
#include "comcontrol.h"
#include "eventwait.h"
#include "replies.h"
#include "simlink.h"

#include <QTest>
#include <memory>

namespace {
// How the program spends the time in which the stray bytes arrive.
enum class TPause { Hold, Events };

void Pause(TPause pause, std::chrono::milliseconds duration)
{
    if (pause == TPause::Hold)
        TEventWait::Hold(duration);
    else
        QTest::qWait(int(duration.count()));
}

QList<QByteArray> Frames(const mxsim::Simulator &sim)
{
    return ReceivedItems(sim, mxsim::RxRecord::Kind::Frame);
}
} // namespace

Q_DECLARE_METATYPE(TPause)

class TestStaleBytes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lateAnswerIsNotTheNextReply_data() { addRows(); }
    void lateAnswerIsNotTheNextReply();
    void surplusInALaterSegmentIsDropped_data() { addRows(); }
    void surplusInALaterSegmentIsDropped();

private:
    void addRows();
    void connectOver(TSimWire wire);

    std::unique_ptr<mxsim::SimulatorThread> FSim;
    TSharedFlags FFlags;
    std::unique_ptr<TCOMControl> FLink;
};

void TestStaleBytes::addRows()
{
    QTest::addColumn<TSimWire>("wire");
    QTest::addColumn<TPause>("pause");
    for (const auto &[name, wire] :
         {std::pair{"tcp", TSimWire::Tcp}, std::pair{"pty", TSimWire::Pty}}) {
        QTest::addRow("%s, held thread", name) << wire << TPause::Hold;
        QTest::addRow("%s, events running", name) << wire << TPause::Events;
    }
}

void TestStaleBytes::init()
{
    mxsim::SimOptions options;
    options.tcpPort = 0;
    options.pty = true;
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
    FFlags = TSharedFlags();
    FLink = std::make_unique<TCOMControl>(FFlags);
    FLink->setTracing(false);
    FLink->setTimings(FastPolling());
}

void TestStaleBytes::cleanup()
{
    FLink.reset();
    FSim.reset();
}

void TestStaleBytes::connectOver(TSimWire wire)
{
    PointLinkAt(*FLink, *FSim->sim(), wire);
    QVERIFY(FLink->Connect());
}

void TestStaleBytes::lateAnswerIsNotTheNextReply()
{
    QFETCH(TSimWire, wire);
    QFETCH(TPause, pause);
    mxsim::Simulator &sim = *FSim->sim();
    sim.setInputConnection(3, 0xFF);
    sim.setInputConnection(4, 0x00);
    // The first answer for input 3 comes 600 ms late: after the 500 ms wait of attempt 1 gave up
    // and attempt 2 was answered, while the program pauses.
    QVERIFY(sim.addFault(QStringLiteral("01:04@1=delay:600")));
    connectOver(wire);

    TCommandReply a;
    FLink->Transact(Cmd::InputConnection(3), a);
    QVERIFY(a.Ok);
    QCOMPARE(Reply::Connection(a), TPortState::NotConnected);
    QCOMPARE(Frames(sim).size(), 2);

    Pause(pause, std::chrono::milliseconds(300));

    TCommandReply b;
    FLink->Transact(Cmd::InputConnection(4), b);
    QVERIFY(b.Ok);
    QCOMPARE(b[4], uint8_t(4));
    QCOMPARE(Reply::Connection(b), TPortState::Connected);
    QCOMPARE(Frames(sim).size(), 3);
}

void TestStaleBytes::surplusInALaterSegmentIsDropped()
{
    QFETCH(TSimWire, wire);
    QFETCH(TPause, pause);
    mxsim::Simulator &sim = *FSim->sim();
    // The route's answer, then 40 ms later a second write of 13 header bytes.
    QVERIFY(sim.addFault(QStringLiteral("02:03@1=trailing:13:A5,split:2:40")));
    connectOver(wire);

    TCommandReply reply;
    FLink->Transact(Cmd::Route(6, 2), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(Frames(sim).size(), 1);

    Pause(pause, std::chrono::milliseconds(150));

    FLink->Transact(Cmd::ReadRoute(2), reply);
    QVERIFY(reply.Ok);
    QCOMPARE(Reply::RoutedInput(reply), std::optional<int>(6));
    QCOMPARE(Frames(sim).size(), 2);
}

QTEST_GUILESS_MAIN(TestStaleBytes)
#include "tst_stalebytes.moc"
