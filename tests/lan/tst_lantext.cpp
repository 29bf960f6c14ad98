// Address and MAC texts typed by the operator or read from stored device entries.
#include "lantext.h"

#include <QtTest>

class TestLanText : public QObject {
    Q_OBJECT
private slots:
    void splitIP_data();
    void splitIP();
    void parseMAC_data();
    void parseMAC();
    void splitMACIsUpperCaseTwoDigits();
    void clampOctet_data();
    void clampOctet();
};

void TestLanText::splitIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("joined");
    // Each row gives a typed text, whether SplitIP accepts it, and the text JoinIP must rebuild
    // from the parts.
    QTest::newRow("plain") << "192.168.0.100" << true << "192.168.0.100";
    // Parts are read as decimal, so leading zeros do not mean octal: 010 gives 10.
    QTest::newRow("leading zeros become numbers") << "010.001.000.007" << true << "10.1.0.7";
    // Any part above 255 becomes 255, even a 20-digit part far beyond integer range.
    QTest::newRow("above 255 clamps")
        << "300.256.255.99999999999999999999" << true << "255.255.255.255";
    QTest::newRow("letter") << "192.168.0.a" << false << "";
    // Only digits are allowed inside a part: blanks, letters and minus signs all fail. The text
    // must also have exactly four non-empty parts.
    QTest::newRow("blank") << "192.168.0. 1" << false << "";
    QTest::newRow("minus sign is not a digit") << "-1.0.0.0" << false << "";
    QTest::newRow("two dots") << "192.168.0" << false << "";
    QTest::newRow("empty part") << "192..0.1" << false << "";
    QTest::newRow("rest holds a fourth dot") << "1.2.3.4.5" << false << "";
    QTest::newRow("empty text") << "" << false << "";
}

void TestLanText::splitIP()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, joined);
    TIPParts parts;
    QCOMPARE(SplitIP(text, parts), ok);
    // The parts are checked only after success; on failure just the false result is tested.
    if (ok)
        QCOMPARE(JoinIP(parts), joined);
}

void TestLanText::parseMAC_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    // Each row gives a MAC text, whether ParseMAC accepts it, and the six bytes it must yield.
    QTest::newRow("plain") << "00-1A-2B-3C-4D-5E" << true << QByteArray::fromHex("001A2B3C4D5E");
    // Blanks around the text are dropped and lower-case digits are accepted.
    QTest::newRow("lower case, blanks around")
        << "  aa-bb-cc-dd-ee-ff " << true << QByteArray::fromHex("AABBCCDDEEFF");
    // An empty part gives 00 and a single digit d gives 0d.
    QTest::newRow("short and empty parts")
        << "1--2-3-4-5" << true << QByteArray::fromHex("010002030405");
    // Only the first two digits of a long part count: 123 gives 12, 4567 gives 45 and EF0 gives
    // EF.
    QTest::newRow("long parts use two digits")
        << "123-4567-89-AB-CD-EF0" << true << QByteArray::fromHex("124589ABCDEF");
    // The text needs exactly five dashes: four are too few, six are too many, and colons do not
    // count as separators.
    QTest::newRow("four dashes") << "00-11-22-33-4455" << false << QByteArray();
    QTest::newRow("colon separators") << "00:11:22:33:44:55" << false << QByteArray();
    QTest::newRow("not hexadecimal") << "00-11-22-33-44-GG" << false << QByteArray();
    QTest::newRow("dash inside the last two digits")
        << "00-11-22-33-44-5-6" << false << QByteArray();
}

void TestLanText::parseMAC()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    TMACBytes mac{};
    QCOMPARE(ParseMAC(text, mac), ok);
    if (ok)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(mac.data()), int(mac.size())), bytes);
}

void TestLanText::splitMACIsUpperCaseTwoDigits()
{
    TMACParts parts;
    // Each one-digit part is padded to two digits and all letters are upper-cased, so the parts
    // join into the standard form.
    QVERIFY(SplitMAC(QStringLiteral("a-b-0c-d-e-f"), parts));
    QCOMPARE(QStringList(parts.begin(), parts.end()).join('-'),
             QStringLiteral("0A-0B-0C-0D-0E-0F"));
    QVERIFY(!SplitMAC(QStringLiteral("not a mac"), parts));
}

void TestLanText::clampOctet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clamped");
    // Each row gives a typed octet and the text it must clamp to. Empty or non-numeric text gives
    // 0, values above 255 give 255, and 0 to 255 stay unchanged.
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("in range unchanged") << "168"
                                        << "168";
    QTest::newRow("254 unchanged") << "254"
                                   << "254";
    QTest::newRow("255") << "255"
                         << "255";
    QTest::newRow("300") << "300"
                         << "255";
    QTest::newRow("999") << "999"
                         << "255";
    QTest::newRow("not a number") << "ab"
                                  << "0";
}

void TestLanText::clampOctet()
{
    QFETCH(QString, text);
    QFETCH(QString, clamped);
    QCOMPARE(ClampOctet(text), clamped);
}

QTEST_GUILESS_MAIN(TestLanText)
#include "tst_lantext.moc"
