// The Log tab in the real window against the simulator: lines for the link coming up, going down
// and not opening (with address and reason), time-outs that name their command and attempt, and
// the log watched while a firmware upgrade runs.
#include "formfixture.h"

#include "crosspointtab.h"
#include "fwpackage.h"
#include "fwupgradetab.h"
#include "logtab.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>

namespace {
TLogTab &Log(TFormFixture &f)
{
    return *static_cast<TLogTab *>(f.form->Tab(TForm1::TTab::Log));
}

QStringList Meanings(TFormFixture &f)
{
    QStringList meanings;
    for (const TLogEntry &entry : Log(f).Log().Entries())
        meanings << entry.direction + QLatin1Char('|') + entry.meaning;
    return meanings;
}

void Shorten(TFormFixture &f)
{
    TLinkTimings timings = f.form->COMControl().Timings();
    timings.pollInterval = 1ms; // a reply wait of 500 cycles lasts half a second
    timings.tick = 1ms;
    timings.blockRetryPause = 1ms;
    timings.stagePause = 1ms;
    f.form->COMControl().setTimings(timings);
}

// A loopback port nobody listens on.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}
} // namespace

class TestLogTab : public QObject {
    Q_OBJECT
private slots:
    void linkLinesNameAddressAndReason();
    void timeOutsNameTheirCommandAndAttempt();
    void logIsWatchedWhileAnUpgradeRuns();
};

void TestLogTab::linkLinesNameAddressAndReason()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    const QString address = QStringLiteral("TCP connection to 127.0.0.1:%1").arg(f.sim->tcpPort());

    f.form->Connection().btnConnectClick();
    f.sim->dropConnections();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->COMControl().Connected(), 3000);
    f.form->Connection().btnConnectClick();
    f.form->Connection().btnConnectClick(); // the operator disconnects
    f.form->COMControl().setDevicePort(ClosedPort());
    f.form->Connection().btnConnectClick();

    const QStringList lines = Meanings(f);
    QCOMPARE(lines.mid(0, 4),
             QStringList({"link|Link up: " + address,
                          "link|Link down: " + address + " (closed by the matrix)",
                          "link|Link up: " + address,
                          "link|Link down: " + address + " (closed by this program)"}));
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[4].startsWith("link|Link not opened: cannot connect to 127.0.0.1:"),
             qPrintable(lines[4]));
    // Losses and failures are red; the filter finds them by the log's own words.
    const auto &entries = Log(f).Log().Entries();
    QCOMPARE((QList<bool>{entries[0].failure, entries[1].failure, entries[4].failure}),
             (QList<bool>{false, true, true}));
    QCOMPARE(Log(f).List()->count(), 5);
    Log(f).Filter()->setText(QStringLiteral("link down"));
    QCOMPARE(Log(f).List()->count(), 2);
}

void TestLogTab::timeOutsNameTheirCommandAndAttempt()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    Shorten(f);
    f.form->General().btnGetDevStatus->click();
    QVERIFY(f.form->PowerOn());
    f.form->Tabs().setCurrentWidget(f.form->Tab(TForm1::TTab::Crosspoint));
    Log(f).btnLogClearClick();
    QVERIFY(f.sim->addFault(QStringLiteral("02:03=drop")));

    auto *tab = static_cast<TCrosspointTab *>(f.form->Tab(TForm1::TTab::Crosspoint));
    tab->sgCrosspointClick(5, 3);

    QStringList expected;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        expected << (attempt == 1 ? QStringLiteral("send|Route input 3 \u2192 output 5")
                                  : QStringLiteral("send|Route input 3 \u2192 output 5, "
                                                   "attempt %1 of 5")
                                        .arg(attempt));
        expected << QStringLiteral("time-out|Route input 3 \u2192 output 5: no answer, "
                                   "attempt %1 of 5")
                        .arg(attempt);
    }
    QCOMPARE(Meanings(f), expected);
    // The status texts keep their specified words.
    QCOMPARE(f.panel(spActivity), QStringLiteral("Time out!"));
    Log(f).Filter()->setText(QStringLiteral("output5"));
    QCOMPARE(Log(f).List()->count(), 10);
}

void TestLogTab::logIsWatchedWhileAnUpgradeRuns()
{
    TFormFixture f;
    QVERIFY(f.startAll());
    Shorten(f);
    f.sim->setRebootSilenceMs(20);
    f.form->General().btnGetDevStatus->click();
    QVERIFY(f.form->PowerOn()); // with the matrix on, the tab guard holds while something runs

    // A slave part of a few kilobytes whose every block the matrix answers late: a second or so.
    QByteArray image(4096, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const QByteArray package =
        TPartHeader::Make(Fw::TPartType::Slave, 1, 1, 0, uint32_t(image.size())).toByteArray() +
        ScrambleImage(image);
    const QString path = f.dir.filePath(QStringLiteral("slow.fw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
    file.close();
    QVERIFY(f.sim->addFault(QStringLiteral("fw-block=delay:100")));

    QTabWidget &tabs = f.form->Tabs();
    auto *upgradeTab = static_cast<TFWUpgradeTab *>(f.form->Tab(TForm1::TTab::FWUpgrade));
    tabs.setCurrentWidget(upgradeTab);
    upgradeTab->findChild<QLineEdit *>(QStringLiteral("edtFWFile"))->setText(path);
    auto *upgrade = upgradeTab->findChild<QPushButton *>(QStringLiteral("btnUpgrade"));
    auto *save = Log(f).findChild<QPushButton *>(QStringLiteral("btnLogSave"));

    // What the operator finds, part way through the transfer.
    struct TSeen {
        bool ran = false;
        int toLog = -1, toGeneral = -1, back = -1;
        bool upgradeLocked = false, saveWaits = false, linesGrow = false;
    } seen;
    // Each look returns at once: the transfer goes on only between them.
    int before = 0;
    QTimer::singleShot(300, upgradeTab, [&] {
        tabs.setCurrentIndex(int(TForm1::TTab::Log));
        seen.toLog = tabs.currentIndex();
        seen.saveWaits = !save->isEnabled();
        before = Log(f).List()->count();
        QTimer::singleShot(300, upgradeTab, [&] {
            seen.ran = true;
            seen.linesGrow = Log(f).List()->count() > before;
            tabs.setCurrentIndex(int(TForm1::TTab::General));
            seen.toGeneral = tabs.currentIndex();
            tabs.setCurrentIndex(int(TForm1::TTab::FWUpgrade));
            seen.back = tabs.currentIndex();
            seen.upgradeLocked = !upgrade->isEnabled();
        });
    });
    QTest::mouseClick(upgrade, Qt::LeftButton);

    QVERIFY(seen.ran);
    QCOMPARE(upgradeTab->LastOutcome(), TFirmwareUpgrade::TOutcome::Succeeded);
    QCOMPARE(seen.toLog, int(TForm1::TTab::Log));
    QVERIFY(seen.saveWaits);
    QVERIFY(seen.linesGrow);
    QCOMPARE(seen.toGeneral, int(TForm1::TTab::Log)); // only the way back is open
    QCOMPARE(seen.back, int(TForm1::TTab::FWUpgrade));
    QVERIFY(seen.upgradeLocked);
    QVERIFY(save->isEnabled());
}

QTEST_MAIN(TestLogTab)
#include "tst_logtab.moc"
