// One description of each program: matrixctl --help lists every command with an example; the
// manual pages made from --help (the `man` target) carry the same, and the README's command list
// is the same list; --version of every program is the project's version.
#include "matrixctlrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
// One command as listed: its form, its summary, and its example without the leading "matrixctl ".
struct TCommandLine {
    QString form;
    QString summary;
    QString example;
    bool operator==(const TCommandLine &) const = default;
};

// Gives an empty string when the file cannot be opened. The checks that follow then fail on the
// content.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The "Commands:" part of --help: "  FORM  SUMMARY" (or FORM alone, the summary on the next
// line), then "      e.g. matrixctl EXAMPLE".
QList<TCommandLine> HelpCommands(const QString &help)
{
    // Reading stops at the first empty line after "Commands:".
    QList<TCommandLine> commands;
    const QStringList lines = help.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("Commands:"));
    // Two blanks and a non-blank start a form. The lazy capture ends the form at the first gap of
    // two or more blanks. "  status  Show status" gives form "status" and summary "Show status".
    // Lines indented by four do not match, because the third character must be non-blank.
    static const QRegularExpression row(QStringLiteral("^  (\\S.*?)(?:  +(\\S.*))?$"));
    static const QRegularExpression more(QStringLiteral("^ {4,}(\\S.*)$"));
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QRegularExpressionMatch m = row.match(lines[i]);
        if (m.hasMatch()) {
            commands.append({m.captured(1), m.captured(2), QString()});
            continue;
        }
        // A continuation line, indented by four or more.
        const QString text = more.match(lines[i]).captured(1);
        // Continuation lines before the first form are ignored.
        if (commands.isEmpty())
            continue;
        static const QString lead = QStringLiteral("e.g. matrixctl ");
        // "      e.g. matrixctl route 3 5" gives the example "route 3 5". Any other continuation
        // line becomes the summary.
        if (text.startsWith(lead))
            commands.last().example = text.mid(lead.size());
        else
            commands.last().summary = text;
    }
    return commands;
}

// The README's table: | `FORM` | SUMMARY | `matrixctl EXAMPLE` |, between its markers, with the
// bars of the texts escaped as tables need them.
QList<TCommandLine> ReadmeCommands(const QString &readme)
{
    QList<TCommandLine> commands;
    // If either marker is missing, or they are out of order, the list is empty and the size
    // comparison fails.
    const qsizetype begin = readme.indexOf(QStringLiteral("<!-- matrixctl commands -->"));
    const qsizetype end = readme.indexOf(QStringLiteral("<!-- end of matrixctl commands -->"));
    if (begin < 0 || end < begin)
        return commands;
    // The summary is captured lazily between the first " | " after the form and the " |
    // `matrixctl" of the example.
    static const QRegularExpression row(
        QStringLiteral("^\\| `([^`]+)` \\| (.+?) \\| `matrixctl ([^`]+)` \\|$"));
    // Turns "route IN OUT[,OUT...]\|all" back into the form as --help prints it.
    const auto text = [](const QRegularExpressionMatch &m, int n) {
        return m.captured(n).replace(QStringLiteral("\\|"), QStringLiteral("|"));
    };
    // The slice includes the opening marker line but never matches a row.
    for (const QString &line : readme.mid(begin, end - begin).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
            commands.append({text(m, 1), text(m, 2), text(m, 3)});
    return commands;
}

// A manual page's text without troff's escapes and fonts.
QString ManText(QString page)
{
    // Fonts (\fB ... \fR) and italic corrections (\, \/).
    static const QRegularExpression fonts(QStringLiteral("\\\\f[BIRP]|\\\\[,/]"));
    // "\fBroute\fR \-\-list" becomes "route --list".
    return page.replace(fonts, QString()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// Returns an empty string on a timeout or a non-zero exit, so the comparison that follows fails.
QString Run(const QString &program, const QString &option)
{
    QProcess p;
    p.start(program, {option});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Paths inside the build directory. The part after the slash is the program's name.
const QStringList kPrograms{QStringLiteral("cli/matrixctl"), QStringLiteral("web/matrix-web"),
                            QStringLiteral("app/matrix-controller")};
} // namespace

class TestMatrixctlHelp : public QObject {
    Q_OBJECT
private slots:
    void everyCommandHasAnExample();
    void readmeListsTheSameCommands();
    void manualPagesCarryTheHelp();
    void versionIsTheProjects();
};

void TestMatrixctlHelp::everyCommandHasAnExample()
{
    const TMatrixctlRun help = RunMatrixctl({"--help"});
    QCOMPARE(help.code, 0);
    const QList<TCommandLine> commands = HelpCommands(help.out);
    // Fewer than 20 commands would show that parsing found only part of the list.
    QVERIFY(commands.size() >= 20);
    for (const TCommandLine &c : commands) {
        QVERIFY2(!c.summary.isEmpty(), qPrintable(c.form));
        // Each example runs the command it stands under.
        const QString name = c.form.section(QLatin1Char(' '), 0, 0);
        QVERIFY2(c.example.split(QLatin1Char(' ')).contains(name), qPrintable(c.form));
    }
    // Every exit status is documented, each with its own number.
    for (const char *code : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "})
        QVERIFY2(help.out.contains(QLatin1String(code)), code);
}

// The README table must list the same commands in the same order. Comparing field by field names
// the field that differs.
void TestMatrixctlHelp::readmeListsTheSameCommands()
{
    const QList<TCommandLine> help = HelpCommands(RunMatrixctl({"--help"}).out);
    const QList<TCommandLine> readme = ReadmeCommands(ReadText(MX_SOURCE_DIR "/README.md"));
    QCOMPARE(readme.size(), help.size());
    for (qsizetype i = 0; i < help.size(); ++i) {
        QCOMPARE(readme[i].form, help[i].form);
        QCOMPARE(readme[i].summary, help[i].summary);
        QCOMPARE(readme[i].example, help[i].example);
    }
}

void TestMatrixctlHelp::manualPagesCarryTheHelp()
{
    const QString page = ManText(ReadText(MX_BINARY_DIR "/man/matrixctl.1"));
    // An empty or missing page fails here with a message that names the target that builds it.
    QVERIFY2(page.startsWith(QStringLiteral(".\\\"")) || page.contains(QStringLiteral(".TH")),
             "build/man/matrixctl.1 is missing (the man target)");
    QVERIFY(page.contains(QStringLiteral(".TH MATRIXCTL \"1\"")));
    // After escapes are removed, each form and each full example from --help must appear in the
    // page.
    for (const TCommandLine &c : HelpCommands(RunMatrixctl({"--help"}).out)) {
        QVERIFY2(page.contains(c.form), qPrintable(c.form));
        QVERIFY2(page.contains(QStringLiteral("matrixctl ") + c.example), qPrintable(c.example));
    }
    for (const char *section :
         {".SH \"COMMANDS\"", ".SH \"EXIT STATUS\"", ".SH FILES", ".SH EXAMPLES"})
        QVERIFY2(page.contains(QLatin1String(section)), section);
    // The other two programs' pages must have their options, --version and their files.
    for (const QString &name :
         {QStringLiteral("matrix-web"), QStringLiteral("matrix-controller")}) {
        const QString other =
            ManText(ReadText(QStringLiteral(MX_BINARY_DIR "/man/%1.1").arg(name)));
        QVERIFY2(other.contains(QStringLiteral(".SH OPTIONS")), qPrintable(name));
        QVERIFY2(other.contains(QStringLiteral("--version")), qPrintable(name));
        QVERIFY2(other.contains(QStringLiteral(".SH FILES")), qPrintable(name));
    }
}

void TestMatrixctlHelp::versionIsTheProjects()
{
    for (const QString &program : kPrograms) {
        // "cli/matrixctl" gives "matrixctl", so the expected output is "matrixctl " followed by
        // the project version and a newline.
        const QString name = program.section(QLatin1Char('/'), 1);
        QCOMPARE(Run(MX_BINARY_DIR "/" + program, QStringLiteral("--version")),
                 name + QStringLiteral(" " MX_VERSION "\n"));
        QVERIFY(Run(MX_BINARY_DIR "/" + program, QStringLiteral("--help"))
                    .startsWith(QStringLiteral("Usage: ")));
    }
}

QTEST_GUILESS_MAIN(TestMatrixctlHelp)
#include "tst_matrixctl_help.moc"
