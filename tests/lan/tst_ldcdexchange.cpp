// The management exchange against the simulated module over TCP and a pseudo-terminal, and the
// Advanced tab's query and reset with the typed confirmation.
#include "comcontrol.h"
#include "frmenteryes.h"
#include "moduleinfo.h"
#include "notifications.h"
#include "sessionprobe.h"
#include "simlink.h"
#include "tcpmodulegroups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

class TestLDCDExchange : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void queryOverEitherTransport_data();
    void queryOverEitherTransport();
    void resetRequestIsPinned();
    void invalidRepliesEndWithTheirNotice_data();
    void invalidRepliesEndWithTheirNotice();
    void closingSendsNothing();

    void queryShowsTheModule();
    void busyQuerySendsNothing_data();
    void busyQuerySendsNothing();
    void resetNeedsExactlyYes();
    void resetCancelledSendsNothing();
    void failedQueryBlinks();

private:
    void Connect(const QString &transport);
    QList<QByteArray> MgmtFrames() const;
    QList<int> Failures() const;

    // Simulated module, link, shared flags and collected message numbers. Qt test calls init and
    // cleanup around every test function, so each test starts from a fresh rig.
    TSimLinkRig FRig;
};

void TestLDCDExchange::init()
{
    QString error;
    // A rig that fails to start stops the test with the rig's own error text.
    QVERIFY2(FRig.Start(&error), qPrintable(error));
}

void TestLDCDExchange::cleanup()
{
    FRig.Stop();
}

void TestLDCDExchange::Connect(const QString &transport)
{
    // Any transport name other than "tcp" selects the pseudo-terminal wire.
    PointLinkAt(*FRig.link, *FRig.sim,
                transport == QLatin1String("tcp") ? TSimWire::Tcp : TSimWire::Pty);
    QVERIFY(FRig.link->Connect());
}

QList<QByteArray> TestLDCDExchange::MgmtFrames() const
{
    // Only the management frames the simulated module received are returned, in arrival order.
    return ReceivedItems(*FRig.sim, mxsim::RxRecord::Kind::Mgmt);
}

QList<int> TestLDCDExchange::Failures() const
{
    // Keeps only the time-out, send-failed and access-failed messages, in order and with repeats,
    // so the tests can compare the exact sequence.
    QList<int> found;
    for (int m : FRig.messages)
        if (m == Msg::TimeOut || m == Msg::SendFailed || m == Msg::AccessFailed)
            found << m;
    return found;
}

void TestLDCDExchange::queryOverEitherTransport_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

void TestLDCDExchange::queryOverEitherTransport()
{
    QFETCH(QString, transport);
    // The simulated module's state is set before connecting; the version, DHCP and IP texts below
    // must reflect it.
    FRig.sim->editState([](mxsim::DeviceState &s) {
        s.modules[0].fwMajor = 2;
        s.modules[0].fwMinor = 10;
        s.modules[0].dhcp = 1;
        s.modules[0].ip = {10, 1, 2, 3};
    });
    Connect(transport);
    TLDCDResult result;
    FRig.link->ManageModule(MakeLDCDQuery(), result);
    QVERIFY(result.ok);
    QCOMPARE(ModuleVersionText(result.frame), QStringLiteral("Version: Ver2.10"));
    QCOMPARE(ModuleDHCPText(result.frame), QStringLiteral("DHCP: Auto IP"));
    QCOMPARE(ModuleIPText(result.frame), QStringLiteral("IP Address: 10.1.2.3"));
    // A good first reply means exactly one management frame is sent, with no retry.
    QCOMPARE(MgmtFrames().size(), 1);
    QVERIFY(Failures().isEmpty());
}

void TestLDCDExchange::resetRequestIsPinned()
{
    Connect(QStringLiteral("tcp"));
    TLDCDResult result;
    FRig.link->ManageModule(MakeLDCDReset(), result);
    QVERIFY(result.ok);
    // The reset request has to go out as exactly these bytes.
    QCOMPARE(MgmtFrames().value(0).toHex().toUpper(), QByteArray("5C219E7A03D4B8614FE2970BC63A58ED"
                                                                 "FF000000C0A80064"
                                                                 "000000000000"
                                                                 "FF67"));
}

void TestLDCDExchange::invalidRepliesEndWithTheirNotice_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("failures");
    // "@1-4" restricts a fault to frames 1 to 4 and "@5" to frame 5. In every row the link sends
    // five frames, and only the last reply decides the notice: bad checksum gives send failed, no
    // reply gives time out, and a bad header or status gives no notice.
    QTest::newRow("wrong header, right checksum: no notice")
        << QStringList{"mgmt=header"} << false << QList<int>{};
    QTest::newRow("receive status FF: no notice")
        << QStringList{"mgmt=status:FF"} << false << QList<int>{};
    QTest::newRow("wrong checksum: send failed")
        << QStringList{"mgmt=badsum"} << false << QList<int>{Msg::SendFailed};
    QTest::newRow("only the last checksum decides")
        << QStringList{"mgmt@1-4=header", "mgmt@5=badsum"} << false << QList<int>{Msg::SendFailed};
    QTest::newRow("last checksum right: no notice")
        << QStringList{"mgmt@1-4=badsum", "mgmt@5=header"} << false << QList<int>{};
    QTest::newRow("four bad, fifth good") << QStringList{"mgmt@1-4=header"} << true << QList<int>{};
    QTest::newRow("no reply: time out")
        << QStringList{"mgmt=drop"} << false << QList<int>{Msg::TimeOut};
}

void TestLDCDExchange::invalidRepliesEndWithTheirNotice()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, ok);
    QFETCH(QList<int>, failures);
    for (const QString &fault : faults)
        QVERIFY(FRig.sim->addFault(fault));
    Connect(QStringLiteral("tcp"));
    TLDCDResult result;
    FRig.link->ManageModule(MakeLDCDQuery(), result);
    QCOMPARE(result.ok, ok);
    QCOMPARE(Failures(), failures);
    QCOMPARE(MgmtFrames().size(), 5);
}

void TestLDCDExchange::closingSendsNothing()
{
    Connect(QStringLiteral("tcp"));
    // With the application closing, ManageModule must send no frame and raise no message.
    FRig.flags.AppClosing = true;
    TLDCDResult result;
    result.ok = true;
    FRig.link->ManageModule(MakeLDCDQuery(), result);
    // The wait gives a late send time to reach the simulated module before the check.
    QTest::qWait(50);
    QVERIFY(MgmtFrames().isEmpty());
    QVERIFY(FRig.messages.isEmpty());
}

// The groups on a stand-in tab, over the pseudo-terminal as in COM control mode.
struct GroupRig {
    // Members are built in declaration order, so the tab, the dialog and the probe all exist
    // before groups is handed references to them.
    explicit GroupRig(TCOMControl &link) : host(link), groups(host.session, enterYes, &tab) {}
    QWidget tab;
    TfrmEnterYes enterYes;
    TSessionProbe host;
    TTcpModuleGroups groups;
};

void TestLDCDExchange::queryShowsTheModule()
{
    FRig.sim->editState([](mxsim::DeviceState &s) {
        s.modules[0].fwMajor = 2;
        s.modules[0].fwMinor = 10;
    });
    Connect(QStringLiteral("pty"));
    GroupRig rig(*FRig.link);
    // The labels are read straight after the click, so the query has to finish within the click.
    rig.groups.btnQueryTCPModInfo->click();
    QCOMPARE(rig.groups.lblTCPVersion->text(), QStringLiteral("Version: Ver2.10"));
    QCOMPARE(rig.groups.lblTCPDHCP->text(), QStringLiteral("DHCP: Static IP"));
    QCOMPARE(rig.groups.lblTCPIPAddr->text(), QStringLiteral("IP Address: 192.168.0.100"));
    QCOMPARE(rig.host.activityTexts(),
             (QStringList{"Query TCP Module information ...", "Query TCP Module ok"}));
    // After the query the session is idle again and the button is enabled for the next click.
    QVERIFY(FRig.flags.CommandIdle);
    QVERIFY(rig.groups.btnQueryTCPModInfo->isEnabled());
}

void TestLDCDExchange::busyQuerySendsNothing_data()
{
    QTest::addColumn<bool>("held");
    // Each row picks whether a session hold also marks the session busy as a procedure while the
    // command waits.
    QTest::newRow("during a command") << false;
    QTest::newRow("during a procedure") << true;
}

// Both buttons clicked while the session's command waits for its slow reply: refused by the
// session's busy rule with its notice, no management frame sent, no confirmation asked.
void TestLDCDExchange::busyQuerySendsNothing()
{
    QFETCH(bool, held);
    Connect(QStringLiteral("pty"));
    GroupRig rig(*FRig.link);
    TCommandSession &session = rig.host.session;
    // The first reply this pattern matches is delayed, so the clicks scheduled below fire while
    // SendCommand is still waiting.
    QVERIFY(FRig.sim->addFault(QStringLiteral("02:03@1=delay:150")));
    QStringList activityAtClick;
    // The timer fires inside SendCommand's wait, which is when the clicks must be refused.
    QTimer::singleShot(50, this, [&] {
        // A reset that got through would ask; the question is turned down at once.
        QTimer::singleShot(100, &rig.enterYes, &QDialog::reject);
        rig.groups.btnQueryTCPModInfo->click();
        rig.groups.btnReset->click();
        activityAtClick = rig.host.activityTexts();
    });
    TCommandReply reply;
    std::optional<TSessionHold> hold;
    if (held)
        hold.emplace(session);
    // SendCommand returns only once its slow reply has come, after the clicks have run.
    QCOMPARE(session.SendCommand(QStringLiteral("Setting..."), Cmd::Route(1, 1), reply),
             TCommandSession::TOutcome::Ok);
    // Releasing the hold here lets the later click find the session free.
    hold.reset();
    // The refused clicks added no activity text of their own.
    QCOMPARE(activityAtClick, QStringList{"Setting..."});
    QCOMPARE(rig.host.notices,
             (QStringList{"In processing, command ignored", "In processing, command ignored"}));
    QTest::qWait(50);
    QVERIFY(MgmtFrames().isEmpty());
    QVERIFY(FRig.flags.CommandIdle);
    // Once the command has ended the same click goes out.
    rig.groups.btnQueryTCPModInfo->click();
    QCOMPARE(MgmtFrames().size(), 1);
}

void TestLDCDExchange::resetNeedsExactlyYes()
{
    FRig.sim->editState([](mxsim::DeviceState &s) { s.modules[0].ip = {10, 9, 8, 7}; });
    Connect(QStringLiteral("pty"));
    GroupRig rig(*FRig.link);
    QStringList stillOpen;
    // With a zero delay the lambda runs once btnResetClick is waiting on the dialog, which is the
    // only time its buttons can be used.
    QTimer::singleShot(0, this, [&] {
        TfrmEnterYes &d = rig.enterYes;
        // Wrong case, a leading blank and a trailing blank each leave the dialog open.
        for (const QString &typed :
             {QStringLiteral("yes"), QStringLiteral(" Yes"), QStringLiteral("Yes ")}) {
            d.edtYes->setText(typed);
            d.btnYes->click();
            if (d.isVisible())
                stillOpen << typed;
        }
        d.edtYes->clear();
        QTest::keyClicks(d.edtYes, QStringLiteral("Yes"));
        QTest::keyClick(d.edtYes, Qt::Key_Return); // Yes is the default button
    });
    rig.groups.btnResetClick();
    QCOMPARE(stillOpen, (QStringList{"yes", " Yes", "Yes "}));
    const QList<QByteArray> frames = MgmtFrames();
    QCOMPARE(frames.size(), 2); // the reset, then the query that shows its outcome
    // The command byte tells the two frames apart: 0xFF for the reset and 0x01 for the follow-up
    // query.
    QCOMPARE(uint8_t(frames[0][LDCDAt::Command]), uint8_t(0xFF));
    QCOMPARE(uint8_t(frames[1][LDCDAt::Command]), uint8_t(0x01));
    QCOMPARE(rig.groups.lblTCPIPAddr->text(), QStringLiteral("IP Address: 192.168.0.100"));
    QVERIFY(rig.host.activityTexts().contains(QStringLiteral("Reset Default ok")));
    QVERIFY(FRig.flags.CommandIdle);
}

void TestLDCDExchange::resetCancelledSendsNothing()
{
    Connect(QStringLiteral("pty"));
    GroupRig rig(*FRig.link);
    QTimer::singleShot(0, this, [&] {
        rig.enterYes.edtYes->setText(QStringLiteral("Yes"));
        // Escape cancels even with Yes already typed.
        QTest::keyClick(&rig.enterYes, Qt::Key_Escape);
    });
    rig.groups.btnResetClick();
    QCOMPARE(rig.host.activityTexts(),
             (QStringList{"Reset Default ...", "Reset Default cancelled"}));
    // The wait lets any stray send arrive before checking that none came.
    QTest::qWait(50);
    QVERIFY(MgmtFrames().isEmpty());
}

void TestLDCDExchange::failedQueryBlinks()
{
    // Every management reply gets a bad checksum, so all attempts fail with send failed.
    QVERIFY(FRig.sim->addFault(QStringLiteral("mgmt=badsum")));
    Connect(QStringLiteral("pty"));
    GroupRig rig(*FRig.link);
    rig.groups.btnQueryTCPModInfoClick();
    // The failure is shown as the last activity text, it blinks, and the version label drops back
    // to its bare prefix.
    QCOMPARE(rig.host.lastText(spActivity), QStringLiteral("Query TCP Module failed"));
    QVERIFY(rig.host.lastBlinks(spActivity));
    QCOMPARE(rig.groups.lblTCPVersion->text(), QStringLiteral("Version: "));
    QVERIFY(Failures().contains(Msg::SendFailed));
}

// The rig builds widgets and dialogs, so the test main creates a full GUI application.
QTEST_MAIN(TestLDCDExchange)
#include "tst_ldcdexchange.moc"
