/*
 * Tests TProfileFile, an INI-style settings file whose section and key names match without regard
 * to letter case. Writes land in an in-memory document and reach the disk on Flush, or when the
 * last holder of that file is destroyed. Holders of the same file share that document, even when
 * the path is spelled another way. Rewriting keeps lines it does not own byte for byte but ends
 * every line with CRLF. Values are trimmed and cut at 2047 characters, listings stop at a
 * 16384-byte buffer, and a failed write keeps the old file and sets ErrorText.
 */
#include "profilefile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// An unreadable or missing file yields an empty array, so it compares equal to empty content.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns from this helper only. The calling test goes on, but QTest has
// already recorded the failure.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void lookupsIgnoreLetterCase();
    void replacingKeepsLayout();
    void newKeyGoesToEndOfItsSection();
    void newSectionGoesToEndOfFile();
    void eraseSectionRemovesHeaderAndKeys();
    void listsAreErasedAndWrittenAnew();
    void valuesAreStrippedAndCut();
    void listingsStopAt16384Bytes_data();
    void listingsStopAt16384Bytes();
    void booleans_data();
    void booleans();
    void integers_data();
    void integers();

    void roundTripKeepsWhatItDoesNotOwn();
    void foreignBytesDoNotBreakReading();
    void listedNamesCanBeReadBack();
    void lineBreaksInValuesCannotForgeEntries();
    void nestedWriterIsSeenByOuterWriter();
    void lastCloseFlushesPendingWrites();
    void refusedWriteKeepsOldFile();
    void missingFolderIsReported();

private:
    // Each test uses Settings.ini in its own temporary folder. Replacing FDir in init drops the
    // previous folder, which QTemporaryDir removes by default.
    QString FilePath() const { return FDir->filePath(QStringLiteral("Settings.ini")); }
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestProfileFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestProfileFile::lookupsIgnoreLetterCase()
{
    WriteBytes(FilePath(), "[Control Mode]\r\nMode=0\r\n");
    TProfileFile ini(FilePath());
    // A value of "0" reads as false even with a default of true, because the default is used only
    // when the key is missing.
    QCOMPARE(ini.ReadString("CONTROL MODE", "mode", "x"), QString("0"));
    QCOMPARE(ini.ReadBool("control mode", "MODE", true), false);

    ini.WriteString("control MODE", "MoDe", "1");
    QVERIFY(ini.Flush());
    // Written into the existing key, keeping the file's spelling of both names.
    QCOMPARE(ReadBytes(FilePath()), QByteArray("[Control Mode]\r\nMode=1\r\n"));
    QCOMPARE(ini.ReadSections(), QStringList{"Control Mode"});
}

void TestProfileFile::replacingKeepsLayout()
{
    WriteBytes(FilePath(), "[A]\r\nk1=one\r\nk2=two\r\nk3=three\r\n[B]\r\nk2=b\r\n");
    TProfileFile ini(FilePath());
    // Only the value part of each line changes. An empty value still counts as present, so reading
    // it gives an empty string rather than the default.
    ini.WriteString("A", "K2", "TWO");
    ini.WriteString("B", "k2", "");
    QVERIFY(ini.Flush());
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("[A]\r\nk1=one\r\nk2=TWO\r\nk3=three\r\n[B]\r\nk2=\r\n"));
    QCOMPARE(ini.ReadString("B", "k2", "default"), QString());
}

void TestProfileFile::newKeyGoesToEndOfItsSection()
{
    WriteBytes(FilePath(), "[A]\r\nk1=one\r\n; note\r\n\r\n[B]\r\nx=1\r\n");
    TProfileFile ini(FilePath());
    ini.WriteString("a", "k2", "two");
    ini.WriteString("B", "y", "2");
    QVERIFY(ini.Flush());
    // A new key goes after the section's last line, even a comment, but before the blank line that
    // separates it from the next header.
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("[A]\r\nk1=one\r\n; note\r\nk2=two\r\n\r\n[B]\r\nx=1\r\ny=2\r\n"));
    // Key listings keep file order and skip comment lines.
    QCOMPARE(ini.ReadSectionKeys("A"), (QStringList{"k1", "k2"}));
}

void TestProfileFile::newSectionGoesToEndOfFile()
{
    // With no file yet, sections appear in the order they are first written, and "FIRST" reuses
    // the existing "First".
    TProfileFile ini(FilePath());
    ini.WriteString("First", "a", "1");
    ini.WriteString("Second", "b", "2");
    ini.WriteString("FIRST", "c", "3");
    QVERIFY(ini.Flush());
    QCOMPARE(ReadBytes(FilePath()), QByteArray("[First]\r\na=1\r\nc=3\r\n[Second]\r\nb=2\r\n"));

    // An erased section that is written again counts as new, so it moves to the end: Second, then
    // First.
    ini.EraseSection("First");
    ini.WriteString("First", "a", "again");
    QVERIFY(ini.Flush());
    QCOMPARE(ini.ReadSections(), (QStringList{"Second", "First"}));
}

void TestProfileFile::eraseSectionRemovesHeaderAndKeys()
{
    WriteBytes(FilePath(),
               "[Keep]\r\na=1\r\n[Gone]\r\nb=2\r\n;c\r\n[Keep2]\r\nd=4\r\n[gone]\r\ne=5\r\n");
    TProfileFile ini(FilePath());
    // Every section matching the name in any case goes, here both "Gone" and "gone", together with
    // its keys and comment lines up to the next header.
    ini.EraseSection("GONE");
    QCOMPARE(ini.ReadString("Gone", "b", "missing"), QString("missing"));
    QCOMPARE(ini.ReadSectionKeys("Gone"), QStringList());
    QVERIFY(ini.Flush());
    QCOMPARE(ReadBytes(FilePath()), QByteArray("[Keep]\r\na=1\r\n[Keep2]\r\nd=4\r\n"));

    // Nothing to erase: the file is not rewritten.
    const QByteArray before = ReadBytes(FilePath());
    ini.EraseSection("Never there");
    QVERIFY(ini.Flush());
    QCOMPARE(ReadBytes(FilePath()), before);
}

void TestProfileFile::listsAreErasedAndWrittenAnew()
{
    WriteBytes(FilePath(),
               "[Devices]\r\nzeta=3\r\nDevice No.9=old\r\nalpha=1\r\n[After]\r\nx=1\r\n");
    TProfileFile ini(FilePath());
    // File order, whatever the key names.
    QCOMPARE(ini.ReadList("devices"), (QStringList{"3", "old", "1"}));

    // WriteList drops the section's old keys and writes it anew at the end of the file, numbering
    // keys from 1 after the prefix: "Device No.1=b", "Device No.2=a".
    ini.WriteList("Devices", "Device No.", {"b", "a"});
    QVERIFY(ini.Flush());
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("[After]\r\nx=1\r\n[Devices]\r\nDevice No.1=b\r\nDevice No.2=a\r\n"));

    // An empty list leaves no section at all, not even an empty header.
    ini.WriteList("Devices", "Device No.", {});
    QVERIFY(ini.Flush());
    QCOMPARE(ini.ReadSections(), QStringList{"After"});
}

void TestProfileFile::valuesAreStrippedAndCut()
{
    const QByteArray longValue(3000, 'v');
    // Blanks and tabs around both key and value are trimmed, so "  padded  " still matches
    // "padded".
    WriteBytes(FilePath(), "[S]\r\n  padded  =  \t two words \t\r\nlong=" + longValue +
                               "\r\nexact=" + QByteArray(2047, 'e') + "\r\nempty=\r\n");
    TProfileFile ini(FilePath());
    QCOMPARE(ini.ReadString("S", "padded"), QString("two words"));
    // The 3000-byte value is cut to 2047 characters, and one of exactly 2047 is kept whole, so
    // 2047 is the largest length returned.
    QCOMPARE(ini.ReadString("S", "long"), QString(2047, u'v'));
    QCOMPARE(ini.ReadString("S", "exact"), QString(2047, u'e'));
    QCOMPARE(ini.ReadString("S", "empty", "default"), QString());
    QCOMPARE(ini.ReadString("S", "missing", "default"), QString("default"));
    // The default is used only for a missing key or a missing section.
    QCOMPARE(ini.ReadString("Missing", "padded", "default"), QString("default"));
}

void TestProfileFile::listingsStopAt16384Bytes_data()
{
    QTest::addColumn<int>("lastNameLength");
    QTest::addColumn<int>("expectedCount");
    // Sixteen names of 1023 bytes plus their zeros fill the buffer exactly.
    QTest::newRow("fits exactly") << 1023 << 16;
    // With a last name of 1024 bytes the total is 15 × 1024 + 1025 = 16385, one byte over. The
    // whole last name is dropped, not shortened.
    QTest::newRow("one byte over") << 1024 << 15;
}

void TestProfileFile::listingsStopAt16384Bytes()
{
    QFETCH(int, lastNameLength);
    QFETCH(int, expectedCount);
    constexpr int names = 16;
    constexpr int nameLength = 1023;
    QByteArray sections;
    QByteArray keys = "[Keys]\r\n";
    for (int i = 0; i < names; ++i) {
        const int length = i == names - 1 ? lastNameLength : nameLength;
        // rightJustified pads the index on the left with 'n' to the exact length, so "0" becomes
        // 1022 'n' followed by "0", and all names stay distinct.
        const QByteArray name = QByteArray::number(i).rightJustified(length, 'n');
        sections += "[" + name + "]\r\nk=v\r\n";
        keys += name + "=v\r\n";
    }
    WriteBytes(FilePath(), sections);
    const QString keysPath = FDir->filePath("keys.ini");
    WriteBytes(keysPath, keys);

    TProfileFile sectionFile(FilePath());
    QCOMPARE(sectionFile.ReadSections().size(), expectedCount);
    TProfileFile keyFile(keysPath);
    QCOMPARE(keyFile.ReadSectionKeys("Keys").size(), expectedCount);
    // The same cap holds for section listings, key listings and ReadList, even though the listed
    // values are only "v".
    QCOMPARE(keyFile.ReadList("Keys").size(), expectedCount);
}

void TestProfileFile::booleans_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");
    // A value that parses whole as an integer gives true unless it is zero. That covers decimal,
    // signed and 0x hex, even past 32 bits. Text, trailing text, a bare or bad 0x, an empty value
    // and a missing key all give the default.
    QTest::newRow("one") << QByteArray("v=1") << true << true;
    QTest::newRow("zero") << QByteArray("v=0") << false << false;
    QTest::newRow("other number") << QByteArray("v=2") << true << true;
    QTest::newRow("negative") << QByteArray("v=-1") << true << true;
    QTest::newRow("blanks around") << QByteArray("v=  0  ") << false << false;
    QTest::newRow("hex") << QByteArray("v=0x10") << true << true;
    QTest::newRow("hex zero") << QByteArray("v=0X0") << false << false;
    QTest::newRow("hex past 32 bits") << QByteArray("v=0x100000000") << true << true;
    QTest::newRow("text") << QByteArray("v=abc") << false << true;
    QTest::newRow("true is not an integer") << QByteArray("v=true") << false << true;
    QTest::newRow("number then text") << QByteArray("v=1abc") << false << true;
    QTest::newRow("bare 0x") << QByteArray("v=0x") << false << true;
    QTest::newRow("bad hex digit") << QByteArray("v=0xg") << false << true;
    QTest::newRow("empty") << QByteArray("v=") << false << true;
    QTest::newRow("missing") << QByteArray("other=1") << false << true;
}

void TestProfileFile::booleans()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    WriteBytes(FilePath(), "[S]\r\n" + line + "\r\n");
    TProfileFile ini(FilePath());
    QCOMPARE(ini.ReadBool("S", "v", false), whenDefaultFalse);
    QCOMPARE(ini.ReadBool("S", "v", true), whenDefaultTrue);
}

void TestProfileFile::integers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    constexpr int fallback = -77;
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("signed") << QByteArray("-42") << -42;
    QTest::newRow("hex") << QByteArray("0x1F") << 31;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // Unlike ReadBool, ReadInteger needs the value to fit an int: 2147483648 falls back to the
    // default, as do inner blanks and fractions.
    QTest::newRow("too large") << QByteArray("2147483648") << fallback;
    QTest::newRow("blank inside") << QByteArray("4 2") << fallback;
    QTest::newRow("fraction") << QByteArray("4.2") << fallback;
}

void TestProfileFile::integers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    WriteBytes(FilePath(), "[S]\r\nv=" + value + "\r\n");
    TProfileFile ini(FilePath());
    QCOMPARE(ini.ReadInteger("S", "v", -77), expected);
}

void TestProfileFile::roundTripKeepsWhatItDoesNotOwn()
{
    // LF line ends, a comment, an unknown section and a preset with a ninth entry.
    WriteBytes(FilePath(), "; written by hand\n[Unknown]\nodd line without equals\nk = v \n"
                           "[Pre-Setting value]\nvalue1=1,2,3,4,5,6,7,8,1\n");
    {
        // Writing a value back unchanged and adding a section rewrites the whole file. LF becomes
        // CRLF, but the comment, the line without '=', "k = v " with its blanks and the ninth
        // preset entry are all kept.
        TProfileFile ini(FilePath());
        ini.WriteString("Pre-Setting value", "value1",
                        ini.ReadString("Pre-Setting value", "value1"));
        ini.WriteBool("Display tag", "Value", true);
        QVERIFY(ini.Flush());
    }
    QCOMPARE(ReadBytes(FilePath()),
             QByteArray("; written by hand\r\n[Unknown]\r\nodd line without equals\r\nk = v \r\n"
                        "[Pre-Setting value]\r\nvalue1=1,2,3,4,5,6,7,8,1\r\n"
                        "[Display tag]\r\nValue=1\r\n"));
    TProfileFile again(FilePath());
    // The hand-written "k = v " still reads as key "k" with value "v", because both sides are
    // trimmed.
    QCOMPARE(again.ReadString("unknown", "K"), QString("v"));
    QCOMPARE(again.ReadSectionKeys("Unknown"), QStringList{"k"});
}

void TestProfileFile::foreignBytesDoNotBreakReading()
{
    // A byte-order mark, a tag in an 8-bit code page, a zero byte and broken UTF-8.
    const QByteArray zero(1, '\0');
    WriteBytes(FilePath(), "\xEF\xBB\xBF[Tag of Input - COM]\r\nIn1=K\xFC"
                           "che\r\nIn2=a" +
                               zero + "b\r\n[Other]\r\nx=\xC3\x28\r\n");
    TProfileFile ini(FilePath());
    // The byte-order mark does not become part of the first section name.
    QCOMPARE(ini.ReadSections(), (QStringList{"Tag of Input - COM", "Other"}));
    QCOMPARE(ini.ReadString("Tag of Input - COM", "In1"), QString::fromLatin1("K\xFC"
                                                                              "che"));
    QCOMPARE(ini.ReadString("Other", "x"), QString::fromLatin1("\xC3\x28"));
    // Invalid UTF-8 comes back one character per byte, so 0xFC and the broken pair survive, and
    // the zero byte stays inside "a", zero, "b" for a size of 3.
    QCOMPARE(ini.ReadString("Tag of Input - COM", "In2").size(), 3);

    ini.WriteString("Other", "y", QString::fromUtf8("caf\xC3\xA9"));
    QVERIFY(ini.Flush());
    const QByteArray written = ReadBytes(FilePath());
    QVERIFY(written.startsWith("\xEF\xBB\xBF[Tag of Input - COM]\r\nIn1=K\xFC"
                               "che\r\n"));
    QVERIFY(written.contains("In2=a" + zero + "b\r\n[Other]\r\nx=\xC3\x28\r\n"));
    // The untouched lines are written back byte for byte, while the new value is written as UTF-8,
    // with é as C3 A9.
    QVERIFY(written.endsWith("y=caf\xC3\xA9\r\n"));
    TProfileFile again(FilePath());
    // Valid UTF-8 read from the file comes back as UTF-8 text.
    QCOMPARE(again.ReadString("other", "Y"), QString::fromUtf8("caf\xC3\xA9"));
}

void TestProfileFile::listedNamesCanBeReadBack()
{
    // Whatever a listing returns must find its section and keys again, or a reader that lists
    // and then reads (the blank tag-section sweep) would take a full section for an empty one.
    const QByteArray zero(1, '\0');
    // The section name holds a zero byte, the key holds a CR, and the second section name has
    // blanks around it.
    WriteBytes(FilePath(), "[Tag of" + zero + "Output]\r\nOut\r1=DVD\r\n[  spaced  ]\r\n k =v\r\n");
    TProfileFile ini(FilePath());
    const QStringList sections = ini.ReadSections();
    QCOMPARE(sections.size(), 2);
    for (const QString &section : sections) {
        const QStringList keys = ini.ReadSectionKeys(section);
        QCOMPARE(keys.size(), 1);
        QVERIFY(!ini.ReadString(section, keys.first()).isEmpty());
    }
    QCOMPARE(ini.ReadList(sections.first()), QStringList{"DVD"});
}

void TestProfileFile::lineBreaksInValuesCannotForgeEntries()
{
    TProfileFile ini(FilePath());
    // A value holding CR and LF must not turn into a header or key when read back. The file still
    // has one section, "Control mode" stays missing so the default true is returned, and the list
    // has one entry.
    ini.WriteString("TCP control device list", "Device No.1",
                    "evil\r\n[Control mode]\r\nMode=0\nx");
    QVERIFY(ini.Flush());
    TProfileFile again(FilePath());
    QCOMPARE(again.ReadSections(), QStringList{"TCP control device list"});
    QCOMPARE(again.ReadBool("Control mode", "Mode", true), true);
    QCOMPARE(again.ReadList("TCP control device list").size(), 1);
}

void TestProfileFile::nestedWriterIsSeenByOuterWriter()
{
    WriteBytes(FilePath(), "[Tag of Input - COM]\r\nIn1=old\r\n");
    TProfileFile outer(FilePath());
    outer.WriteString("WARNING", "NOTE", "DON'T MODIFY THIS FILE MANUALLY!");
    {
        // Another spelling of the same path.
        TProfileFile inner(FDir->path() + "/./Settings.ini");
        // The inner holder already sees the outer's unflushed WARNING, so both work on one
        // document.
        QCOMPARE(inner.ReadString("warning", "note"), QString("DON'T MODIFY THIS FILE MANUALLY!"));
        inner.WriteString("Tag of Input - COM", "In1", "DVD");
        QVERIFY(inner.Flush());
    }
    QCOMPARE(outer.ReadString("Tag of Input - COM", "In1"), QString("DVD"));
    outer.WriteBool("Display tag", "Value", false);
    // Because the document is shared, the outer flush writes the inner change too.
    QVERIFY(outer.Flush());

    TProfileFile reader(FilePath());
    QCOMPARE(reader.ReadString("Tag of Input - COM", "In1"), QString("DVD"));
    // Sections keep the order they were created: the file's own, then WARNING, then Display tag.
    QCOMPARE(reader.ReadSections(), (QStringList{"Tag of Input - COM", "WARNING", "Display tag"}));
}

void TestProfileFile::lastCloseFlushesPendingWrites()
{
    {
        TProfileFile ini(FilePath());
        // Nothing is flushed here, so the write reaches the disk only when this only holder is
        // destroyed.
        ini.WriteString("S", "k", "v");
    }
    QCOMPARE(ReadBytes(FilePath()), QByteArray("[S]\r\nk=v\r\n"));

    // Once every holder is gone, the next open reads the file afresh.
    WriteBytes(FilePath(), "[S]\r\nk=changed outside\r\n");
    TProfileFile ini(FilePath());
    QCOMPARE(ini.ReadString("S", "k"), QString("changed outside"));
}

void TestProfileFile::refusedWriteKeepsOldFile()
{
    const QString folder = FDir->filePath("readonly");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/Settings.ini";
    const QByteArray old = "[Control mode]\r\nMode=0\r\n";

    std::function<void()> restore;
    // The guard runs restore on every exit, including QSKIP and failed checks that return early,
    // so the folder is writable again before QTemporaryDir removes it.
    const auto cleanup = qScopeGuard([&] {
        if (restore)
            restore();
    });
    if (geteuid() == 0) {
        // Root writes through any permission bits: make the folder a read-only file system in a
        // mount namespace of this process only.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("running as root without the right to make a private mount namespace, so no "
                  "folder can be made unwritable");
        const QByteArray target = QFile::encodeName(folder);
        // A small tmpfs covers the folder and the old file is written into it. It is made
        // read-only only after that, and umount in restore discards both.
        QVERIFY(mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") == 0);
        restore = [target] { umount(target.constData()); };
        WriteBytes(path, old);
        QVERIFY(mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    } else {
        WriteBytes(path, old);
        // Only the folder loses its write permission, and Flush is still expected to fail.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        restore = [folder] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
    }

    {
        TProfileFile ini(path);
        ini.WriteBool("Control mode", "Mode", true);
        QVERIFY(!ini.Flush());
        // ErrorText is "Unable to write to " followed by the path as given to the constructor.
        QCOMPARE(ini.ErrorText(), "Unable to write to " + path);
        // What was written stays in the document, as the platform's cache would keep it.
        QCOMPARE(ini.ReadBool("Control mode", "Mode", false), true);
    }
    QCOMPARE(ReadBytes(path), old);
    // The old bytes stay, and no other file, hidden or not, is left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
}

void TestProfileFile::missingFolderIsReported()
{
    // The "folder" is a file, so nothing can be created in it, whoever runs the test.
    const QString notAFolder = FDir->filePath("plain-file");
    WriteBytes(notAFolder, "x");
    const QString path = notAFolder + "/Settings.ini";
    TProfileFile ini(path);
    // A path that can never exist reads as defaults without failing. The failure shows only at
    // Flush, with the same message, and the plain file is left unchanged.
    QCOMPARE(ini.ReadString("S", "k", "default"), QString("default"));
    ini.WriteString("S", "k", "v");
    QVERIFY(!ini.Flush());
    QCOMPARE(ini.ErrorText(), "Unable to write to " + path);
    QCOMPARE(ReadBytes(notAFolder), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
