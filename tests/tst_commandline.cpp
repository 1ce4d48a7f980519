// The blankir executable as a user runs it: exit codes, what it prints, what it leaves on disk.
#include "record/Cp1251.h"
#include "record/RecordFile.h"
#include "tests/FitFixtures.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QDeadlineTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(ApplicantRecord)

namespace {

// Without any display, and without a Qt platform chosen for it; `extra` adds
// "NAME=value" entries to that environment.
Run Blankir(const QStringList &arguments, const QString &dir = {}, const QString &timeZone = {},
            const QStringList &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!timeZone.isEmpty())
        env.insert(QStringLiteral("TZ"), timeZone);
    for (const QString &entry : extra)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral(BLANKIR_EXE), arguments);
    return Finished(process);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A TCP port on loopback that takes connections (the kernel completes them)
// and never says a word: a scheduler that hangs. Trickling, it answers every
// connection one byte of an endless HTTP header every 2 seconds instead.
class SilentListener {
public:
    explicit SilentListener(bool trickle = false)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd_, 16) == 0
            && getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        if (trickle && port_ > 0)
            trickler_ = std::thread([this] { Trickle(); });
    }
    ~SilentListener()
    {
        stop_ = true;
        if (trickler_.joinable())
            trickler_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    int Port() const { return port_; }

private:
    void Trickle()
    {
        static constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nX-Slow: ";
        std::vector<std::pair<int, size_t>> peers; // socket, bytes sent
        auto last = std::chrono::steady_clock::now();
        while (!stop_) {
            pollfd listening{fd_, POLLIN, 0};
            if (poll(&listening, 1, 100) > 0)
                if (const int peer = accept(fd_, nullptr, nullptr); peer >= 0)
                    peers.emplace_back(peer, 0);
            if (std::chrono::steady_clock::now() - last < std::chrono::seconds(2))
                continue;
            last = std::chrono::steady_clock::now();
            for (auto &[peer, sent] : peers) {
                const char byte = sent < sizeof kHeader - 1 ? kHeader[sent] : 'x';
                if (send(peer, &byte, 1, MSG_NOSIGNAL) == 1)
                    ++sent;
            }
        }
        for (const auto &peer : peers)
            close(peer.first);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread trickler_;
};

// A fontconfig set-up with DejaVu only: "Arial" resolves to a face of other widths.
QString WriteDejaVuOnlyFontConfig(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    const QString conf = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                        "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                                        "<cachedir>%1</cachedir></fontconfig>\n")
                             .arg(dir.filePath(QStringLiteral("cache")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0)
        return {};
    return path;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The program with `input` on its standard input, or run by `shell` (sh -c
// text; the program is $0, the arguments follow).
Run BlankirWith(const QStringList &arguments, const QString &dir, const QByteArray &input,
                const QString &shell = QStringLiteral("exec \"$0\" \"$@\""))
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"), shell, QStringLiteral(BLANKIR_EXE)} + arguments);
    process.write(input);
    process.closeWriteChannel();
    return Finished(process);
}

// Every file in `dir` (hidden ones too), sorted.
QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A whole PDF: its header, and its end marker at the end.
bool IsWholePdf(const QString &path)
{
    const QByteArray bytes = ReadAll(path);
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

QStringList Lines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionAndHelpNeedNoDisplay()
    {
        const Run version = Blankir({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("blankir " BLANKIR_VERSION "\n"));
        QCOMPARE(version.err, QString());

        const Run help = Blankir({QStringLiteral("-h")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Использование: blankir [ФАЙЛ.vkt]\n")));
        QVERIFY(help.out.contains(QStringLiteral("--export-pdf ВЫХОД.pdf")));
        QVERIFY(help.out.contains(QStringLiteral("--date ГГГГ-ММ-ДД")));
        QVERIFY(help.out.contains(QStringLiteral("blankir --export-pdf ПАПКА [ПАРАМЕТРЫ] [--] ФАЙЛ.vkt…")));
        QVERIFY(help.out.contains(QStringLiteral("--files-from СПИСОК")));
        QVERIFY(help.out.contains(QStringLiteral("--check [ПАРАМЕТРЫ] [--] ФАЙЛ.vkt…")));
        QVERIFY(help.out.contains(QStringLiteral("(--check) часть анкеты не поместится")));
        QCOMPARE(help.err, QString());
    }

    void mistakesAreRefusedWithAPointerToHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mistake");
        const QString pdf = QStringLiteral("--export-pdf");
        const QString date = QStringLiteral("--date");
        const QString out = QStringLiteral("out.pdf");
        const QString vkt = QStringLiteral("a.vkt");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fax"), vkt}
                                        << QStringLiteral("неизвестный параметр «--fax»");
        QTest::newRow("unknown short option")
            << QStringList{QStringLiteral("-x")} << QStringLiteral("неизвестный параметр «-x»");
        QTest::newRow("option without its value")
            << QStringList{pdf} << QStringLiteral("у параметра «--export-pdf» нет значения");
        QTest::newRow("two record files")
            << QStringList{vkt, QStringLiteral("b.vkt")} << QStringLiteral("лишние аргументы");
        QTest::newRow("export without a record file")
            << QStringList{pdf, out} << QStringLiteral("не указан файл анкеты");
        QTest::newRow("print without a record file") << QStringList{QStringLiteral("--print"), QStringLiteral("q")}
                                                     << QStringLiteral("не указан файл анкеты для «--print»");
        QTest::newRow("export and print at once")
            << QStringList{pdf, out, QStringLiteral("--print"), QStringLiteral("q"), vkt}
            << QStringLiteral("не сочетаются");
        QTest::newRow("date without export")
            << QStringList{date, QStringLiteral("2024-03-05"), vkt}
            << QStringLiteral("только вместе с «--export-pdf», «--print» или «--check»");
        QTest::newRow("check with export")
            << QStringList{QStringLiteral("--check"), pdf, out, vkt} << QStringLiteral("«--check» не сочетается");
        QTest::newRow("check without record")
            << QStringList{QStringLiteral("--check")} << QStringLiteral("не указан файл анкеты для «--check»");
        QTest::newRow("no such day") << QStringList{pdf, out, date, QStringLiteral("2024-02-30"), vkt}
                                     << QStringLiteral("неверная дата «2024-02-30»");
        QTest::newRow("date not in ISO form") << QStringList{pdf, out, date, QStringLiteral("05.03.2024"), vkt}
                                              << QStringLiteral("неверная дата «05.03.2024»");
        QTest::newRow("PDF over the record file")
            << QStringList{pdf, QStringLiteral("./a.vkt"), vkt} << QStringLiteral("тем же файлом, что и анкета");
        // Qt's options are passed over, but only they and their values.
        QTest::newRow("unknown option after a Qt option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--fax")}
            << QStringLiteral("неизвестный параметр «--fax»");
        QTest::newRow("two record files beside a Qt option")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), vkt, QStringLiteral("b.vkt")}
            << QStringLiteral("лишние аргументы: нужен один файл анкеты, а дано 2");
        // The command forms take none of Qt's options: they would swallow a
        // record or pass for done.
        QTest::newRow("Qt option swallowing the record")
            << QStringList{QStringLiteral("--check"), QStringLiteral("--name"), vkt}
            << QStringLiteral("неизвестный параметр «--name»");
        QTest::newRow("Qt option after the record")
            << QStringList{QStringLiteral("--check"), vkt, QStringLiteral("--style"), QStringLiteral("x")}
            << QStringLiteral("неизвестный параметр «--style»");
        QTest::newRow("platform before the export")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), pdf, out, vkt}
            << QStringLiteral("неизвестный параметр «-platform»");
        QTest::newRow("joined Qt option to print")
            << QStringList{QStringLiteral("--print"), QStringLiteral("q"), QStringLiteral("-style=fusion"), vkt}
            << QStringLiteral("неизвестный параметр «-style»");
        // A repeated option is a mistake, not "the last one wins".
        QTest::newRow("two PDF files") << QStringList{pdf, out, pdf, QStringLiteral("b.pdf"), vkt}
                                       << QStringLiteral("параметр «--export-pdf» указан больше одного раза");
        QTest::newRow("two queues") << QStringList{QStringLiteral("--print"), QStringLiteral("q"),
                                                   QStringLiteral("--print"), QStringLiteral("r"), vkt}
                                    << QStringLiteral("параметр «--print» указан больше одного раза");
        QTest::newRow("two dates") << QStringList{pdf,  out,
                                                  date, QStringLiteral("2024-03-05"),
                                                  date, QStringLiteral("2024-03-06"),
                                                  vkt}
                                   << QStringLiteral("параметр «--date» указан больше одного раза");
        QTest::newRow("several records into a file") << QStringList{pdf, out, vkt, QStringLiteral("b.vkt")}
                                                     << QStringLiteral("ждёт существующую папку, а «out.pdf» не папка");
        QTest::newRow("a list for the window") << QStringList{QStringLiteral("--files-from"), QStringLiteral("-")}
                                               << QStringLiteral("«--files-from» действует только вместе с");
        QTest::newRow("version and more") << QStringList{QStringLiteral("--version"), QStringLiteral("extra")}
                                          << QStringLiteral("«--version» не сочетается ни с чем");
    }

    // A name that is not UTF-8 (a file copied from Windows media, bytes typed
    // in a script) would be decoded into another name: refused, both for the
    // file read and for the file written, and nothing is written anywhere.
    void namesThatAreNotUtf8AreRefused_data()
    {
        // As printf escapes.
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("shown");
        QTest::newRow("PDF name with a stray byte")
            << QByteArray("out\\377.pdf") << QByteArray("a.vkt") << QStringLiteral("«out\\xFF.pdf»");
        // «Анкета.vkt» in Windows-1251.
        QTest::newRow("record name in Windows-1251")
            << QByteArray("out.pdf") << QByteArray("\\300\\355\\352\\345\\362\\340.vkt")
            << QStringLiteral("«\\xC0\\xED\\xEA\\xE5\\xF2\\xE0.vkt»");
    }

    void namesThatAreNotUtf8AreRefused()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QByteArray, record);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // QProcess passes arguments as UTF-8; the shell's printf makes the raw bytes.
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" --export-pdf \"$(printf '%1')\" \"$(printf '%2')\"")
                           .arg(QString::fromLatin1(pdf), QString::fromLatin1(record)),
                       QStringLiteral(BLANKIR_EXE)});
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(err.contains(QStringLiteral("имя файла ") + shown + QStringLiteral(" не в кодировке UTF-8")),
                 qPrintable(err));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.vkt")});
    }

    void mistakesAreRefusedWithAPointerToHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mistake);
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        const QByteArray before = ReadAll(dir.filePath(QStringLiteral("a.vkt")));

        const Run run = Blankir(arguments, dir.path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        const QStringList lines = run.err.split(u'\n');
        QCOMPARE(lines.size(), 3); // the mistake, where to read more, nothing after the last line end
        QVERIFY2(lines[0].startsWith(QStringLiteral("blankir: ")) && lines[0].contains(mistake), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("Подробнее: blankir --help"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("a.vkt"))), before);
    }

    void exportDatesTheFormsByLocalNoonOfTheGivenDay()
    {
        QTemporaryDir dir;
        const QString vkt = dir.filePath(QStringLiteral("anketa.vkt"));
        const QString pdf = dir.filePath(QStringLiteral("anketa.pdf"));
        QVERIFY(WriteRecordFile(vkt, FullRecord()).Ok());

        // Local noon of the day: at UTC-10 midnight UTC would still be the day before.
        const Run run = Blankir(
            {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--date"), QStringLiteral("2020-01-01"), vkt}, {},
            QStringLiteral("Pacific/Honolulu"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        QVERIFY(ReadAll(pdf).startsWith("%PDF-"));
        const QString text = QString::fromUtf8(RunPoppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("Иванова")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2020")) && !text.contains(QStringLiteral("2019")), qPrintable(text));
    }

    // Every Qt program takes Qt's own options; a desktop restoring its session
    // passes -session. The window and --version take them; the command forms
    // refuse them (above).
    void qtOptionsAreLeftToQt_data()
    {
        QTest::addColumn<QStringList>("qtOptions");
        QTest::newRow("platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")};
        QTest::newRow("with two dashes") << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")};
        QTest::newRow("style and session")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-session"),
                           QStringLiteral("10d3a1c2f_1702780000")};
        QTest::newRow("joined value and a flag")
            << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("-reverse")};
    }

    void qtOptionsAreLeftToQt()
    {
        QFETCH(QStringList, qtOptions);
        const Run version = Blankir(qtOptions + QStringList{QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("blankir " BLANKIR_VERSION "\n"));
        QCOMPARE(version.err, QString());

        // The window's command line is accepted; without a display it goes no
        // further (with -platform offscreen the window would open off screen).
        if (qtOptions.contains(QStringLiteral("offscreen")))
            return;
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        const Run window = Blankir(qtOptions + QStringList{QStringLiteral("a.vkt")}, dir.path());
        QCOMPARE(window.exitCode, 1);
        QVERIFY2(window.err.startsWith(QStringLiteral("blankir: нет дисплея")), qPrintable(window.err));
    }

    // "-" is standard output: a regular file (a shell's redirection), a pipe,
    // a device that fails; "./-" is still a file named "-".
    void exportToStandardOutput()
    {
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        const QStringList epoch{QStringLiteral("SOURCE_DATE_EPOCH=1709640000")};
        const QStringList date{QStringLiteral("--date"), QStringLiteral("2024-03-05"), QStringLiteral("a.vkt")};
        const Run named
            = Blankir(QStringList{QStringLiteral("--export-pdf"), QStringLiteral("./-")} + date, dir.path(), {}, epoch);
        QCOMPARE(named.exitCode, 0);
        const QByteArray expected = ReadAll(dir.filePath(QStringLiteral("-")));
        QVERIFY(expected.startsWith("%PDF-"));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("-"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1709640000"));
        const QStringList arguments = QStringList{QStringLiteral("--export-pdf"), QStringLiteral("-")} + date;
        for (const QString &to : {dir.filePath(QStringLiteral("redirected.pdf")), QString()}) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.setWorkingDirectory(dir.path());
            if (!to.isEmpty())
                process.setStandardOutputFile(to);
            process.start(QStringLiteral(BLANKIR_EXE), arguments);
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(process.readAllStandardError(), QByteArray());
            QCOMPARE(to.isEmpty() ? process.readAllStandardOutput() : ReadAll(to), expected);
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));

        // A terminal gets no PDF bytes (script(1) gives the program one).
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setWorkingDirectory(dir.path());
        terminal.start(QStringLiteral("script"),
                       {QStringLiteral("-qec"), QStringLiteral(BLANKIR_EXE " --export-pdf - --date 2024-03-05 a.vkt"),
                        QStringLiteral("/dev/null")});
        QVERIFY(terminal.waitForFinished(60000));
        const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
        QCOMPARE(terminal.exitCode(), 1);
        QVERIFY2(shown.contains(QStringLiteral("PDF не выводится на терминал")) && !shown.contains(u"%PDF"),
                 qPrintable(shown));

        QProcess full;
        full.setProcessEnvironment(env);
        full.setWorkingDirectory(dir.path());
        full.setStandardOutputFile(QStringLiteral("/dev/full"));
        full.start(QStringLiteral(BLANKIR_EXE), arguments);
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitCode(), 1);
        const QString err = QString::fromUtf8(full.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("blankir: не удалось записать PDF в стандартный вывод: "))
                     && err.count(u'\n') == 1,
                 qPrintable(err));
    }

    void failedExportSaysWhyInOneLine_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("reason");
        const QByteArray good = EncodeRecord(FullRecord());
        const QString out = QStringLiteral("out.pdf");
        QTest::newRow("record file missing") << QStringLiteral("missing.vkt") << good << out
                                             << QStringLiteral("не удалось загрузить «missing.vkt»: файл не найден.");
        QTest::newRow("not a record file") << QStringLiteral("a.vkt") << QByteArray("%PDF-1.4\n\0\0", 11) << out
                                           << QStringLiteral("в строке 2 есть нулевой байт");
        QTest::newRow("incomplete record file")
            << QStringLiteral("a.vkt") << good.left(good.indexOf("\r\n") + 2) << out
            << QStringLiteral("файл «a.vkt» неполный: он обрывается перед строкой 2");
        // The address would print as its first few letters.
        QTest::newRow("record file cut inside its last line")
            << QStringLiteral("a.vkt") << good.chopped(5) << out
            << QStringLiteral("файл «a.vkt» неполный: он обрывается перед строкой 40");
        // «abc» read as 0 children would take the child's date for the work places' count.
        QByteArray lettersForCount = EncodeRecord(FullRecord(1, 1));
        const qsizetype countLine = [&] {
            qsizetype at = 0;
            for (int line = 1; line < 21; ++line)
                at = lettersForCount.indexOf("\r\n", at) + 2;
            return at;
        }();
        lettersForCount.replace(countLine, 1, "abc");
        QTest::newRow("a count line that is no number")
            << QStringLiteral("a.vkt") << lettersForCount << out
            << QStringLiteral("файл «a.vkt» не похож на файл анкеты: в строке 21 должно стоять число детей");
        // A word read as 0 prints «Холост» for «Женат»; a line in the other
        // encoding prints as «?» or as «РРІР°РЅРѕРІ».
        const auto withLine = [](QByteArray record, int number, const QByteArray &text) {
            qsizetype at = 0;
            for (int line = 1; line < number; ++line)
                at = record.indexOf("\r\n", at) + 2;
            return record.replace(at, record.indexOf("\r\n", at) - at, text);
        };
        QTest::newRow("a word on the marital status line")
            << QStringLiteral("a.vkt") << withLine(good, 6, ToCp1251(QStringLiteral("Женат"))) << out
            << QStringLiteral("файл «a.vkt» не похож на файл анкеты: в строке 6 (семейное положение) должно стоять "
                              "число, а там не число; бланки не сделаны");
        QTest::newRow("a UTF-8 mark before Windows-1251")
            << QStringLiteral("a.vkt") << QByteArray("\xEF\xBB\xBF" + good) << out
            << QStringLiteral("файл «a.vkt» не похож на файл анкеты: он начинается знаком UTF-8, но строка 1 не в "
                              "UTF-8");
        QTest::newRow("UTF-8 with one Windows-1251 line")
            << QStringLiteral("a.vkt") << withLine(FromCp1251(good).toUtf8(), 4, ToCp1251(QStringLiteral("Анна")))
            << out << QStringLiteral("не похож на файл анкеты: строка 1 в UTF-8, а строка 4 нет");
        QTest::newRow("PDF folder missing") << QStringLiteral("a.vkt") << good << QStringLiteral("no/out.pdf")
                                            << QStringLiteral("не удалось записать PDF «no/out.pdf»: папка");
        // A line break in a name is shown as \n, in the name and in its folder.
        QTest::newRow("line break in the name")
            << QStringLiteral("a.vkt") << good << QStringLiteral("no\nfolder/out\t.pdf")
            << QStringLiteral("не удалось записать PDF «no\\nfolder/out\\t.pdf»: папка «");
        // Shown as written, the message would read «no/exe.pdf».
        QTest::newRow("a direction control in the name")
            << QStringLiteral("a.vkt") << good << QStringLiteral("no/\u202Efdp.exe")
            << QStringLiteral("не удалось записать PDF «no/\\u202efdp.exe»: папка «");
    }

    void failedExportSaysWhyInOneLine()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, contents);
        QFETCH(QString, pdf);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("a.vkt")), contents));
        // A PDF already there is left as it was.
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("out.pdf")), "old"));

        const Run run = Blankir({QStringLiteral("--export-pdf"), pdf, record}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("blankir: ")) && run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY(run.err.endsWith(u'\n'));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("out.pdf"))), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("a.vkt"), QStringLiteral("out.pdf")}));
    }

    void checkNamesWhatWillNotFit_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("what");
        for (const LossCase &c : LossCases())
            QTest::newRow(c.name) << c.record << c.sheet + QStringLiteral(": ") + c.where << c.what;
        QTest::newRow("full record") << FullRecord() << QString() << QString();
    }

    void checkNamesWhatWillNotFit()
    {
        QFETCH(ApplicantRecord, record);
        QFETCH(QString, start);
        QFETCH(QString, what);
        // A note as well, which never changes the exit code.
        record.birthDate = QStringLiteral("31.02.1975");
        QTemporaryDir dir;
        const QString vkt = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteRecordFile(vkt, record).Ok());
        const QString date = QStringLiteral("2024-03-05");

        const Run check = Blankir({QStringLiteral("--check"), QStringLiteral("--date"), date, vkt});
        QCOMPARE(check.exitCode, start.isEmpty() ? 0 : 3);
        QCOMPARE(check.err, QString());
        QStringList lines = check.out.split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        const qsizetype firstNote
            = std::find_if(lines.begin(), lines.end(),
                           [](const QString &l) { return l.startsWith(QStringLiteral("замечание: ")); })
            - lines.begin();
        QVERIFY2(firstNote < lines.size(), qPrintable(check.out));
        QVERIFY2(lines.at(firstNote).contains(QStringLiteral("дата рождения")), qPrintable(check.out));
        // The paper's losses first, then the notes, each marked.
        for (qsizetype i = firstNote; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("замечание: ")), qPrintable(check.out));
        const QStringList losses = lines.first(firstNote);
        QCOMPARE(losses.isEmpty(), start.isEmpty());
        if (!start.isEmpty())
            QVERIFY2(std::any_of(losses.begin(), losses.end(),
                                 [&](const QString &l) { return l.startsWith(start) && l.endsWith(what); }),
                     qPrintable(check.out));

        // The export warns about the same losses, the first ten and then how
        // many more, and still writes the PDF.
        const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
        const Run exported = Blankir({QStringLiteral("--export-pdf"), pdf, QStringLiteral("--date"), date, vkt});
        QCOMPARE(exported.exitCode, 0);
        QVERIFY(ReadAll(pdf).startsWith("%PDF-"));
        QStringList warnings;
        for (const QString &l : losses.first(std::min<qsizetype>(losses.size(), 10)))
            warnings << QStringLiteral("blankir: предупреждение: ") + l + u'\n';
        if (losses.size() > 10)
            warnings << QStringLiteral("blankir: предупреждение: и ещё %1, весь список: blankir --check «%2»\n")
                            .arg(losses.size() - 10)
                            .arg(vkt);
        QCOMPARE(exported.err, warnings.join(QString()));
    }

    // Text pasted from elsewhere may hold a letter and its marks apart: the
    // forms are made from the letters composed, and the export says so; a
    // record already composed says nothing.
    void lettersApartFromTheirMarksAreComposedAndSaid()
    {
        QTemporaryDir dir;
        const QString vkt = dir.filePath(QStringLiteral("a.vkt"));
        ApplicantRecord record = FullRecord();
        record.surname = QStringLiteral("Ёлкин");
        QVERIFY(WriteRecordFile(vkt, record).Ok());
        const QString text = FromCp1251(ReadAll(vkt));
        const QString composed = QStringLiteral(
            "blankir: предупреждение: буквы и их надстрочные знаки, записанные в файле отдельно («е» и две точки), "
            "соединены в одну букву («ё»)\n");
        for (const QString &surname : {QStringLiteral("Ёлкин"), QStringLiteral("Е\u0308лкин")}) {
            QFile file(vkt);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(QString(text).replace(QStringLiteral("Ёлкин"), surname).toUtf8()) > 0);
            file.close();
            const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
            const Run exported = Blankir(
                {QStringLiteral("--export-pdf"), pdf, QStringLiteral("--date"), QStringLiteral("2024-03-05"), vkt});
            QCOMPARE(exported.exitCode, 0);
            QCOMPARE(exported.err, surname.size() == 5 ? QString() : composed);
        }
    }

    // The export and printing choose their own display-free platform, whatever
    // the environment names: never black boxes for letters, never Qt's abort.
    void headlessWhateverThePlatformSays_data()
    {
        QTest::addColumn<QString>("platform"); // empty: not set
        for (const char *platform : {"minimal", "xcb", "wayland", "offscreen", ""})
            QTest::newRow(*platform ? platform : "unset") << QString::fromLatin1(platform);
    }

    void headlessWhateverThePlatformSays()
    {
        QFETCH(QString, platform);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteBytes(record, EncodeRecord(FullRecord())));
        const QStringList env
            = platform.isEmpty() ? QStringList{} : QStringList{QStringLiteral("QT_QPA_PLATFORM=") + platform};

        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const Run exported = Blankir({QStringLiteral("--export-pdf"), pdf, record}, {}, {}, env);
        QCOMPARE(exported.err, QString());
        QCOMPARE(exported.exitCode, 0);
        // Real glyphs: the text reads back, as black boxes would not.
        const QList<PdfPage> pages = ReadPdf(pdf);
        QVERIFY(!pages.isEmpty());
        QStringList words;
        for (const PdfWord &word : pages.constFirst().words)
            words << word.text;
        QVERIFY2(words.contains(QStringLiteral("СВЕДЕНИЯ")), qPrintable(words.join(u' ')));

        // Printing with no scheduler to print to fails in one line, not an abort.
        const Run printed = Blankir({QStringLiteral("--print"), QStringLiteral("forms"), record}, {}, {},
                                    env + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:1")});
        QCOMPARE(printed.exitCode, 1);
        QCOMPARE(printed.err.count(u'\n'), 1);
        // The server as it was given, port and all.
        QVERIFY2(printed.err.contains(QStringLiteral("служба печати (CUPS) не запущена или недоступна (127.0.0.1:1)")),
                 qPrintable(printed.err));
    }

    // Letters of other widths move the line breaks; nothing is made with them.
    void aFaceOfOtherWidthsIsRefused()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteBytes(record, EncodeRecord(FullRecord())));
        const QString fonts = WriteDejaVuOnlyFontConfig(dir);
        QVERIFY(!fonts.isEmpty());
        const QStringList env{QStringLiteral("FONTCONFIG_FILE=") + fonts};
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const QList<std::pair<QStringList, QString>> runs{
            {{QStringLiteral("--export-pdf"), pdf, record}, QStringLiteral("blankir: PDF «%1» не записан: ").arg(pdf)},
            // Refused before any scheduler is asked.
            {{QStringLiteral("--print"), QStringLiteral("forms"), record},
             QStringLiteral("blankir: бланки не напечатаны: ")},
        };
        for (const auto &[arguments, start] : runs) {
            const Run run = Blankir(arguments, {}, {}, env + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:1")});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err.count(u'\n'), 1);
            QVERIFY2(run.err.startsWith(start), qPrintable(run.err));
            QVERIFY2(run.err.contains(QStringLiteral("нет шрифта Arial")), qPrintable(run.err));
            QVERIFY2(run.err.contains(InstalledLiberation().package), qPrintable(run.err));
            QVERIFY2(run.err.contains(QStringLiteral("DejaVu")), qPrintable(run.err));
        }
        QVERIFY(!QFile::exists(pdf));
    }

    // A scheduler that takes the connection and never answers is given up
    // on, and so is one that answers a byte every 2 seconds: the time bounds
    // the whole exchange, not each wait for a byte.
    void aSilentSchedulerIsGivenUpOn_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<int>("seconds");
        QTest::newRow("silent") << false << 1;
        QTest::newRow("a byte every 2 seconds") << true << 3;
    }

    void aSilentSchedulerIsGivenUpOn()
    {
        QFETCH(bool, trickle);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteBytes(record, EncodeRecord(FullRecord())));
        SilentListener scheduler(trickle);
        QVERIFY(scheduler.Port() > 0);
        // Blankir waits a minute at most: a scheduler not given up on fails here.
        const Run run = Blankir({QStringLiteral("--print"), QStringLiteral("forms"), record}, {}, {},
                                {QStringLiteral("CUPS_SERVER=127.0.0.1:%1").arg(scheduler.Port()),
                                 QStringLiteral("BLANKIR_CUPS_TIMEOUT=%1").arg(seconds)});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("blankir: не удалось напечатать на «forms»: служба печати (CUPS) "
                                "не отвечает (127.0.0.1:%1).\n")
                     .arg(scheduler.Port()));
    }

    // Many records into a folder: one PDF each, named after the record alone;
    // a broken record is named and skipped, the others are written.
    void batchExportSkipsTheBrokenRecord()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/sub")) && QDir(dir.path()).mkpath(QStringLiteral("out")));
        const QString in = dir.filePath(QStringLiteral("in"));
        QVERIFY(WriteRecordFile(in + QStringLiteral("/a.vkt"), FullRecord()).Ok());
        QVERIFY(WriteBytes(in + QStringLiteral("/broken.vkt"), QByteArray("%PDF-1.4\n\0\0", 11)));
        QVERIFY(WriteRecordFile(in + QStringLiteral("/sub/c.d.vkt"), FullRecord(0, 0)).Ok());
        // The list: names on the command line, then from standard input.
        const Run run
            = BlankirWith({QStringLiteral("--export-pdf"), QStringLiteral("out"), QStringLiteral("--date"),
                           QStringLiteral("2024-03-05"), QStringLiteral("--files-from"), QStringLiteral("-"),
                           QStringLiteral("in/a.vkt"), QStringLiteral("in/broken.vkt")},
                          dir.path(), "\n../" + dir.path().section(u'/', -1).toUtf8() + "/in/sub/c.d.vkt\r\n");
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        const QStringList err = Lines(run.err);
        QCOMPARE(err.size(), 2);
        QVERIFY2(err[0].startsWith(QStringLiteral("blankir: не удалось загрузить «in/broken.vkt»: ")),
                 qPrintable(run.err));
        QCOMPARE(err[1], QStringLiteral("blankir: выгружено в PDF 2 из 3 анкет."));
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.pdf"), QStringLiteral("c.d.pdf")}));
        for (const char *pdf : {"out/a.pdf", "out/c.d.pdf"})
            QVERIFY2(IsWholePdf(dir.filePath(QString::fromLatin1(pdf))), pdf);
        // Nothing beside the records, nor above the folder.
        QCOMPARE(FilesIn(in), (QStringList{QStringLiteral("a.vkt"), QStringLiteral("broken.vkt")}));
        QCOMPARE(FilesIn(in + QStringLiteral("/sub")), QStringList{QStringLiteral("c.d.vkt")});
        QCOMPARE(FilesIn(dir.path()), QStringList());

        // One record and an existing folder: its PDF in the folder, quietly.
        const Run one = Blankir(
            {QStringLiteral("--export-pdf"), QStringLiteral("out"), QStringLiteral("in/sub/c.d.vkt")}, dir.path());
        QCOMPARE(one.err, QString());
        QCOMPARE(one.exitCode, 0);
        QVERIFY(IsWholePdf(dir.filePath(QStringLiteral("out/c.d.pdf"))));
    }

    // Among many records, each warning names the record it is about; the
    // warnings themselves are those of the record exported alone.
    void batchWarningsNameTheirRecord()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        ApplicantRecord many = FullRecord(30, 1);
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("many.vkt")), many).Ok());
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("loses.vkt")), LossCases().front().record).Ok());
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("fits.vkt")), FullRecord()).Ok());
        const QStringList dated{QStringLiteral("--date"), QStringLiteral("2024-03-05")};

        QStringList expected;
        for (const char *name : {"many.vkt", "fits.vkt", "loses.vkt"}) {
            const QString record = QString::fromLatin1(name);
            const Run alone = Blankir(QStringList{QStringLiteral("--export-pdf"), QStringLiteral("out/alone.pdf")}
                                          + dated + QStringList{record},
                                      dir.path());
            QCOMPARE(alone.exitCode, 0);
            for (const QString &line : Lines(alone.err)) {
                const QString head = QStringLiteral("blankir: предупреждение: ");
                QVERIFY2(line.startsWith(head), qPrintable(line));
                expected << head + u'«' + record + QStringLiteral("»: ") + line.mid(head.size());
            }
        }
        QVERIFY(expected.size() > 11); // the first ten of «many.vkt», how many more, and «loses.vkt»'s

        const Run batch = Blankir(
            QStringList{QStringLiteral("--export-pdf"), QStringLiteral("out")} + dated
                + QStringList{QStringLiteral("many.vkt"), QStringLiteral("fits.vkt"), QStringLiteral("loses.vkt")},
            dir.path());
        QCOMPARE(batch.exitCode, 0);
        QCOMPARE(Lines(batch.err), expected);
    }

    // Each line says which file it is about; 1 (a record not read) wins over 3 (text lost).
    void batchCheckExitRule_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("all fit") << QStringList{QStringLiteral("fits.vkt"), QStringLiteral("fits2.vkt")} << 0
                                 << QString();
        QTest::newRow("one loses text") << QStringList{QStringLiteral("fits.vkt"), QStringLiteral("loses.vkt")} << 3
                                        << QString();
        QTest::newRow("one missing, one losing")
            << QStringList{QStringLiteral("loses.vkt"), QStringLiteral("missing.vkt"), QStringLiteral("fits.vkt")} << 1
            << QStringLiteral("blankir: проверено 2 из 3 анкет.");
        QTest::newRow("none read") << QStringList{QStringLiteral("missing.vkt")}
                + QStringList(20, QStringLiteral("missing.vkt"))
                                   << 1 << QStringLiteral("blankir: проверено 0 из 21 анкеты.");
    }

    void batchCheckExitRule()
    {
        QFETCH(QStringList, records);
        QFETCH(int, exitCode);
        QFETCH(QString, lastError);
        QTemporaryDir dir;
        ApplicantRecord fits = FullRecord();
        fits.birthDate = QStringLiteral("31.02.1975"); // a note: never changes the exit code
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("fits.vkt")), fits).Ok());
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("fits2.vkt")), FullRecord()).Ok());
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("loses.vkt")), LossCases().front().record).Ok());

        const Run run = Blankir(QStringList{QStringLiteral("--check")} + records, dir.path());
        QCOMPARE(run.exitCode, exitCode);
        for (const QString &line : Lines(run.out))
            QVERIFY2(std::any_of(records.begin(), records.end(),
                                 [&](const QString &r) { return line.startsWith(r + QStringLiteral(": ")); }),
                     qPrintable(line));
        QCOMPARE(run.out.contains(QStringLiteral("fits.vkt: замечание: ")),
                 records.contains(QStringLiteral("fits.vkt")));
        QCOMPARE(run.out.contains(QStringLiteral("loses.vkt: ") + LossCases().front().sheet),
                 records.contains(QStringLiteral("loses.vkt")));
        const QStringList err = Lines(run.err);
        QCOMPARE(err.isEmpty(), lastError.isEmpty());
        if (!lastError.isEmpty()) {
            QCOMPARE(err.constLast(), lastError);
            QCOMPARE(err.size(), records.count(QStringLiteral("missing.vkt")) + 1);
            QVERIFY2(err.constFirst().startsWith(QStringLiteral("blankir: не удалось загрузить «missing.vkt»")),
                     qPrintable(run.err));
        }
    }

    // A list of names has the limits a record file has: it is not read
    // without end, nor waited on for ever, nor is a line that is no name kept
    // or shown; a list with no name at all has nothing to do, which is no failure.
    void filesFromHasLimits_data()
    {
        QTest::addColumn<QString>("list");     // --files-from's value; "-" takes `input`
        QTest::addColumn<QByteArray>("input"); // standard input, or the list file's bytes
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QString stdinList = QStringLiteral("-"), file = QStringLiteral("list.txt");
        QTest::newRow("nothing found") << stdinList << QByteArray() << 0
                                       << QStringLiteral("blankir: замечание: в списке файлов из стандартного ввода "
                                                         "нет ни одного имени, делать нечего.\n");
        QTest::newRow("empty lines only") << file << QByteArray("\n\r\n\n") << 0
                                          << QStringLiteral("в списке файлов из «list.txt» нет ни одного имени");
        QTest::newRow("zeros without end") << QStringLiteral("/dev/zero") << QByteArray() << 2
                                           << QStringLiteral("blankir: список файлов из «/dev/zero» не прочитан: "
                                                             "строка 1 длиннее 4095 байт");
        // Not shown back: 10 MB of it would fill the terminal.
        QTest::newRow("a 10 MB line") << file << QByteArray(10 << 20, 'a') << 2
                                      << QStringLiteral("строка 1 длиннее 4095 байт, а имя файла не бывает длиннее.\n");
        QTest::newRow("a 10 MB line from a pipe") << stdinList << QByteArray("a.vkt\n") + QByteArray(10 << 20, 'a') << 2
                                                  << QStringLiteral("строка 2 длиннее 4095 байт");
        QTest::newRow("a NUL in a name") << file << QByteArray("a.vkt\nb\0.vkt\n", 14) << 2
                                         << QStringLiteral("в строке 2 есть нулевой байт");
        QTest::newRow("larger than a record may be")
            << file << QByteArray("a.vkt\n").repeated((64 << 20) / 6 + 1) << 2
            << QStringLiteral("список файлов из «list.txt» не прочитан: он больше 64 МБ");
        QTest::newRow("a named pipe nobody writes to")
            << QStringLiteral("fifo") << QByteArray() << 1
            << QStringLiteral("список файлов из «fifo» не прочитан: за 10 секунд не пришло ни байта");
    }

    void filesFromHasLimits()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        if (list == u"list.txt")
            QVERIFY(WriteBytes(dir.filePath(list), input));
        if (list == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(list)).constData(), 0600), 0);
        const Run run = BlankirWith({QStringLiteral("--check"), QStringLiteral("--files-from"), list}, dir.path(),
                                    list == u"-" ? input : QByteArray());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QCOMPARE(Lines(run.err).size(), 1);
        QVERIFY(run.err.size() < 300);
    }

    // A name's control characters (an ESC that would clear the screen, a
    // right-to-left override that would show «a\u202Eknv.vkt» as «avkt.vnk»)
    // are shown escaped in a batch's line prefixes and in its progress line,
    // as in every message about a single record.
    void batchShowsControlCharactersEscaped_data()
    {
        QTest::addColumn<QString>("odd");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("unshown");
        QTest::newRow("ESC and BEL") << QStringLiteral("a\x1b[2J\x07.vkt") << QStringLiteral("a\\x1b[2J\\x07.vkt")
                                     << QStringList{QStringLiteral("\x1b[2J"), QStringLiteral("\x07")};
        QTest::newRow("direction controls") << QStringLiteral("a\u202Eknv\u2066\u200F\u061C.vkt")
                                            << QStringLiteral("a\\u202eknv\\u2066\\u200f\\u061c.vkt")
                                            << QStringList{QStringLiteral("\u202E"), QStringLiteral("\u2066"),
                                                           QStringLiteral("\u200F"), QStringLiteral("\u061C")};
    }

    void batchShowsControlCharactersEscaped()
    {
        QFETCH(QString, odd);
        QFETCH(QString, shown);
        QFETCH(QStringList, unshown);
        QTemporaryDir dir;
        for (const QString &name : {odd, QStringLiteral("b.vkt")})
            QVERIFY(WriteRecordFile(dir.filePath(name), FullRecord()).Ok());
        const QStringList arguments{QStringLiteral("--check"), QStringLiteral("--date"), QStringLiteral("2024-03-05"),
                                    odd, QStringLiteral("b.vkt")};
        const Run run = Blankir(arguments, dir.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.isEmpty());
        for (const QString &line : Lines(run.out))
            QVERIFY2(line.startsWith(shown + QStringLiteral(": ")) || line.startsWith(QStringLiteral("b.vkt: ")),
                     qPrintable(line));
        // On a terminal (script gives the program one), the progress line too.
        QProcess terminal;
        terminal.setWorkingDirectory(dir.path());
        QString command = QStringLiteral("'%1'").arg(QStringLiteral(BLANKIR_EXE));
        for (const QString &argument : arguments)
            command += QStringLiteral(" '") + argument + u'\'';
        command += QStringLiteral(" >/dev/null");
        terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"), command, QStringLiteral("/dev/null")});
        const Run progress = Finished(terminal);
        QCOMPARE(progress.exitCode, 0);
        QVERIFY2(progress.out.contains(QStringLiteral("1/2 ") + shown), qPrintable(progress.out));
        for (const QString &control : unshown)
            QVERIFY2(!progress.out.contains(control), qPrintable(progress.out));
    }

    // A PDF named by a named pipe is written into it as it is read; nobody
    // reading, or a reader that stops, is given up on after a while.
    void aPipeForThePdfIsNotWaitedOnForEver_data()
    {
        QTest::addColumn<bool>("openedByAReader");
        QTest::addColumn<bool>("takesOneByte");
        QTest::addColumn<QString>("told");
        const QString nothingRead
            = QStringLiteral("«out.pdf»: это канал, и за 10 секунд из него никто ничего не прочитал");
        QTest::newRow("nobody reads") << false << false << nothingRead;
        QTest::newRow("the reader never reads") << true << false << nothingRead;
        QTest::newRow("the reader takes one byte and stops")
            << true << true
            << QStringLiteral("«out.pdf»: это канал, и читавший из него взял 1 байт, а потом за 10 секунд не "
                              "прочитал больше ничего");
    }

    void aPipeForThePdfIsNotWaitedOnForEver()
    {
        QFETCH(bool, openedByAReader);
        QFETCH(bool, takesOneByte);
        QFETCH(QString, told);
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("out.pdf")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Open, never read: the PDF fills the pipe's buffer and waits for room.
        const int reader = openedByAReader ? ::open(fifo.constData(), O_RDONLY | O_NONBLOCK) : -1;
        // A pipe of one page holds less than the PDF.
        if (openedByAReader)
            QVERIFY(::fcntl(reader, F_SETPIPE_SZ, 4096) >= 4096);
        // The first byte taken as soon as it comes, then nothing more.
        std::thread taker;
        if (takesOneByte)
            taker = std::thread([reader] {
                pollfd ready{reader, POLLIN, 0};
                char byte;
                if (::poll(&ready, 1, 30000) == 1)
                    (void)!::read(reader, &byte, 1);
            });
        const Run run
            = Blankir({QStringLiteral("--export-pdf"), QStringLiteral("out.pdf"), QStringLiteral("a.vkt")}, dir.path());
        if (taker.joinable())
            taker.join();
        if (reader >= 0)
            ::close(reader);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
    }

    // Refused before anything is written: two records that would make one
    // PDF, and a PDF that would fall on a record.
    void clashingNamesAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mistake");
        QTest::newRow("same base name in two folders")
            << QStringList{QStringLiteral("a/x.vkt"), QStringLiteral("b/x.vkt")}
            << QStringLiteral("blankir: анкеты «a/x.vkt» и «b/x.vkt» дали бы один файл PDF «out/x.pdf»");
        QTest::newRow("same record twice") << QStringList{QStringLiteral("a/x.vkt"), QStringLiteral("a/../a/x.vkt")}
                                           << QStringLiteral("дали бы один файл PDF «out/x.pdf»");
        QTest::newRow("PDF over a record") << QStringList{QStringLiteral("a/x.vkt"), QStringLiteral("out/y.pdf")}
                                           << QStringLiteral("PDF анкеты «out/y.pdf» записался бы поверх файла анкеты");
    }

    void clashingNamesAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mistake);
        QTemporaryDir dir;
        for (const char *folder : {"a", "b", "out"})
            QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
        for (const char *record : {"a/x.vkt", "b/x.vkt", "out/y.pdf"})
            QVERIFY(WriteRecordFile(dir.filePath(QString::fromLatin1(record)), FullRecord()).Ok());
        const Run run
            = Blankir(QStringList{QStringLiteral("--export-pdf"), QStringLiteral("out")} + arguments, dir.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(mistake), qPrintable(run.err));
        QCOMPARE(Lines(run.err).size(), 1);
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("y.pdf")});
    }

    // Stopped half-way: the PDFs done are whole, the one in hand is gone,
    // and the exit code says the run was stopped. The PDF in hand is written
    // under a temporary name beside its own, as on file systems without
    // unnamed temporary files, and the stop comes while that file is there.
    void interruptedBatchLeavesNoPartialFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        // Long enough to draw that its PDF is seen half-written.
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("big.vkt")), FullRecord(30000, 30000)).Ok());
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("c.vkt")), FullRecord()).Ok());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BLANKIR_NO_TMPFILE));
        // Under AddressSanitizer its runtime would want to be first.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(BLANKIR_EXE),
                      {QStringLiteral("--export-pdf"), QStringLiteral("out"), QStringLiteral("a.vkt"),
                       QStringLiteral("big.vkt"), QStringLiteral("c.vkt")});
        QVERIFY(process.waitForStarted());
        const auto partial = [&] {
            const QStringList files = FilesIn(dir.filePath(QStringLiteral("out")));
            return std::any_of(files.begin(), files.end(),
                               [](const QString &f) { return f.startsWith(QStringLiteral("big.pdf.")); });
        };
        QDeadlineTimer deadline(60000);
        while (!partial() && !deadline.hasExpired() && process.state() == QProcess::Running)
            usleep(1000);
        QVERIFY2(partial(), qPrintable(FilesIn(dir.filePath(QStringLiteral("out"))).join(u' ')));
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + SIGTERM);
        const QStringList err = Lines(QString::fromUtf8(process.readAllStandardError()));
        QVERIFY(!err.isEmpty());
        QCOMPARE(err.constLast(), QStringLiteral("blankir: прервано: выгружено в PDF 1 из 3 анкет."));
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("a.pdf")});
        QVERIFY(IsWholePdf(dir.filePath(QStringLiteral("out/a.pdf"))));
    }

    // The reproducible-builds convention: a value that is not digits alone,
    // or past the year 9999, is refused before anything is made; digits with
    // a leading zero are a number.
    void malformedSourceDateEpochIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("letters") << QStringLiteral("abc") << true;
        QTest::newRow("an exponent") << QStringLiteral("1e9") << true;
        QTest::newRow("negative") << QStringLiteral("-1") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("a leading space") << QStringLiteral(" 100") << true;
        QTest::newRow("the year 10000") << QStringLiteral("253402300800") << true;
        QTest::newRow("far beyond a 64-bit number") << QStringLiteral("99999999999999999999999") << true;
        QTest::newRow("the last second of 9999") << QStringLiteral("253402300799") << false;
        QTest::newRow("a leading zero") << QStringLiteral("01709640000") << false;
    }

    void malformedSourceDateEpochIsRefused()
    {
        QFETCH(QString, value);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        const Run run = Blankir({QStringLiteral("--export-pdf"), QStringLiteral("a.pdf"), QStringLiteral("a.vkt")},
                                dir.path(), {}, {QStringLiteral("SOURCE_DATE_EPOCH=") + value});
        if (!refused) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(IsWholePdf(dir.filePath(QStringLiteral("a.pdf"))));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("blankir: переменная окружения SOURCE_DATE_EPOCH=«%1» не годится: в ней должно быть "
                                "число секунд с 1970 года, одни цифры, не дальше 9999 года.\n")
                     .arg(value));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("a.vkt")});
    }

    // A stop signal the run was started with ignored (SIGHUP under nohup,
    // SIGINT in the background of a shell without job control) is left
    // ignored: the batch runs to its end.
    void signalsIgnoredAtTheStartStayIgnored_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGHUP, as under nohup") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void signalsIgnoredAtTheStartStayIgnored()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("a.vkt")), FullRecord()).Ok());
        // Long enough to draw that the signal comes while it is drawn.
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("big.vkt")), FullRecord(30000, 30000)).Ok());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The shell's empty trap ignores the signal, and exec keeps it ignored.
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("trap '' %1; exec \"$0\" \"$@\"").arg(signalNumber),
                       QStringLiteral(BLANKIR_EXE), QStringLiteral("--export-pdf"), QStringLiteral("out"),
                       QStringLiteral("a.vkt"), QStringLiteral("big.vkt")});
        QVERIFY(process.waitForStarted());
        // The handlers are in place before the first record is done.
        const QString first = dir.filePath(QStringLiteral("out/a.pdf"));
        QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(first) && !deadline.hasExpired() && process.state() == QProcess::Running)
            usleep(1000);
        QVERIFY(QFileInfo::exists(first));
        QVERIFY2(!QFileInfo::exists(dir.filePath(QStringLiteral("out/big.pdf"))), "the batch ended too soon");
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        const Run run = Finished(process);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.pdf"), QStringLiteral("big.pdf")}));
    }

    // A disk that fills up half-way (here: a file size limit the large PDF
    // exceeds): the PDFs done are whole, the one that failed leaves nothing,
    // the record is named, and the rest are still done.
    void aFullDiskLeavesNoPartialFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        ApplicantRecord small;
        small.surname = QStringLiteral("Ли");
        ApplicantRecord large = FullRecord();
        large.formerSurname1 = QStringLiteral("Петрова");
        large.formerSurname2 = QStringLiteral("Сидорова");
        for (const auto &[name, record] : {std::pair{"a.vkt", small}, {"large.vkt", large}, {"c.vkt", small}})
            QVERIFY(WriteRecordFile(dir.filePath(QString::fromLatin1(name)), record).Ok());
        const QStringList arguments{QStringLiteral("--export-pdf"), QStringLiteral("out"), QStringLiteral("a.vkt"),
                                    QStringLiteral("large.vkt"), QStringLiteral("c.vkt")};
        // The limit between the two sizes, from a run without it.
        const Run free = BlankirWith(arguments, dir.path(), {});
        QCOMPARE(free.exitCode, 0);
        const qint64 smallSize = QFileInfo(dir.filePath(QStringLiteral("out/a.pdf"))).size();
        const qint64 largeSize = QFileInfo(dir.filePath(QStringLiteral("out/large.pdf"))).size();
        QVERIFY2(largeSize > smallSize + 2048, qPrintable(QStringLiteral("%1 %2").arg(smallSize).arg(largeSize)));
        for (const QString &pdf : FilesIn(dir.filePath(QStringLiteral("out"))))
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("out/") + pdf)));

        const Run full = BlankirWith(
            arguments, dir.path(), {},
            QStringLiteral("trap '' XFSZ; exec prlimit --fsize=%1 \"$0\" \"$@\"").arg((smallSize + largeSize) / 2));
        QCOMPARE(full.exitCode, 1);
        const QStringList err = Lines(full.err);
        QCOMPARE(err.size(), 2);
        QVERIFY2(err[0].startsWith(QStringLiteral("blankir: не удалось записать PDF «out/large.pdf»: ")),
                 qPrintable(full.err));
        QCOMPARE(err[1], QStringLiteral("blankir: выгружено в PDF 2 из 3 анкет."));
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.pdf"), QStringLiteral("c.pdf")}));
        for (const char *pdf : {"out/a.pdf", "out/c.pdf"})
            QVERIFY2(IsWholePdf(dir.filePath(QString::fromLatin1(pdf))), pdf);
    }

    // The batch flushes and puts its PDFs in place, several at once, while it
    // draws the next: a PDF that fails only there, and later than those after
    // it are in place, is told before anything about the records after it,
    // is not counted, and leaves nothing behind.
    void aPdfThatFailsToBePutInPlaceIsToldInTurn()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const LossCase loses = LossCases().front();
        for (const auto &[name, record] : {std::pair{"a.vkt", FullRecord()},
                                           {"bad.vkt", FullRecord()},
                                           {"loses.vkt", loses.record},
                                           {"d.vkt", FullRecord()}})
            QVERIFY(WriteRecordFile(dir.filePath(QString::fromLatin1(name)), record).Ok());
        const QStringList dated{QStringLiteral("--date"), QStringLiteral("2024-03-05")};
        const Run alone = Blankir(QStringList{QStringLiteral("--export-pdf"), QStringLiteral("out/alone.pdf")} + dated
                                      + QStringList{QStringLiteral("loses.vkt")},
                                  dir.path());
        QCOMPARE(alone.exitCode, 0);
        QVERIFY(!alone.err.isEmpty());
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("out/alone.pdf"))));

        const Run batch = Blankir(QStringList{QStringLiteral("--export-pdf"), QStringLiteral("out")} + dated
                                      + QStringList{QStringLiteral("a.vkt"), QStringLiteral("bad.vkt"),
                                                    QStringLiteral("loses.vkt"), QStringLiteral("d.vkt")},
                                  dir.path(), {},
                                  {QStringLiteral("LD_PRELOAD=") + QStringLiteral(BLANKIR_NO_TMPFILE),
                                   QStringLiteral("BLANKIR_TEST_FSYNC_FAILS=/bad.pdf."),
                                   // The PDFs after it are in place before it fails.
                                   QStringLiteral("BLANKIR_TEST_FSYNC_FAILS_AFTER_MS=1000")});
        QCOMPARE(batch.exitCode, 1);
        QStringList err = Lines(batch.err);
        QVERIFY2(err.size() > 2, qPrintable(batch.err));
        QVERIFY2(err.takeFirst().startsWith(QStringLiteral("blankir: не удалось записать PDF «out/bad.pdf»: ")),
                 qPrintable(batch.err));
        QCOMPARE(err.takeLast(), QStringLiteral("blankir: выгружено в PDF 3 из 4 анкет."));
        QStringList warnings;
        for (const QString &line : Lines(alone.err))
            warnings << QString(line).replace(QStringLiteral("предупреждение: "),
                                              QStringLiteral("предупреждение: «loses.vkt»: "));
        QCOMPARE(err, warnings);
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.pdf"), QStringLiteral("d.pdf"), QStringLiteral("loses.pdf")}));
        for (const char *pdf : {"out/a.pdf", "out/d.pdf", "out/loses.pdf"})
            QVERIFY2(IsWholePdf(dir.filePath(QString::fromLatin1(pdf))), pdf);
    }

    // After "--" every argument is a record, even one that looks like an option.
    void doubleDashEndsTheOptions()
    {
        QTemporaryDir dir;
        QVERIFY(WriteRecordFile(dir.filePath(QStringLiteral("-x.vkt")), FullRecord()).Ok());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const Run check
            = Blankir({QStringLiteral("--check"), QStringLiteral("--"), QStringLiteral("-x.vkt")}, dir.path());
        QCOMPARE(check.err, QString());
        QCOMPARE(check.exitCode, 0);
        const Run exported = Blankir({QStringLiteral("--export-pdf"), QStringLiteral("out"), QStringLiteral("--"),
                                      QStringLiteral("-x.vkt"), QStringLiteral("--check")},
                                     dir.path());
        QCOMPARE(exported.exitCode, 1);
        QVERIFY2(exported.err.startsWith(QStringLiteral("blankir: не удалось загрузить «--check»: ")),
                 qPrintable(exported.err));
        QCOMPARE(FilesIn(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("-x.pdf")});
        // Without it, the name is taken for an option.
        QCOMPARE(Blankir({QStringLiteral("--check"), QStringLiteral("-x.vkt")}, dir.path()).exitCode, 2);
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
