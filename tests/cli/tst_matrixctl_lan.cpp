// matrixctl's network-module query and reset over the command link, as a separate process
// against the simulator.
#include "matrixctlrun.h"
#include "simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestMatrixctlLan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { FSim.reset(); }
    void infoOverThePty();
    void resetNeedsYesThenShowsTheModule();
    void invalidRepliesFail();

private:
    // Points matrixctl at the simulator's pseudo-terminal. It is usable only between init and
    // cleanup, because cleanup resets FSim.
    QStringList serial() const { return {"--serial", FSim->sim()->ptyPath()}; }

    std::unique_ptr<mxsim::SimulatorThread> FSim;
};

void TestMatrixctlLan::init()
{
    mxsim::SimOptions options;
    options.tcp = false;
    options.pty = true;
    options.initial.modules[0].fwMajor = 2;
    options.initial.modules[0].fwMinor = 10;
    // This value is read back as "dhcp: auto" by module-info, while the reset module reports
    // "dhcp: static".
    options.initial.modules[0].dhcp = 1;
    options.initial.modules[0].ip = {10, 0, 0, 9};
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

void TestMatrixctlLan::infoOverThePty()
{
    const TMatrixctlRun info = RunMatrixctl(serial() << "module-info");
    QCOMPARE(info.code, 0);
    // lines() drops empty lines, so a trailing newline in the output does not affect the
    // comparison.
    QCOMPARE(info.lines(), (QStringList{"version: 2.10", "dhcp: auto", "ip: 10.0.0.9"}));

    const TMatrixctlRun json = RunMatrixctl(serial() << "module-info"
                                                     << "--json");
    QCOMPARE(json.code, 0);
    // Comparing parsed objects ignores member order and layout; on success "error" must be present
    // as JSON null, not omitted.
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object(),
             (QJsonObject{{"version", "2.10"},
                          {"dhcp", "auto"},
                          {"ip", "10.0.0.9"},
                          {"ok", true},
                          {"error", QJsonValue()}}));
}

void TestMatrixctlLan::resetNeedsYesThenShowsTheModule()
{
    // Both a missing confirmation and a bare "yes" word instead of the --yes flag end with status
    // 2; the address check that follows proves neither attempt reset the module.
    QCOMPARE(RunMatrixctl(serial() << "module-reset").code, 2);
    QCOMPARE(RunMatrixctl(serial() << "module-reset"
                                   << "yes")
                 .code,
             2);
    QCOMPARE(FSim->sim()->state().modules[0].ip, (std::array<uint8_t, 4>{10, 0, 0, 9}));
    const TMatrixctlRun reset = RunMatrixctl(serial() << "module-reset"
                                                      << "--yes");
    QCOMPARE(reset.code, 0);
    // After the reset, the module is printed again: the firmware version is unchanged, while
    // addressing goes back to static 192.168.0.100.
    QCOMPARE(reset.lines(), (QStringList{"version: 2.10", "dhcp: static", "ip: 192.168.0.100"}));
}

void TestMatrixctlLan::invalidRepliesFail()
{
    // With this fault rule active, matrixctl must exit 1 and report both the send failure and the
    // failed module query on stderr.
    QVERIFY(FSim->sim()->addFault(QStringLiteral("mgmt=badsum")));
    const TMatrixctlRun info = RunMatrixctl(serial() << "module-info");
    QCOMPARE(info.code, 1);
    QVERIFY2(info.err.contains(QStringLiteral("Send data failed!")), qPrintable(info.err));
    QVERIFY(info.err.contains(QStringLiteral("Query TCP Module failed")));
}

QTEST_GUILESS_MAIN(TestMatrixctlLan)
#include "tst_matrixctl_lan.moc"
