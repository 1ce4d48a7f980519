#include "Cp1251.h"
#include "RecordFields.h"
#include "RecordFile.h"
#include "RecordFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(ApplicantRecord)

namespace {

enum class Outcome { Loaded, Incomplete, Failed };

Outcome OutcomeOf(const Result<RecordLoad> &result)
{
    if (!result)
        return Outcome::Failed;
    return result.Value().Complete() ? Outcome::Loaded : Outcome::Incomplete;
}

// "Нет", "Иванов" and "Анна" as the file holds them.
const QByteArray kNet = "\xCD\xE5\xF2";
const QByteArray kIvanov = "\xC8\xE2\xE0\xED\xEE\xE2";
const QByteArray kAnna = "\xC0\xED\xED\xE0";

// The lines of the record as it is after start-up.
QList<QByteArray> InitialLines()
{
    QList<QByteArray> lines(22);
    lines[5] = "0";
    lines[6] = "0";
    lines[7] = kNet;
    lines[20] = "0";
    lines[21] = "0";
    return lines;
}

QByteArray Join(const QList<QByteArray> &lines, const QByteArray &end = "\r\n")
{
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + end;
    return file;
}

ApplicantRecord Initial()
{
    ApplicantRecord r;
    ResetRecord(r);
    return r;
}

// A text of random Windows-1251 bytes that survives the file: no NUL or line
// feed (they cannot be in a line) and no space at either end (trimmed away).
QString RandomText(QRandomGenerator &random)
{
    QByteArray bytes(random.bounded(0, 40), Qt::Uninitialized);
    for (char &b : bytes) {
        do
            b = char(random.bounded(1, 256));
        while (b == '\n');
    }
    if (bytes.startsWith(' '))
        bytes[0] = 'x';
    if (bytes.endsWith(' '))
        bytes.back() = 'x';
    return FromCp1251(bytes);
}

int RandomInteger(QRandomGenerator &random)
{
    const int special[] = {0, 1, 5, 7, -1, INT_MIN, INT_MAX};
    return random.bounded(2) ? special[random.bounded(7)] : int(random.generate());
}

QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// Failure messages show the record as lines of text.
char *toString(const ApplicantRecord &r)
{
    QStringList fields;
    for (const auto &field : kApplicantTexts)
        fields << field.name.toString() + QStringLiteral(": ") + r.*field.member;
    for (const auto &field : kApplicantIntegers)
        fields << field.name.toString() + QStringLiteral(": ") + QString::number(r.*field.member);
    fields << QStringLiteral("children %1:").arg(r.ChildCount());
    for (const ChildEntry &c : r.children)
        fields << c.fullName + QStringLiteral(" / ") + c.birthDateAndPlace;
    fields << QStringLiteral("work places %1:").arg(r.WorkPlaceCount());
    for (const WorkPlaceEntry &w : r.workPlaces)
        fields << QStringList{w.startedOn, w.leftOn, w.positionAndPlace, w.address}.join(u" / ");
    return qstrdup((QStringLiteral("\n  ") + fields.join(u"\n  ")).toUtf8().constData());
}

class TestRecordFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialRecordIsTwentyTwoLines()
    {
        const QByteArray file = QByteArray("\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n") + kNet
            + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n";
        QCOMPARE(EncodeRecord(Initial()), file);
        QCOMPARE(file.count('\n'), 22);

        ApplicantRecord read = FullRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        QCOMPARE(OutcomeOf(result), Outcome::Loaded);
        QCOMPARE(read, Initial());
    }

    void writesTheLayoutByteForByte()
    {
        ApplicantRecord r = Initial();
        r.surname = QStringLiteral("Иванов");
        r.givenName = QStringLiteral("Анна");
        r.maritalStatus = -1;
        r.sex = 7;
        r.fpIssuedBy = QStringLiteral("№ 5");
        r.children = {{QStringLiteral("Анна"), QStringLiteral("1")}, {QStringLiteral("Иванов"), QStringLiteral("2")}};
        r.workPlaces = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}};

        QList<QByteArray> lines = InitialLines();
        lines[0] = kIvanov;
        lines[3] = kAnna;
        lines[5] = "-1";
        lines[6] = "7";
        lines[19] = "\xB9 5";
        lines[20] = "2";
        // A child's birth line comes before its name line.
        lines[21] = "1";
        lines << kAnna << "2" << kIvanov << "1"
              << "a"
              << "b"
              << "c"
              << "d";
        const QByteArray file = Join(lines);

        QCOMPARE(EncodeRecord(r), file);
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(DecodeRecord(file, read)), Outcome::Loaded);
        QCOMPARE(read, r);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ApplicantRecord>("expected");

        auto row = [](const char *name, QList<QByteArray> lines, ApplicantRecord expected,
                      const QByteArray &end = "\r\n") { QTest::newRow(name) << Join(lines, end) << expected; };
        const QList<QByteArray> initial = InitialLines();
        QList<QByteArray> lines;
        ApplicantRecord r;

        lines = initial, lines[0] = kIvanov, lines[3] = kAnna;
        r = Initial(), r.surname = QStringLiteral("Иванов"), r.givenName = QStringLiteral("Анна");
        row("CR LF", lines, r);
        row("LF only", lines, r, "\n");
        QTest::newRow("no line end after the last line") << Join(lines).chopped(2) << r;
        QTest::newRow("CR LF and LF mixed") << QByteArray(Join(lines.mid(0, 10)) + Join(lines.mid(10), "\n")) << r;

        lines = initial, lines[0] = "  " + kIvanov + " ", lines[3] = "\t" + kAnna + "  " + kAnna + "\t";
        r = Initial(), r.surname = QStringLiteral("Иванов"), r.givenName = QStringLiteral("\tАнна  Анна\t");
        row("only spaces trimmed from texts", lines, r);

        lines = initial, lines[0] = "a\rb", lines[1] = "c\r";
        r = Initial(), r.surname = QStringLiteral("a\rb"), r.formerSurname1 = QStringLiteral("c\r");
        row("a CR that is not part of the line end is text", lines, r);

        lines = initial, lines[8] = "\xC0\xFF\xA8\xB8\xB9\x88\x98";
        r = Initial(), r.birthDate = QStringLiteral("АяЁё№€") + QChar(0x98);
        row("Windows-1251 texts", lines, r);

        lines = initial, lines[5] = "12abc", lines[6] = " \t+7";
        r = Initial(), r.maritalStatus = 12, r.sex = 7;
        row("integers read as atoi reads them", lines, r);

        lines = initial, lines[5] = "abc", lines[6] = "-";
        r = Initial(), r.maritalStatus = 0, r.sex = 0;
        row("integer lines without a number read 0", lines, r);

        lines = initial, lines[5] = "-1", lines[6] = "1 2";
        r = Initial(), r.maritalStatus = -1, r.sex = 1;
        row("selections outside the lists kept", lines, r);

        lines = initial, lines[5] = "99999999999999999999", lines[6] = "-2147483649";
        r = Initial(), r.maritalStatus = INT_MAX, r.sex = INT_MIN;
        row("integers beyond an int are clamped", lines, r);

        lines = initial, lines[20] = "-5", lines[21] = "1";
        lines << "a"
              << "b"
              << "c"
              << "d";
        r = Initial(),
        r.workPlaces = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}};
        row("a negative count is an empty list", lines, r);

        lines = initial, lines[20] = "x1", lines[21] = "0";
        r = Initial();
        row("a count that is no number is an empty list", lines, r);

        lines = initial, lines[20] = "1", lines[21] = "01.02.2003";
        lines << kAnna << "0";
        r = Initial(), r.children = {{QStringLiteral("Анна"), QStringLiteral("01.02.2003")}};
        row("one child, birth line first", lines, r);

        lines = initial;
        lines << "more"
              << "lines";
        row("lines after the layout are ignored", lines, Initial());
        // Not even looked at: reading stops at the layout's last line.
        lines = InitialLines() << QByteArray(1, '\0');
        row("NUL after the layout", lines, Initial());
        lines = InitialLines() << QByteArray(kMaxRecordLineBytes + 1, 'A');
        QTest::newRow("long line after the layout, no line end") << Join(lines).chopped(2) << Initial();
        lines = InitialLines() << "a\rb\rc";
        row("CR-separated text after the layout", lines, Initial());

        lines = initial, lines[0] = QByteArray(kMaxRecordLineBytes, 'A');
        r = Initial(), r.surname = QString(kMaxRecordLineBytes, u'A');
        row("a line of 64 KiB", lines, r);
    }

    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(ApplicantRecord, expected);
        ApplicantRecord read = FullRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        QCOMPARE(OutcomeOf(result), Outcome::Loaded);
        QCOMPARE(read, expected);
    }

    void incompleteFileLoadsWhatItHas_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ApplicantRecord>("expected");
        QTest::addColumn<int>("firstMissingLine");

        // Texts the file does not reach are empty, the clearance too.
        ApplicantRecord r;
        r.surname = QStringLiteral("Иванов");
        QTest::newRow("only the surname") << kIvanov + "\r\n" << r << 2;
        QTest::newRow("only a line end") << QByteArray("\r\n") << ApplicantRecord{} << 2;

        r = {};
        r.maritalStatus = 3;
        QTest::newRow("ends after the marital status") << Join(QList<QByteArray>(5) << "3") << r << 7;
        QTest::newRow("last line without its end") << Join(QList<QByteArray>(5)) + "3" << r << 7;

        const QList<QByteArray> fixed = InitialLines().mid(0, 20);
        r = Initial();
        QTest::newRow("ends before the child count") << Join(fixed) << r << 21;
        QTest::newRow("ends before the work place count") << Join(fixed + QList<QByteArray>{"0"}) << r << 22;

        r.children = {{QStringLiteral("name"), QStringLiteral("birth")}};
        QTest::newRow("count larger than the children")
            << Join(fixed + QList<QByteArray>{"1000000000", "birth", "name", "birth 2"}) << r << 25;
        QTest::newRow("count beyond an int")
            << Join(fixed + QList<QByteArray>{"99999999999999999999", "birth", "name"}) << r << 24;

        r.workPlaces = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}};
        QTest::newRow("work place cut short")
            << Join(fixed + QList<QByteArray>{"1", "birth", "name", "2", "a", "b", "c", "d", "a2", "b2"}) << r << 31;
    }

    void incompleteFileLoadsWhatItHas()
    {
        QFETCH(QByteArray, file);
        QFETCH(ApplicantRecord, expected);
        QFETCH(int, firstMissingLine);
        ApplicantRecord read = FullRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        QCOMPARE(OutcomeOf(result), Outcome::Incomplete);
        QCOMPARE(result.Value().firstMissingLine, firstMissingLine);
        QCOMPARE(read, expected);
    }

    void refusesWhatIsNoRecordFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        QList<QByteArray> lines = InitialLines();
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("файл пуст");
        lines[0] = QByteArray("Ив\0ан", 5);
        QTest::newRow("NUL in a text") << Join(lines) << QStringLiteral("в строке 1 есть нулевой байт");
        lines = InitialLines();
        lines[20] = "1";
        lines[21] = QByteArray(1, '\0');
        QTest::newRow("NUL in a line the count brings into the layout")
            << Join(lines) << QStringLiteral("в строке 22 есть нулевой байт");
        lines = InitialLines();
        lines[1] = QByteArray(kMaxRecordLineBytes + 1, 'A');
        QTest::newRow("line over 64 KiB") << Join(lines) << QStringLiteral("строка 2 длиннее 65536 байт");
        lines = InitialLines();
        lines[20] = "1";
        lines << QByteArray(kMaxRecordLineBytes + 1, 'A');
        QTest::newRow("long last line, no line end") << Join(lines).chopped(2) << QStringLiteral("строка 23 длиннее");

        const QString crOnly = QStringLiteral("строки в нём разделены не так, как в файле анкеты");
        QTest::newRow("lines ended by CR alone") << Join(InitialLines(), "\r") << crOnly;
        QTest::newRow("two lines ended by CR alone") << QByteArray("a\rb\r") << crOnly;
        QTest::newRow("CR-separated beyond the line limit") << Join(QList<QByteArray>(40000, "abc"), "\r") << crOnly;
        QTest::newRow("UTF-8 with BOM, nothing else") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("файл пуст");

        // Two million empty work places: a 8 MB file whose entries alone would take 190 MB.
        lines = InitialLines();
        lines[21] = "2147483647";
        QTest::newRow("millions of empty entries")
            << QByteArray(Join(lines) + QByteArray(8 << 20, '\n')) << QStringLiteral("заняли бы в памяти");
        lines = InitialLines();
        lines[20] = "2147483647";
        QTest::newRow("millions of one-letter children")
            << QByteArray(Join(lines) + QByteArray(8 << 20, 'a').replace("aaaa", "a\r\na\n"))
            << QStringLiteral("заняли бы в памяти");
    }

    void refusesWhatIsNoRecordFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const ApplicantRecord before = FullRecord();
        ApplicantRecord record = before;
        const Result<RecordLoad> result = DecodeRecord(file, record);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        QVERIFY2(result.Error().Text().contains(reason), qPrintable(result.Error().Text()));
        QCOMPARE(record, before);
    }

    void readsFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.vkt"));
        // Large enough to be read in several pieces, lines running across their edges.
        const ApplicantRecord big = FullRecord(20000, 3000);
        QVERIFY(WriteRecordFile(path, big).Ok());
        QVERIFY(QFileInfo(path).size() > 1 << 20);
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, big);

        // What follows the layout is not read, whatever it is.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(3 << 20, 'x'));
        file.close();
        read = {};
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, big);

        // Another kind of file: a long line far into it is still found.
        QByteArray cut = EncodeRecord(big);
        cut.chop(cut.size() - cut.lastIndexOf('\n', cut.size() - 3) - 1); // the last line gone
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(cut + QByteArray(3 << 20, 'x'));
        file.close();
        const Result<RecordLoad> result = ReadRecordFile(path, read);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        const int layoutLines = 22 + 2 * 20000 + 4 * 3000;
        QVERIFY2(result.Error().Text().contains(QStringLiteral("строка %1 длиннее").arg(layoutLines)),
                 qPrintable(result.Error().Text()));
        QCOMPARE(read, big);
    }

    void readFailureLeavesTheRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QStringLiteral("missing.vkt") << QStringLiteral("файл не найден");
        QTest::newRow("a folder") << QStringLiteral("folder.vkt") << QStringLiteral("это папка, а не файл");
    }

    void readFailureLeavesTheRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.vkt")));
        const ApplicantRecord before = FullRecord();
        ApplicantRecord record = before;
        const Result<RecordLoad> result = ReadRecordFile(dir.filePath(name), record);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        QCOMPARE(result.Error().Text(), reason);
        QCOMPARE(record, before);
    }

    void roundTripIsByteIdentical()
    {
        QRandomGenerator random(20240305);
        // One text holding every byte a line can hold: all but NUL and LF.
        QByteArray everyByte;
        for (int b = 1; b < 256; ++b)
            if (b != '\n' && b != ' ')
                everyByte.append(char(b));
        everyByte.insert(100, ' ');

        for (int i = 0; i < 200; ++i) {
            ApplicantRecord r;
            for (const auto &field : kApplicantTexts)
                r.*field.member = RandomText(random);
            for (const auto &field : kApplicantIntegers)
                r.*field.member = RandomInteger(random);
            for (int k = random.bounded(5); k > 0; --k)
                r.children.push_back({RandomText(random), RandomText(random)});
            for (int k = random.bounded(5); k > 0; --k)
                r.workPlaces.push_back(
                    {RandomText(random), RandomText(random), RandomText(random), RandomText(random)});
            if (i % 10 == 0)
                r.birthPlace = FromCp1251(everyByte);

            const QByteArray written = EncodeRecord(r);
            ApplicantRecord read;
            QCOMPARE(OutcomeOf(DecodeRecord(written, read)), Outcome::Loaded);
            QCOMPARE(read, r);
            QCOMPARE(EncodeRecord(read), written);
        }
    }

    void saveAndLoadThroughTheDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        const ApplicantRecord record = FullRecord(4, 2);
        const Result<> written = WriteRecordFile(path, record);
        QVERIFY2(written.Ok(), qPrintable(written.Error().Text()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, EncodeRecord(record));

        ApplicantRecord read;
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, record);
        QVERIFY(WriteRecordFile(path, read).Ok());
        file.seek(0);
        QCOMPARE(file.readAll(), bytes);
    }

    void encodingKeepsTheLayoutWhateverTheTexts()
    {
        // The program never puts these into a text; should one get there, the
        // file must still have each field on its own line and load.
        ApplicantRecord r = Initial();
        r.surname = QStringLiteral("a\nb");
        r.givenName = QStringLiteral("c") + QChar(0) + QStringLiteral("d");
        r.patronymic = QStringLiteral("Müller");
        const QByteArray file = EncodeRecord(r);
        QCOMPARE(file.count('\n'), 22);
        QVERIFY(file.startsWith("a b\r\n\r\n\r\nc d\r\nM?ller\r\n0\r\n"));
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(DecodeRecord(file, read)), Outcome::Loaded);
        QCOMPARE(read.clearance, QStringLiteral("Нет"));
    }

    void saveReplacesTheFileKeepingItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        QVERIFY(WriteRecordFile(path, FullRecord(9, 9)).Ok());
        const QFileDevice::Permissions perms
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, perms));

        const Result<> result = WriteRecordFile(path, Initial());
        QVERIFY2(result.Ok(), qPrintable(result.Error().Text()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), EncodeRecord(Initial()));
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("anketa.vkt")});
    }

    void failedSaveSaysWhyAndLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << QStringLiteral("missing/a.vkt") << QStringLiteral("не существует");
        QTest::newRow("folder is a file") << QStringLiteral("plain/a.vkt") << QStringLiteral("не папка");
        QTest::newRow("a folder at the target")
            << QStringLiteral("folder.vkt") << QStringLiteral("это папка, а не файл");
    }

    void failedSaveSaysWhyAndLeavesNoTrace()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.vkt")));
        const QStringList before = FilesIn(dir.path());

        const Result<> result = WriteRecordFile(dir.filePath(target), FullRecord());
        QVERIFY(!result.Ok());
        QVERIFY2(result.Error().Text().contains(reason), qPrintable(result.Error().Text()));
        QCOMPARE(FilesIn(dir.path()), before);
        QVERIFY(FilesIn(dir.filePath(QStringLiteral("folder.vkt"))).isEmpty());
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        QVERIFY(WriteRecordFile(path, Initial()).Ok());

        // A file size limit fails the write after the new file was begun,
        // as a full disk would, and it does so for root as well.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result<> result = WriteRecordFile(path, FullRecord(100, 100));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);

        QVERIFY(!result.Ok());
        QCOMPARE(result.Error().Text(),
                 QStringLiteral("файл превысил наибольший размер, который система позволяет записать"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), EncodeRecord(Initial()));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("anketa.vkt")});
    }

    void saveRefusesATextNoLoadCouldRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        ApplicantRecord r = FullRecord(2, 2);
        r.workPlaces[1].address = QString(kMaxRecordLineBytes + 1, u'x');
        const Result<> result = WriteRecordFile(path, r);
        QVERIFY(!result.Ok());
        QVERIFY2(result.Error().Text().contains(QStringLiteral("длиннее 65536")), qPrintable(result.Error().Text()));
        QVERIFY(FilesIn(dir.path()).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
