// The device entry text and the list rules built on it.
#include "deviceentry.h"
#include "devicelist.h"

#include <QtTest>

namespace {
// Seven bracketed fields joined by " - ", indexed from 0: tag, DHCP text, IP, gateway, mask, MAC,
// subnet text.
const QString kHall = QStringLiteral("[Hall] - [Auto IP] - [192.168.0.100] - [192.168.0.1] - "
                                     "[255.255.255.0] - [00-1A-2B-3C-4D-5E] - [Same Subnet]");
}

// Exercises the free entry functions on their own, with no dialogs or network.
class TestDeviceEntry : public QObject {
    Q_OBJECT
private slots:
    void entryField_data();
    void entryField();
    void builtEntryReadsBack();
    void moduleTexts();
    void selectionAfterDelete_data();
    void selectionAfterDelete();
    void addEntryIgnoresLetterCase();
};

void TestDeviceEntry::entryField_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("field");
    QTest::newRow("tag") << kHall << 0 << "Hall";
    QTest::newRow("dhcp") << kHall << 1 << "Auto IP";
    QTest::newRow("ip") << kHall << 2 << "192.168.0.100";
    QTest::newRow("mac") << kHall << 5 << "00-1A-2B-3C-4D-5E";
    QTest::newRow("subnet") << kHall << 6 << "Same Subnet";
    QTest::newRow("empty entry tag") << QString() << 0 << "";
    QTest::newRow("empty entry dhcp") << QString() << 1 << "Static IP";
    QTest::newRow("empty entry ip") << QString() << 2 << "0.0.0.0";
    QTest::newRow("empty entry mac") << QString() << 5 << "00-00-00-00-00-00";
    QTest::newRow("empty entry subnet") << QString() << 6 << "Same Subnet";
    QTest::newRow("no closing bracket runs to the end") << "[a] - [b" << 1 << "b";
    QTest::newRow("too few brackets") << "[a] - [b]" << 4 << "";
    QTest::newRow("bracket in tag shifts the fields")
        << "[A[1]] - [Static IP] - [1.2.3.4]" << 1 << "1";
}

void TestDeviceEntry::entryField()
{
    QFETCH(QString, entry);
    QFETCH(int, k);
    QFETCH(QString, field);
    QCOMPARE(EntryField(entry, k), field);
}

// TextBeforeSubnet ends just before the last bracketed field. Appending a new subnet field
// therefore rebuilds the entry with only that field changed.
void TestDeviceEntry::builtEntryReadsBack()
{
    TDeviceEntry e{QStringLiteral("Hall"),
                   kAutoIPText,
                   QStringLiteral("192.168.0.100"),
                   QStringLiteral("192.168.0.1"),
                   QStringLiteral("255.255.255.0"),
                   QStringLiteral("00-1A-2B-3C-4D-5E"),
                   kSameSubnetText};
    QCOMPARE(e.Text(), kHall);
    QCOMPARE(e.TextBeforeSubnet() + QStringLiteral("[Cross Subnet]"),
             QString(kHall).replace("Same Subnet", "Cross Subnet"));
}

// "0" is the only value shown as Static IP. Any other number, such as "255", reads as Auto IP.
void TestDeviceEntry::moduleTexts()
{
    QCOMPARE(DHCPText(QStringLiteral("0")), QStringLiteral("Static IP"));
    QCOMPARE(DHCPText(QStringLiteral("1")), QStringLiteral("Auto IP"));
    QCOMPARE(DHCPText(QStringLiteral("255")), QStringLiteral("Auto IP"));
    QCOMPARE(SubnetText(false), QStringLiteral("Cross Subnet"));
}

// Each row gives the removed index and the count left, and expects the index to select. Removing 1
// of 3 leaves 2 and selects 1, the former third. Removing the only entry leaves 0 and selects -1,
// meaning none.
void TestDeviceEntry::selectionAfterDelete_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<int>("selected");
    QTest::newRow("middle of three selects the former third") << 1 << 2 << 1;
    QTest::newRow("last of three selects the new last") << 2 << 2 << 1;
    QTest::newRow("first of three") << 0 << 2 << 0;
    QTest::newRow("only one leaves none") << 0 << 0 << -1;
}

void TestDeviceEntry::selectionAfterDelete()
{
    QFETCH(int, removed);
    QFETCH(int, countAfter);
    QFETCH(int, selected);
    QCOMPARE(SelectionAfterDelete(removed, countAfter), selected);
}

// The upper-cased copy of kHall counts as a duplicate, so AddEntry returns false and the list
// stays at one until "[b]" is added.
void TestDeviceEntry::addEntryIgnoresLetterCase()
{
    QStringList entries{kHall};
    QVERIFY(!AddEntry(entries, kHall.toUpper()));
    QVERIFY(AddEntry(entries, QStringLiteral("[b]")));
    QCOMPARE(entries.size(), 2);
    QStringList sorted{"[b]", "[A]", "[c]"};
    SortEntries(sorted);
    QCOMPARE(sorted, (QStringList{"[A]", "[b]", "[c]"}));
}

// No widgets are needed, so there is no GUI application.
QTEST_GUILESS_MAIN(TestDeviceEntry)
#include "tst_deviceentry.moc"
