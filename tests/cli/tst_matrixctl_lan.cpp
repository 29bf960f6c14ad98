// matrixctl's network-module query and reset over the command link, as a separate process
// against the simulator.
#include "simulator.h"

#include <QProcess>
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
    struct Run {
        int code;
        QStringList out;
        QString err;
    };
    Run run(const QStringList &args);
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
    options.initial.modules[0].dhcp = 1;
    options.initial.modules[0].ip = {10, 0, 0, 9};
    FSim = std::make_unique<mxsim::SimulatorThread>(options);
    QString error;
    QVERIFY2(FSim->start(&error), qPrintable(error));
}

TestMatrixctlLan::Run TestMatrixctlLan::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MX_BINARY_DIR "/cli/matrixctl"), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestMatrixctlLan::infoOverThePty()
{
    const Run info = run(serial() << "module-info");
    QCOMPARE(info.code, 0);
    QCOMPARE(info.out, (QStringList{"version: 2.10", "dhcp: auto", "ip: 10.0.0.9"}));
}

void TestMatrixctlLan::resetNeedsYesThenShowsTheModule()
{
    QCOMPARE(run(serial() << "module-reset").code, 2);
    QCOMPARE(run(serial() << "module-reset" << "yes").code, 2);
    QCOMPARE(FSim->sim()->state().modules[0].ip, (std::array<uint8_t, 4>{10, 0, 0, 9}));
    const Run reset = run(serial() << "module-reset" << "--yes");
    QCOMPARE(reset.code, 0);
    QCOMPARE(reset.out, (QStringList{"version: 2.10", "dhcp: static", "ip: 192.168.0.100"}));
}

void TestMatrixctlLan::invalidRepliesFail()
{
    QVERIFY(FSim->sim()->addFault(QStringLiteral("mgmt=badsum")));
    const Run info = run(serial() << "module-info");
    QCOMPARE(info.code, 1);
    QVERIFY2(info.err.contains(QStringLiteral("Send data failed!")), qPrintable(info.err));
    QVERIFY(info.err.contains(QStringLiteral("Query TCP Module failed")));
}

QTEST_GUILESS_MAIN(TestMatrixctlLan)
#include "tst_matrixctl_lan.moc"
