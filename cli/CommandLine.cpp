// Reading the command line: what the program is asked to do, and nothing of doing it.
#include "cli/CommandLine.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Turns the program's arguments into a single CommandLine value that says which action to take and
// with what inputs, or carries the text of a refusal. NotUtf8Argument looks at the raw argv bytes,
// because they can no longer be recovered once ArgumentsOf has decoded them. ParseCommandLine then
// works on the decoded list: it strips Qt's own options, lets QCommandLineParser split the rest,
// and applies the rules on which options go together. Nothing is printed and the process is not
// ended here; the file system is consulted just to tell a folder from a file and to compare two
// paths.
const QString kProgram = QStringLiteral("blankir");

// What tst_manual reads of it: the options (every "-x" and "--word"), the
// lines of "Код выхода:" and "Окружение:"; both manual pages must carry them.
const QString kHelp = QStringLiteral("Использование: blankir [ФАЙЛ.vkt]\n"
                                     "               blankir --export-pdf ВЫХОД.pdf|- [--date ГГГГ-ММ-ДД] ФАЙЛ.vkt\n"
                                     "               blankir --export-pdf ПАПКА [ПАРАМЕТРЫ] [--] ФАЙЛ.vkt…\n"
                                     "               blankir --print ОЧЕРЕДЬ [ПАРАМЕТРЫ] [--] ФАЙЛ.vkt…\n"
                                     "               blankir --check [ПАРАМЕТРЫ] [--] ФАЙЛ.vkt…\n"
                                     "\n"
                                     "Бланкир: анкета на заграничный паспорт и печать её бланков.\n"
                                     "\n"
                                     "  ФАЙЛ.vkt                 файл анкеты: открыть его в окне программы\n"
                                     "                           или взять данные для --export-pdf\n"
                                     "  --export-pdf ВЫХОД.pdf   без окна записать в PDF бланки обоих заданий\n"
                                     "                           печати; при ошибке файл PDF не создаётся;\n"
                                     "                           «-» вместо имени: в стандартный вывод\n"
                                     "  --print ОЧЕРЕДЬ          без окна и вопросов отправить оба задания\n"
                                     "                           печати в очередь CUPS с этим именем\n"
                                     "  --check                  без окна проверить, всё ли поместится на\n"
                                     "                           бланки: по строке на каждую потерю, затем\n"
                                     "                           замечания к анкете\n"
                                     "  --date ГГГГ-ММ-ДД        дата на бланках (полдень этого дня);\n"
                                     "                           без неё берётся текущее время\n"
                                     "  --files-from СПИСОК      взять ещё файлы анкет из файла СПИСОК, по имени\n"
                                     "                           в строке («-»: со стандартного ввода)\n"
                                     "  --                       дальше только файлы анкет, даже если имя\n"
                                     "                           начинается с «-»\n"
                                     "  -h, --help               показать эту справку\n"
                                     "  -v, --version            показать версию программы\n"
                                     "\n"
                                     "Окно принимает и параметры Qt (-platform, -style, -session и другие);\n"
                                     "--export-pdf, --print и --check их не принимают.\n"
                                     "\n"
                                     "Для --export-pdf и --print то, что не поместится, выводится\n"
                                     "предупреждениями, а работа всё равно делается.\n"
                                     "\n"
                                     "Много анкет за один запуск: --export-pdf кладёт в существующую ПАПКУ\n"
                                     "по PDF на анкету с именем анкеты (a.vkt → ПАПКА/a.pdf; две анкеты с\n"
                                     "одинаковым именем не принимаются); --check начинает каждую строку с\n"
                                     "имени файла; --print печатает оба задания каждой анкеты по порядку.\n"
                                     "Анкета, которую не удалось прочитать или записать, называется одной\n"
                                     "строкой и пропускается, остальные делаются; тогда код выхода 1, а\n"
                                     "последняя строка говорит, сколько анкет из скольких сделано (у --check\n"
                                     "1 важнее 3). На терминале ход работы показывается строкой «12/200 a.vkt».\n"
                                     "Прерванный запуск не оставляет недописанных файлов.\n"
                                     "\n"
                                     "Код выхода:\n"
                                     "  0              готово\n"
                                     "  1              работа не удалась (одна строка говорит почему)\n"
                                     "  2              ошибка в командной строке\n"
                                     "  3              (--check) часть анкеты не поместится на бланки\n"
                                     "  130, 143, 129  прервано сигналом SIGINT (Ctrl+C), SIGTERM или SIGHUP\n"
                                     "\n"
                                     "Окружение:\n"
                                     "  SOURCE_DATE_EPOCH     дата создания PDF (секунды с 1970 года, одни цифры)\n"
                                     "                        вместо текущего времени\n"
                                     "  BLANKIR_CUPS_TIMEOUT  сколько секунд ждать ответа службы печати (до 25)\n"
                                     "  CUPS_SERVER           сервер CUPS для печати\n"
                                     "  XDG_STATE_HOME        черновики окна лежат в его папке blankir/\n"
                                     "                        (иначе в ~/.local/state/blankir/)\n"
                                     "  QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY  дисплей для окна\n"
                                     "\n"
                                     "Подробнее: man blankir\n");

// Every refusal goes through here, so a mistake ends up as an ordinary return value that the
// caller can print. The command is built afresh, so no field filled in before the mistake was
// found leaks into the result.
CommandLine Refuse(const QString &mistake)
{
    CommandLine command;
    command.action = CommandLine::Action::Refuse;
    // The mistake, and where to read more: the whole usage would bury it.
    command.text = kProgram + QStringLiteral(": ") + mistake + QStringLiteral("\nПодробнее: blankir --help\n");
    return command;
}

// QCommandLineParser says what went wrong in English; say it in Russian.
QString ParseMistake(const QCommandLineParser &parser)
{
    // The parser reads a single dash as a run of one-letter options, so "-date" is reported under
    // the name "d" and shown as «-d», while a longer unknown name gets two dashes.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный параметр «%1%2»")
            .arg(unknown.constFirst().size() == 1 ? u"-" : u"--", unknown.constFirst());
    // Qt exposes these two mistakes only as a sentence with the option in single quotes, so the
    // option is cut out of that sentence and the kind of mistake is told by its first words. If
    // Qt's wording changes or is translated, neither test matches and Qt's own text is passed on.
    const QRegularExpressionMatch quoted = QRegularExpression(QStringLiteral("'(.*)'")).match(parser.errorText());
    if (quoted.hasMatch() && parser.errorText().startsWith(QLatin1String("Missing value")))
        return QStringLiteral("у параметра «%1» нет значения").arg(quoted.captured(1));
    if (quoted.hasMatch() && parser.errorText().startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("параметр «%1» не принимает значения").arg(quoted.captured(1));
    return parser.errorText();
}

// Tells whether two paths lead to one file, even when they are spelled differently.
// ParseCommandLine uses it to keep the PDF from being written over the record it is made from.
bool SameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a), y(b);
    // Canonical paths resolve symbolic links, but Qt returns an empty string for a file that does
    // not exist. Without this condition two different missing files would compare as equal.
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    // With at least one file missing the comparison is on the text alone: "./a.pdf" and
    // "x/../a.pdf" both clean up to the same absolute path, but links are not followed.
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// The options every Qt program takes (QGuiApplication and QApplication read
// them from argv themselves; a desktop restoring its session passes -session,
// for one). Qt accepts them with one dash or two.
constexpr QStringView kQtOptionsWithValue[] = {u"platform",        u"platformpluginpath",
                                               u"platformtheme",   u"plugin",
                                               u"qmljsdebugger",   u"style",
                                               u"stylesheet",      u"session",
                                               u"display",         u"geometry",
                                               u"title",           u"name",
                                               u"visual",          u"ncols",
                                               u"qwindowgeometry", u"qwindowtitle",
                                               u"qwindowicon",     u"fontengine"};
// These take no value, so the argument after one of them is still ours. A name placed in the wrong
// table would either swallow a record's name or leave an option's value behind as if it were a
// record.
constexpr QStringView kQtFlags[] = {u"reverse", u"widgetcount", u"cmap", u"nograb", u"dograb", u"sync", u"testability"};

// N is deduced from the array, so tables of different lengths share one search. The whole name
// must match, case included.
template<std::size_t N> bool IsOneOf(QStringView name, const QStringView (&names)[N])
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// How many arguments from `argument` on are one of Qt's options: 0 when it is
// none, 1 for a flag or a value joined with "=" (Qt's "-style=fusion"), 2 for
// an option and its value.
int QtOptionLength(QStringView argument)
{
    // A lone "-" means standard output or input to our own options, so it must reach our parser.
    if (!argument.startsWith(u'-') || argument == u"-")
        return 0;
    const QStringView name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    if (IsOneOf(name, kQtFlags))
        return 1;
    if (IsOneOf(name, kQtOptionsWithValue))
        return 2;
    // For "--style=fusion" the name is "style=fusion", which is in neither table; the "=" is at 5
    // and the part before it, "style", is found, giving 1. Requiring equals > 0 drops both a name
    // without "=" (-1) and an empty one (0). A flag joined with a value, such as "-sync=1", gives
    // 0 and is left to our parser.
    if (const qsizetype equals = name.indexOf(u'='); equals > 0 && IsOneOf(name.left(equals), kQtOptionsWithValue))
        return 1;
    return 0;
}

// Our own parser sees the arguments without Qt's options and their values, so
// that "blankir -platform offscreen --version" is not refused.
QStringList WithoutQtOptions(const QStringList &arguments)
{
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Everything from "--" on is copied untouched, the "--" included, so a record file named
        // "-style" survives and our parser also knows to stop looking for options.
        if (argument == u"--") {
            ours += arguments.mid(i);
            break;
        }
        // Index 0 is the program's name; it is kept whatever it looks like, because
        // QCommandLineParser skips the first element of the list it is given.
        if (const int length = i == 0 ? 0 : QtOptionLength(argument); length > 0) {
            // The loop's own ++i accounts for one argument, so only the rest is added here. With
            // "-platform" at 1 and "offscreen" at 2, the length is 2, i becomes 2 and then 3. If
            // the value is missing at the end of the line, i passes the size and the loop simply
            // ends.
            i += length - 1;
            continue;
        }
        ours << argument;
    }
    return ours;
}

// The first of Qt's options among the arguments (without its joined value),
// or nothing.
std::optional<QString> FirstQtOption(const QStringList &arguments)
{
    // The first match is returned at once, so values need no skipping here. The dashes stay as
    // typed, and "-style=fusion" comes back as "-style" for the message.
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != u"--"; ++i)
        if (QtOptionLength(arguments[i]) > 0)
            return arguments[i].section(u'=', 0, 0);
    return std::nullopt;
}

} // namespace

// The program's name stays at index 0, since the functions that read this list all count on it
// being there.
QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Returns the complete refusal text for the first argument whose bytes do not survive decoding, or
// nothing when all of them do. It has to be given the original argv, not a decoded list.
std::optional<QString> NotUtf8Argument(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView bytes(argv[i]);
        // Decoding replaces bad bytes with U+FFFD, which encodes back to three other bytes, so the
        // round trip exposes them. A name that really contains U+FFFD comes back unchanged and is
        // accepted.
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            continue;
        // Decoding would put another name in its place; show the bytes that
        // are not text as they are, so the clerk can find the file.
        QString shown;
        for (qsizetype at = 0; at < bytes.size();) {
            // Plain char may be signed; as uchar the byte is 0 to 255, which both the range tests
            // below and the hexadecimal output rely on.
            const uchar lead = uchar(bytes[at]);
            // The first byte of a UTF-8 sequence gives its length: 0x61 gives 1, 0xD0 gives 2. A
            // continuation byte, 0x80 to 0xBF, cannot begin a sequence and gives 0. Bytes such as
            // 0xFF still get 4 here and are turned away by the checks that follow.
            const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            // The bound keeps sliced() within the argument when a name ends in the middle of a
            // sequence.
            if (length > 0 && at + length <= bytes.size()) {
                const QByteArrayView sequence = bytes.sliced(at, length);
                // The lead byte only promises a length; the round trip confirms that the bytes
                // after it really belong to the sequence.
                if (const QString text = QString::fromUtf8(sequence); text.toUtf8() == sequence) {
                    shown += text;
                    at += length;
                    continue;
                }
            }
            // Only one byte is escaped before the scan resumes, so good text right after a bad
            // byte stays readable: the bytes 61 FF 62 are shown as a\xFFb.
            shown += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            ++at;
        }
        return Refuse(QStringLiteral("имя файла «%1» не в кодировке UTF-8: переименуйте файл или выберите другое имя")
                          .arg(shown))
            .text;
    }
    return std::nullopt;
}

// The checks run in order and the first that fails decides the message, so moving one changes what
// the clerk is told. A line that asks for no action leaves command.action at the default
// CommandLine gives it, with at most one record.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &version)
{
    // The descriptions are left empty because the help shown is kHelp, not one generated by the
    // parser. An option takes a value exactly when it is given a value name as its third argument;
    // the others are plain flags.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QCommandLineOption exportPdf(QStringLiteral("export-pdf"), {}, QStringLiteral("OUT.pdf"));
    const QCommandLineOption print(QStringLiteral("print"), {}, QStringLiteral("QUEUE"));
    const QCommandLineOption date(QStringLiteral("date"), {}, QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption check(QStringLiteral("check"), {});
    const QCommandLineOption filesFrom(QStringLiteral("files-from"), {}, QStringLiteral("LIST"));
    QCommandLineParser parser;
    parser.addOptions({help, showVersion, exportPdf, print, date, check, filesFrom});

    // parse() reports failure through its result, where process() would print a message and exit
    // by itself, leaving no chance to reword it.
    if (!parser.parse(WithoutQtOptions(arguments)))
        return Refuse(ParseMistake(parser));

    // "The last one wins" would quietly drop what the clerk typed first.
    for (const QCommandLineOption *option : {&exportPdf, &print, &date, &filesFrom})
        if (parser.values(*option).size() > 1)
            return Refuse(QStringLiteral("параметр «--%1» указан больше одного раза").arg(option->names().constLast()));

    CommandLine command;
    // Help and version are settled before the rules on combining options, so "--help --check"
    // still shows the help. When both are given, help wins. A file name beside either is refused.
    if (parser.isSet(help) || parser.isSet(showVersion)) {
        if (!parser.positionalArguments().isEmpty())
            return Refuse(QStringLiteral("лишние аргументы: «%1» не сочетается ни с чем")
                              .arg(parser.isSet(help) ? QStringLiteral("--help") : QStringLiteral("--version")));
        command.action = CommandLine::Action::Show;
        command.text = parser.isSet(help) ? kHelp : kProgram + u' ' + version + u'\n';
        return command;
    }

    const QStringList files = parser.positionalArguments();
    // These are the three modes that work without a window. Several files, --files-from and the
    // ban on Qt's options all depend on this one test.
    const bool unattended = parser.isSet(exportPdf) || parser.isSet(print) || parser.isSet(check);
    // Qt's options are the window's: the export, printing and the check draw
    // off screen with no Qt options at all, and taking them there would let
    // "--name" swallow the record or "--style x" pass for done.
    if (unattended)
        if (const std::optional<QString> qtOption = FirstQtOption(arguments))
            return Refuse(QStringLiteral("неизвестный параметр «%1»").arg(*qtOption));
    if (files.size() > 1 && !unattended)
        return Refuse(QStringLiteral("лишние аргументы: нужен один файл анкеты, а дано %1").arg(files.size()));
    if (parser.isSet(filesFrom) && !unattended)
        return Refuse(QStringLiteral(
            "параметр «--files-from» действует только вместе с «--export-pdf», «--print» или «--check»"));
    // An option can be set and still have an empty value, as in "--files-from=", so being set is
    // not enough.
    if (parser.isSet(filesFrom) && parser.value(filesFrom).isEmpty())
        return Refuse(QStringLiteral("не указан список файлов для «--files-from»"));
    // value(0) gives an empty string when no file was named, which happens when the window is
    // opened without a record and when the names come only from the list.
    command.recordPath = files.value(0);
    command.recordPaths = files;
    command.filesFrom = parser.value(filesFrom);
    // A list makes the run a batch even if it turns out to hold one name, since the list is not
    // read here. An existing folder as the PDF's destination can also turn this on further down.
    command.batch = files.size() > 1 || parser.isSet(filesFrom);
    // A list counts as a source of records; whether it holds any is not known at this point.
    const bool noRecord = files.isEmpty() && !parser.isSet(filesFrom);

    if (parser.isSet(exportPdf) && parser.isSet(print))
        return Refuse(QStringLiteral("параметры «--export-pdf» и «--print» не сочетаются: выберите один"));
    // Past this check at most one of the three modes is set, so of the three blocks at the end no
    // more than one runs and none can overwrite the action of another.
    if (parser.isSet(check) && (parser.isSet(exportPdf) || parser.isSet(print)))
        return Refuse(QStringLiteral("параметр «--check» не сочетается с «--export-pdf» и «--print»: выберите один"));
    if (parser.isSet(date)) {
        if (!parser.isSet(exportPdf) && !parser.isSet(print) && !parser.isSet(check))
            return Refuse(
                QStringLiteral("параметр «--date» действует только вместе с «--export-pdf», «--print» или «--check»"));
        const QString value = parser.value(date);
        command.date = QDate::fromString(value, Qt::ISODate);
        // Qt's ISO format accepts a date followed by a time, so "2024-05-01T10:00" would pass as
        // valid; its 16 characters fail the length test. A day that does not exist, such as
        // 2023-02-30, is already invalid.
        if (!command.date.isValid() || value.size() != 10)
            return Refuse(QStringLiteral("неверная дата «%1», нужна в виде ГГГГ-ММ-ДД").arg(value));
    }

    // What the destination is on disk decides the mode. With one record and an existing folder
    // "out" the run becomes a batch; if "out" does not exist, it is taken as the name of the PDF
    // itself. With two records a destination that is not a folder is refused, "-" included. The
    // comparison with the record is needed only for a single file, and it comes after the checks
    // for empty names so that both paths are real ones.
    if (parser.isSet(exportPdf)) {
        command.action = CommandLine::Action::ExportPdf;
        command.pdfPath = parser.value(exportPdf);
        if (command.pdfPath.isEmpty())
            return Refuse(QStringLiteral("не указан файл PDF для «--export-pdf»"));
        if (noRecord)
            return Refuse(QStringLiteral("не указан файл анкеты для «--export-pdf»"));
        // A folder takes one PDF per record, named after it; many records need one.
        if (QFileInfo(command.pdfPath).isDir())
            command.batch = true;
        else if (command.batch)
            return Refuse(QStringLiteral("для нескольких анкет «--export-pdf» ждёт существующую папку, а %1 не папка")
                              .arg(u'«' + command.pdfPath + u'»'));
        // Writing the PDF over the record file would lose the record. "-"
        // is standard output, as for most programs that write a file.
        if (!command.batch && command.pdfPath != u"-" && SameFile(command.pdfPath, command.recordPath))
            return Refuse(QStringLiteral("файл PDF не может быть тем же файлом, что и анкета"));
    }
    if (parser.isSet(check)) {
        command.action = CommandLine::Action::Check;
        if (noRecord)
            return Refuse(QStringLiteral("не указан файл анкеты для «--check»"));
    }
    // The queue's name is only required not to be empty; whether such a queue exists is not looked
    // up while parsing.
    if (parser.isSet(print)) {
        command.action = CommandLine::Action::Print;
        command.queue = parser.value(print);
        if (command.queue.isEmpty())
            return Refuse(QStringLiteral("не указана очередь печати для «--print»"));
        if (noRecord)
            return Refuse(QStringLiteral("не указан файл анкеты для «--print»"));
    }
    return command;
}
