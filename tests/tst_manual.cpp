// The two manual pages (English and Russian) and --help tell the same
// program: every option, environment variable and exit code --help names is
// on both pages, the pages name the same ones, and every variable the
// program reads is on them.
#include "tests/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using Names = QSet<QString>;

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A manual page's source with roff's escaped hyphens as plain ones and the
// examples (.EX … .EE, other programs' options among them) left out.
QString PageText(const QString &name)
{
    QString text = ReadText(QStringLiteral(BLANKIR_SOURCE_DIR "/res/") + name);
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(
        QRegularExpression(QStringLiteral("^\\.EX$.*?^\\.EE$"),
                           QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption));
    return text;
}

// Every "-x", "--word" and lone "--" that is not inside a word or a number.
Names Options(const QString &text)
{
    Names names;
    static const QRegularExpression option(QStringLiteral("(?<![\\w\\-/.])(--?[a-z][a-z0-9-]*|--(?![\\w-]))"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The lines of a section of a page (from ".SH TITLE" to the next ".SH").
QStringList Section(const QString &page, const QStringList &titles)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : page.split(u'\n')) {
        if (line.startsWith(QStringLiteral(".SH ")))
            inside = titles.contains(line.mid(4).remove(u'"'));
        else if (inside)
            lines << line;
    }
    return lines;
}

// The tags of a section's .TP entries: the line after each ".TP", without
// its font macro (".B", ".BR").
QStringList Tags(const QStringList &section)
{
    static const QRegularExpression macro(QStringLiteral("^\\.[A-Z]+\\s+"));
    QStringList tags;
    for (qsizetype i = 0; i + 1 < section.size(); ++i)
        if (section[i] == u".TP")
            tags << QString(section[i + 1]).remove(macro);
    return tags;
}

Names Matches(const QStringList &lines, const QString &pattern)
{
    Names names;
    const QRegularExpression re(pattern);
    for (const QString &line : lines)
        for (auto it = re.globalMatch(line); it.hasNext();)
            names << it.next().captured(0);
    return names;
}

const QString kVariable = QStringLiteral("\\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*\\b");

// The lines of --help's block under `heading`, up to the empty line; only what
// stands before the description (two spaces or more) of each.
QStringList HelpBlock(const QString &help, const QString &heading)
{
    QStringList lines;
    const QStringList all = help.split(u'\n');
    for (qsizetype i = all.indexOf(heading) + 1; i > 0 && i < all.size() && !all[i].isEmpty(); ++i)
        if (all[i].startsWith(QStringLiteral("  ")) && !all[i].startsWith(QStringLiteral("   ")))
            lines << all[i].mid(2).section(QStringLiteral("  "), 0, 0);
    return lines;
}

struct Told {
    Names options, variables, exitCodes;
};

Told FromPage(const QString &name, const QStringList &environment, const QStringList &exitStatus)
{
    const QString page = PageText(name);
    return {Options(page), Matches(Tags(Section(page, environment)), kVariable),
            Matches(Tags(Section(page, exitStatus)), QStringLiteral("\\b\\d+\\b"))};
}

// Every variable the program's own sources read.
Names VariablesRead()
{
    Names names;
    static const QRegularExpression read(
        QStringLiteral("\\b(?:qEnvironmentVariable\\w*|qgetenv|getenv)\\(\\s*\"([A-Z_][A-Z0-9_]*)\""));
    for (const char *folder : {"record", "draw", "forms", "fitcheck", "pdf", "print", "pages", "window", "cli"}) {
        QDirIterator it(QStringLiteral(BLANKIR_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp")});
        while (it.hasNext())
            for (auto m = read.globalMatch(ReadText(it.next())); m.hasNext();)
                names << m.next().captured(1);
    }
    return names;
}

QString Listed(Names names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(u' ');
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesAndHelpTellTheSame()
    {
        QProcess process;
        process.start(QStringLiteral(BLANKIR_EXE), {QStringLiteral("--help")});
        const Run run = Finished(process);
        QCOMPARE(run.exitCode, 0);
        const Told help{Options(run.out), Matches(HelpBlock(run.out, QStringLiteral("Окружение:")), kVariable),
                        Matches(HelpBlock(run.out, QStringLiteral("Код выхода:")), QStringLiteral("\\b\\d+\\b"))};
        const Told english = FromPage(QStringLiteral("blankir.1.in"), {QStringLiteral("ENVIRONMENT")},
                                      {QStringLiteral("EXIT STATUS")});
        const Told russian = FromPage(QStringLiteral("blankir.ru.1.in"), {QStringLiteral("ОКРУЖЕНИЕ")},
                                      {QStringLiteral("КОД ВЫХОДА")});
        // What each reads, so that a parse that finds nothing does not pass.
        QVERIFY2(help.options.contains(QStringLiteral("--files-from")) && help.options.contains(QStringLiteral("--")),
                 qPrintable(Listed(help.options)));
        QVERIFY2(help.variables.contains(QStringLiteral("SOURCE_DATE_EPOCH")), qPrintable(Listed(help.variables)));
        QVERIFY2(help.exitCodes.contains(QStringLiteral("3")), qPrintable(Listed(help.exitCodes)));

        const struct {
            const char *what;
            Names Told::*names;
        } kinds[] = {{"options", &Told::options}, {"variables", &Told::variables}, {"exit codes", &Told::exitCodes}};
        for (const auto &kind : kinds) {
            const Names &inHelp = help.*kind.names, &inEnglish = english.*kind.names, &inRussian = russian.*kind.names;
            QVERIFY2(inEnglish == inRussian,
                     qPrintable(QStringLiteral("%1: only on the English page: %2; only on the "
                                               "Russian page: %3")
                                    .arg(QLatin1String(kind.what), Listed(Names(inEnglish).subtract(inRussian)),
                                         Listed(Names(inRussian).subtract(inEnglish)))));
            QVERIFY2(Names(inHelp).subtract(inEnglish).isEmpty(),
                     qPrintable(QStringLiteral("%1 in --help but not on the pages: %2")
                                    .arg(QLatin1String(kind.what), Listed(Names(inHelp).subtract(inEnglish)))));
        }
        const Names read = VariablesRead();
        QVERIFY2(read.contains(QStringLiteral("BLANKIR_CUPS_TIMEOUT")), qPrintable(Listed(read)));
        QVERIFY2(Names(read).subtract(english.variables).isEmpty(),
                 qPrintable(QStringLiteral("read by the program but not on the pages: ")
                            + Listed(Names(read).subtract(english.variables))));
    }
};

QTEST_GUILESS_MAIN(TestManual)

#include "tst_manual.moc"
