// The forms in which matrixctl and matrix-web are told where a matrix is.
#include "hostport.h"

#include <QTest>

// Each row gives the text, the host expected from it, the port expected (0 when the text gives
// none) and the exact refusal message; an empty expected host means the text must be refused.
class TestHostPort : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
};

void TestHostPort::forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");     // 0: none given
    QTest::addColumn<QString>("error");

    QTest::newRow("address") << "192.168.0.100"
                             << "192.168.0.100" << 0 << "";
    QTest::newRow("address and port") << "127.0.0.1:8001"
                                      << "127.0.0.1" << 8001 << "";
    QTest::newRow("name and port") << "matrix.local:23"
                                   << "matrix.local" << 23 << "";
    QTest::newRow("bracketed v6") << "[::1]"
                                  << "::1" << 0 << "";
    QTest::newRow("bracketed v6 and port") << "[fd00::10]:8000"
                                           << "fd00::10" << 8000 << "";
    // A bare text with several colons is taken whole as the host, so a port can follow an IPv6
    // address only when the address is in brackets.
    QTest::newRow("bare v6: its colons are its own") << "fe80::1"
                                                     << "fe80::1" << 0 << "";
    QTest::newRow("highest port") << "h:65535"
                                  << "h" << 65535 << "";
    // Port 0 is refused outright rather than read as "none given", because only 1 to 65535 passes.
    QTest::newRow("port 0") << "h:0"
                            << "" << 0 << "port '0' is not a number 1 to 65535";
    QTest::newRow("port too high") << "[::1]:65536"
                                   << "" << 0 << "port '65536' is not a number 1 to 65535";
    QTest::newRow("port not a number") << "h:http"
                                       << "" << 0 << "port 'http' is not a number 1 to 65535";
    QTest::newRow("empty port") << "h:"
                                << "" << 0 << "port '' is not a number 1 to 65535";
    QTest::newRow("no host") << ":8000"
                             << "" << 0 << "no host given";
    QTest::newRow("nothing") << ""
                             << "" << 0 << "no host given";
    QTest::newRow("empty brackets") << "[]:80"
                                    << "" << 0 << "no host given";
    QTest::newRow("unclosed") << "[::1:80"
                              << "" << 0 << "'[::1:80' has no closing ']'";
    QTest::newRow("text after ]") << "[::1]80"
                                  << "" << 0 << "'80' after ']' is not :PORT";
}

void TestHostPort::forms()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, error);
    QString why;
    // Success is judged by the host column alone: the parse must yield a value exactly when a host
    // is expected, and a refusal must carry the row's message word for word.
    const std::optional<THostPort> parsed = ParseHostPort(text, &why);
    QCOMPARE(parsed.has_value(), !host.isEmpty());
    if (!parsed) {
        QCOMPARE(why, error);
        return;
    }
    QCOMPARE(parsed->host, host);
    // A missing port reads as 0 through value_or, so it matches the rows whose port column holds
    // 0.
    QCOMPARE(int(parsed->port.value_or(0)), port);
}

QTEST_GUILESS_MAIN(TestHostPort)
#include "tst_hostport.moc"
