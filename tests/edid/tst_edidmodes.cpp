// The mode list, its mode words, the port lists with tags and what their positions address.
#include "edidmodes.h"

#include <QTest>

class TestEdidModes : public QObject {
    Q_OBJECT
private slots:
    void shownListDropsAutoEdid();
    void modeAt_data();
    void modeAt();
    void modeWordFollowsPositionNotText();
    void parseMode_data();
    void parseMode();
    void portItems();
    void targets_data();
    void targets();
    void parseTarget_data();
    void parseTarget();
};

void TestEdidModes::shownListDropsAutoEdid()
{
    // The design list still ends with Auto EDID. EdidModeItems is that list without its last
    // entry: 19 items, from Select EDID to Default EDID.
    const QStringList design = EdidModeDesignItems();
    QCOMPARE(design.size(), 20);
    QCOMPARE(design.last(), QStringLiteral("Auto EDID"));
    const QStringList shown = EdidModeItems();
    QCOMPARE(shown.size(), 19);
    QCOMPARE(shown.first(), QStringLiteral("Select EDID"));
    QCOMPARE(shown.last(), QStringLiteral("Default EDID"));
    QVERIFY(!shown.contains("Auto EDID"));
}

void TestEdidModes::modeAt_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("some");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("word");
    const int builtIn = int(TEdidModeKind::BuiltIn), user = int(TEdidModeKind::User),
              def = int(TEdidModeKind::Default);
    // Position 0 is the Select EDID prompt and yields no mode. Built-in modes at positions 1 to 15
    // give 0xF000 plus the position, so 6 gives 0xF006.
    QTest::newRow("Select EDID") << 0 << false << 0 << 0;
    QTest::newRow("1080i, Stereo Audio 2.0") << 1 << true << builtIn << 0xF001;
    QTest::newRow("1080p, HD Audio 7.1") << 6 << true << builtIn << 0xF006;
    QTest::newRow("1920x1200 DVI") << 15 << true << builtIn << 0xF00F;
    // The first user mode gives 0xF100 and the second gives 0xF200.
    QTest::newRow("User1") << 16 << true << user << 0xF100;
    QTest::newRow("User2") << 17 << true << user << 0xF200;
    // The last item is Default EDID. It has no word to compare, so modeAt skips the word check for
    // that kind.
    QTest::newRow("Default EDID") << 18 << true << def << 0;
    // Past the last item there is no mode.
    QTest::newRow("past the end") << 19 << false << 0 << 0;
}

void TestEdidModes::modeAt()
{
    QFETCH(int, position);
    QFETCH(bool, some);
    QFETCH(int, kind);
    QFETCH(int, word);
    const auto mode = EdidModeAt(EdidModeItems(), position);
    QCOMPARE(mode.has_value(), some);
    if (!some)
        return;
    QCOMPARE(int(mode->kind), kind);
    if (mode->kind != TEdidModeKind::Default)
        QCOMPARE(int(mode->word), word);
}

void TestEdidModes::modeWordFollowsPositionNotText()
{
    // The device numbers modes by place: a list with one more built-in mode shifts the users,
    // and whatever is last is the default EDID.
    QStringList items = EdidModeItems();
    // Inserting at position 1 pushes every later item down by one, so the user modes move to 17
    // and 18 and the default moves to 19.
    items.insert(1, "Extra");
    QCOMPARE(EdidModeAt(items, 17)->word, uint16_t(0xF100));
    QCOMPARE(EdidModeAt(items, 18)->word, uint16_t(0xF200));
    QCOMPARE(EdidModeAt(items, 19)->kind, TEdidModeKind::Default);
    // Position 2 now holds the former first built-in mode, yet its word is 0xF002, because
    // position alone sets the word.
    QCOMPARE(EdidModeAt(items, 2)->word, uint16_t(0xF002));
}

void TestEdidModes::parseMode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("some");
    QTest::addColumn<int>("word");
    // Text is matched against the shown items with case ignored, and a bare number is read as a
    // list position.
    QTest::newRow("by text") << "1080p, HD Audio 7.1" << true << 0xF006;
    QTest::newRow("by text, case ignored") << "user2" << true << 0xF200;
    QTest::newRow("by number") << "6" << true << 0xF006;
    // The table marks the Default kind with word -1, so parseMode checks the kind instead of a
    // word.
    QTest::newRow("default") << "default" << true << -1;
    QTest::newRow("Default EDID text") << "Default EDID" << true << -1;
    // The prompt, Auto EDID (which is not in the shown list) and position 0 all give no mode.
    QTest::newRow("Select EDID is no mode") << "Select EDID" << false << 0;
    QTest::newRow("Auto EDID was removed") << "Auto EDID" << false << 0;
    QTest::newRow("zero") << "0" << false << 0;
    QTest::newRow("unknown") << "8K" << false << 0;
}

void TestEdidModes::parseMode()
{
    QFETCH(QString, text);
    QFETCH(bool, some);
    QFETCH(int, word);
    const auto mode = ParseEdidMode(text);
    QCOMPARE(mode.has_value(), some);
    if (!some)
        return;
    if (word < 0)
        QCOMPARE(mode->kind, TEdidModeKind::Default);
    else
        QCOMPARE(int(mode->word), word);
}

void TestEdidModes::portItems()
{
    // The lookup takes an input-or-output flag and a 1-based port number, and an empty string
    // means the port has no tag.
    const TPortTagLookup tags = [](bool input, int k) {
        if (input && k == 3)
            return QStringLiteral("DVD");
        if (!input && k == 8)
            return QStringLiteral("Projector");
        return QString();
    };
    // The input list holds the prompt, In1 to In8 and All Inputs, 10 items in all. A tag is
    // appended as " - [tag]".
    const QStringList in = EdidInputItems(tags, false);
    QCOMPARE(in.size(), 10);
    QCOMPARE(in[0], QStringLiteral("Select Input"));
    QCOMPARE(in[1], QStringLiteral("In1"));
    QCOMPARE(in[3], QStringLiteral("In3 - [DVD]"));
    QCOMPARE(in[9], QStringLiteral("All Inputs"));
    // With user memory, the same ten items are followed by User1 Memory and User2 Memory.
    const QStringList download = EdidInputItems(tags, true);
    QCOMPARE(download.size(), 12);
    QCOMPARE(download.mid(0, 10), in);
    QCOMPARE(download[10], QStringLiteral("User1 Memory"));
    QCOMPARE(download[11], QStringLiteral("User2 Memory"));
    const QStringList out = EdidOutputItems(tags);
    QCOMPARE(out.size(), 9);
    QCOMPARE(out[0], QStringLiteral("Select Output"));
    QCOMPARE(out[8], QStringLiteral("Out8 - [Projector]"));
    QCOMPARE(out[3], QStringLiteral("Out3"));
    // A null lookup is accepted and gives bare port names.
    QCOMPARE(EdidOutputItems(nullptr)[1], QStringLiteral("Out1"));
}

void TestEdidModes::targets_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<bool>("some");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    const int input = int(TEdidTargetKind::Input), all = int(TEdidTargetKind::AllInputs),
              user = int(TEdidTargetKind::UserMemory);
    // Positions follow the input list: 1 to 8 are inputs, 9 is all inputs, and 10 and 11 are the
    // two user memories, but only when withUser is set.
    QTest::newRow("select") << 0 << true << false << 0 << 0;
    QTest::newRow("input 1") << 1 << false << true << input << 1;
    QTest::newRow("input 8") << 8 << true << true << input << 8;
    QTest::newRow("all") << 9 << false << true << all << 0;
    QTest::newRow("user1") << 10 << true << true << user << 1;
    QTest::newRow("user2") << 11 << true << true << user << 2;
    // Without user memory, position 10 is past the end of the list.
    QTest::newRow("user1 where none") << 10 << false << false << 0 << 0;
    QTest::newRow("past user2") << 12 << true << false << 0 << 0;
}

void TestEdidModes::targets()
{
    QFETCH(int, position);
    QFETCH(bool, withUser);
    QFETCH(bool, some);
    QFETCH(int, kind);
    QFETCH(int, number);
    const auto t = EdidTargetAt(position, withUser);
    QCOMPARE(t.has_value(), some);
    if (some) {
        QCOMPARE(int(t->kind), kind);
        // AllInputs carries no port number, so the number is not compared for it.
        if (t->kind != TEdidTargetKind::AllInputs)
            QCOMPARE(t->number, number);
    }
}

void TestEdidModes::parseTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<bool>("some");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    const int input = int(TEdidTargetKind::Input), all = int(TEdidTargetKind::AllInputs),
              user = int(TEdidTargetKind::UserMemory);
    // The text may be a port number, ALL or userN, with case ignored, as "ALL" and "user2" show.
    QTest::newRow("4") << "4" << false << true << input << 4;
    QTest::newRow("all") << "ALL" << false << true << all << 0;
    QTest::newRow("user2") << "user2" << true << true << user << 2;
    // userN is refused unless withUser is set, and only user1 and user2 exist.
    QTest::newRow("user2 not allowed") << "user2" << false << false << 0 << 0;
    QTest::newRow("user3") << "user3" << true << false << 0 << 0;
    // Numbers are limited to inputs 1 to 8.
    QTest::newRow("9") << "9" << true << false << 0 << 0;
    QTest::newRow("0") << "0" << true << false << 0 << 0;
    QTest::newRow("word") << "four" << true << false << 0 << 0;
}

void TestEdidModes::parseTarget()
{
    QFETCH(QString, text);
    QFETCH(bool, withUser);
    QFETCH(bool, some);
    QFETCH(int, kind);
    QFETCH(int, number);
    const auto t = ParseEdidTarget(text, withUser);
    QCOMPARE(t.has_value(), some);
    if (some) {
        QCOMPARE(int(t->kind), kind);
        // Here the number is compared for every kind, so ParseEdidTarget must give 0 for
        // AllInputs.
        QCOMPARE(t->number, number);
    }
}

QTEST_GUILESS_MAIN(TestEdidModes)
#include "tst_edidmodes.moc"
