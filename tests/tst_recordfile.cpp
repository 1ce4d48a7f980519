/*
 * Exercises the record file from bytes to disk: encoding and decoding, the choice between
 * Windows-1251 and UTF-8, the limits on lines, files and memory, and the way files are replaced,
 * streamed or refused. Decoder tests mostly load into a filled record, so a value left over from
 * before is seen, and after a failure they check that the record did not change. Tests that need a
 * memory limit or another user start this same program again; main() sees their environment
 * variables and does the one task instead of running the tests.
 */
#include "record/Cp1251.h"
#include "record/FileProblems.h"
#include "record/OutputFile.h"
#include "record/RecordFields.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/SharedFolders.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Lets a record be a column of a test table, as in reads_data().
Q_DECLARE_METATYPE(ApplicantRecord)

namespace {

// The endings of a load as the tests see them. Incomplete is a success too: the record was filled,
// but the file ended before its layout did.
enum class Outcome { Loaded, Incomplete, Failed };

Outcome OutcomeOf(const Result<RecordLoad> &result)
{
    // The failure is ruled out first, because a failed result has no value to ask.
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

// The end is put after the last line too. Tests that need a file cut short remove it with
// chopped(): 2 bytes for CR LF, 1 for LF.
QByteArray Join(const QList<QByteArray> &lines, const QByteArray &end = "\r\n")
{
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + end;
    return file;
}

// A text of random Windows-1251 bytes that survives the file: no NUL or line
// feed (they cannot be in a line) and no space at either end (trimmed away).
QString RandomText(QRandomGenerator &random)
{
    // From 0 to 39 bytes, so empty texts are tried as well. The bytes are not initialised; the
    // loop below fills each one and draws again when it gets a line feed.
    QByteArray bytes(random.bounded(0, 40), Qt::Uninitialized);
    for (char &b : bytes) {
        do
            b = char(random.bounded(1, 256));
        while (b == '\n');
    }
    // On an empty text startsWith() and endsWith() are false, so neither index is touched. A text
    // of one space is changed here and then left alone by the second test.
    if (bytes.startsWith(' '))
        bytes[0] = 'x';
    if (bytes.endsWith(' '))
        bytes.back() = 'x';
    return FromCp1251(bytes);
}

int RandomInteger(QRandomGenerator &random)
{
    // The edges of an int and small values, which an even choice over the whole range would hardly
    // hit. The number of entries is repeated in the bounded(7) below and must change with it.
    const int special[] = {0, 1, 5, 7, -1, INT_MIN, INT_MAX};
    return random.bounded(2) ? special[random.bounded(7)] : int(random.generate());
}

QStringList FilesIn(const QString &dir)
{
    // Hidden and System are asked for so that a temporary file with a leading dot, a pipe or a
    // dangling link left behind is listed as well; the tests for leftovers rely on it.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a text of its own instead of an empty array, so a
    // comparison does not take it for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool IsFifo(const QString &path)
{
    // Used after a write to show that the pipe is still a pipe, and was not replaced by a regular
    // file of the same name.
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Writes `head`, then `tail` again and again, into the FIFO at `path` until
// its reader goes away; stands for `yes` feeding a pipe.
class EndlessWriter {
public:
    // The thread starts while the object is being built and waits in open() until a reader comes.
    // It has its own copies of the name and the bytes, so the caller's may go away.
    EndlessWriter(const QString &path, QByteArray head, QByteArray tail)
        : thread_([this, name = QFile::encodeName(path), head, tail] {
              const int fd = ::open(name.constData(), O_WRONLY);
              if (fd < 0)
                  return;
              // With SIGPIPE ignored, which the caller has to see to, a write after the reader has
              // closed returns -1 and ends the loop. With the default action the signal would end
              // the whole test program.
              bool ok = ::write(fd, head.constData(), head.size()) == head.size();
              while (ok && !stop_)
                  ok = ::write(fd, tail.constData(), tail.size()) > 0;
              ::close(fd);
          })
    {
    }
    // The reader has to have opened and closed the pipe by now: a writer still waiting in open()
    // does not look at the flag, and join() would wait with it.
    ~EndlessWriter()
    {
        stop_ = true;
        thread_.join();
    }

private:
    // Declared before the thread, and this order matters: members are initialised in the order of
    // declaration, and the thread reads the flag as soon as it runs.
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// The address space the process uses now, from /proc.
qint64 AddressSpaceNow()
{
    // The line reads like "VmSize:   123456 kB". The 7 characters of the label are cut off, the
    // first word of the rest is the number, and 1024 turns it into bytes. If the file or the line
    // cannot be found the answer is -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Exit codes of the loading child.
enum ChildOutcome { ChildLoaded = 10, ChildIncomplete, ChildFailedForMemory, ChildFailedOtherwise, ChildChanged };

// The child: this program run afresh (a forked copy would bring the heap of
// every earlier test, whose free room a load could use unseen). Loads the
// file named in the environment with its address space allowed to grow by
// the room named there, prints the failure, exits with a ChildOutcome.
int LoadAsChild(const QByteArray &path, qint64 room)
{
    // Large blocks straight from the system, so that the limit sees each.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 10);
    // Both records are made before the limit is set, so their memory is part of what the process
    // already has and does not use up the room given to the load.
    const ApplicantRecord before = FullRecord();
    ApplicantRecord record = before;
    rlimit limit{};
    // The limit is today's size plus the room. The soft and the hard value are the same, so it
    // cannot be raised again later.
    limit.rlim_cur = limit.rlim_max = rlim_t(AddressSpaceNow() + room);
    // An unreadable size, -1, is caught before the limit is applied. The 1 returned is outside
    // ChildOutcome, whose values start at 10, so the parent cannot take a broken set-up for an
    // ending of the load.
    if (AddressSpaceNow() < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return 1;
    const Result<RecordLoad> result = ReadRecordFile(QFile::decodeName(path), record);
    if (!result) {
        // Written straight to the descriptor, which LoadWithin() has pointed at its pipe; this is
        // how the text reaches the parent.
        const QByteArray text = result.Error().Text().toUtf8();
        (void)!::write(STDOUT_FILENO, text.constData(), text.size());
        // Checked ahead of the cause: a failed load that altered the record is reported as such,
        // whatever the reason for the failure was.
        if (!(record == before))
            return ChildChanged;
        return result.Error().cause.contains(QStringLiteral("не хватило памяти")) ? ChildFailedForMemory
                                                                                  : ChildFailedOtherwise;
    }
    return result.Value().Complete() ? ChildLoaded : ChildIncomplete;
}

// Loads `path` in a child process whose address space may grow by `room`
// beyond what it has; says how the load ended. A crash (an uncaught
// std::bad_alloc aborts) is a signal number's negative.
int LoadWithin(const QString &path, qint64 room, QByteArray *message)
{
    // The child writes its message into one end and the parent reads it from the other. The -1000
    // below is neither an exit code nor a negated signal number, so no caller mistakes it for an
    // ending.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1000;
    // Both texts are made before the fork, so that the child only has to pass on pointers to them.
    const QByteArray name = QFile::encodeName(path), roomText = QByteArray::number(room);
    const pid_t child = ::fork();
    // The child puts the pipe in place of its standard output, names its task in the environment
    // and starts the program again. The line after execl() is reached only if that failed, and its
    // code 2 is no ChildOutcome either.
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::setenv("TST_RECORDFILE_LOAD", name.constData(), 1);
        ::setenv("TST_RECORDFILE_ROOM", roomText.constData(), 1);
        ::execl("/proc/self/exe", "tst_recordfile", static_cast<char *>(nullptr));
        ::_exit(2);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its own writing end by now. While that stayed open, read() would not
    // see the end of the stream after the child is gone.
    char buffer[4096];
    // Read to the end before waiting for the child: a child with more to say than the pipe holds
    // would otherwise block in its write while the parent waits for it to exit.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        message->append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An abort, for example, is signal 6 and gives -6, which equals none of the expected codes, so
    // a crash fails the comparison in the caller.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// False both when the file cannot be opened and when fewer bytes were taken than given. It writes
// the bytes as they are, so tests can make files that the encoder would not produce.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// In the child: reads the record at `path`, or writes a file there, as a
// colleague would (BecomeNobodyIfRoot), printing the failure's text.
int ActAsColleague(const QByteArray &act, const QString &path)
{
    // The 3 tells a failed change of user from the answers of the act itself, which are 0 for
    // success and 1 for failure. The umask is set after it, so that the mode of a written file
    // does not hang on how the tests were started.
    if (!BecomeNobodyIfRoot())
        return 3;
    ::umask(022);
    ApplicantRecord record;
    // Either act is reduced to its failure. The exit code below takes an empty cause as the sign
    // that there was none.
    const Failure failure
        = act == "read" ? ReadRecordFile(path, record).Error() : WriteWholeFile(path, "bytes").Error();
    const QByteArray text = failure.Text().toUtf8();
    (void)!::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
    return failure.cause.isEmpty() ? 0 : 1;
}

// Runs ActAsColleague in a child process; what it printed, or why it did not run.
Run AsColleague(const char *act, const QString &path)
{
    // Another process keeps the change of user away from the tests that follow. The two variables
    // choose the branch in main(), and the program is started without arguments, so it would run
    // the whole suite if they were not set.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_RECORDFILE_AS"), QString::fromLatin1(act));
    env.insert(QStringLiteral("TST_RECORDFILE_PATH"), path);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/proc/self/exe"), {});
    return Finished(child);
}

} // namespace

// Failure messages show the record as lines of text.
char *toString(const ApplicantRecord &r)
{
    // QCOMPARE calls this for the text of a mismatch. The function stands outside the unnamed
    // namespace, beside ApplicantRecord in the global one, where lookup by the argument's type
    // finds it.
    QStringList fields;
    // The texts and integers come from the same tables of member pointers that the round trip test
    // fills, so a field added to a table appears here by itself.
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
    // The test library frees this text with delete[], so it has to come from qstrdup(), which
    // allocates with new[].
    return qstrdup((QStringLiteral("\n  ") + fields.join(u"\n  ")).toUtf8().constData());
}

// One instance runs every test. The functions share no members: each makes its own records and its
// own temporary folder, and those that change the umask or a signal's action put it back.
class TestRecordFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialRecordIsTwentyTwoLines()
    {
        const QByteArray file = QByteArray("\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n") + kNet
            + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n";
        // Pins the bytes themselves, written out here by hand and not taken from InitialLines(),
        // so a mistake in that helper cannot hide one in the encoder.
        QCOMPARE(EncodeRecord(FreshRecord()), file);
        QCOMPARE(file.count('\n'), 22);

        // The target is filled beforehand. A decoder that skipped an empty line instead of
        // clearing its field would leave an old value behind and fail the comparison; with an
        // empty record that would go unseen. Other decoder tests start the same way.
        ApplicantRecord read = FullRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        QCOMPARE(OutcomeOf(result), Outcome::Loaded);
        QCOMPARE(read, FreshRecord());
    }

    void writesTheLayoutByteForByte()
    {
        ApplicantRecord r = FreshRecord();
        r.surname = QStringLiteral("Иванов");
        r.givenName = QStringLiteral("Анна");
        // The integers are written as they are, sign included, without being brought into some
        // range first.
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
        // The number sign is the single byte 0xB9 in Windows-1251, where UTF-8 would need three.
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
        // `lines` and `r` are used again from row to row. A row that sets them starts from the
        // initial state, or it would inherit the changes of the row before.
        QList<QByteArray> lines;
        ApplicantRecord r;

        lines = initial, lines[0] = kIvanov, lines[3] = kAnna;
        r = FreshRecord(), r.surname = QStringLiteral("Иванов"), r.givenName = QStringLiteral("Анна");
        row("CR LF", lines, r);
        row("LF only", lines, r, "\n");
        // The first ten lines end in CR LF and the rest in LF alone, so the line end has to be
        // recognised line by line and not once for the file.
        QTest::newRow("CR LF and LF mixed") << QByteArray(Join(lines.mid(0, 10)) + Join(lines.mid(10), "\n")) << r;

        // Spaces at both ends of the surname go; the tabs at the ends of the given name stay, and
        // so do the two spaces between its words.
        lines = initial, lines[0] = "  " + kIvanov + " ", lines[3] = "\t" + kAnna + "  " + kAnna + "\t";
        r = FreshRecord(), r.surname = QStringLiteral("Иванов"), r.givenName = QStringLiteral("\tАнна  Анна\t");
        row("only spaces trimmed from texts", lines, r);
        // In a UTF-8 file, a byte order mark at the start of a line is text.
        // A sequence cut off at a line's end is one replacement character
        // (a file that starts with the mark is UTF-8 whatever it holds).
        lines = initial, lines[7] = QStringLiteral("Нет").toUtf8(), lines[1] = "  \xEF\xBB\xBF  x ";
        // The mark is the whole of the first line, so the file counts as UTF-8 and the surname is
        // empty. The second line starts with spaces, which are trimmed, and then the mark stays as
        // U+FEFF. In the third the lead byte 0xD0 has nothing after it and becomes U+FFFD.
        lines[0] = "\xEF\xBB\xBF", lines[2] = "a\xD0";
        r = FreshRecord(), r.formerSurname1 = QStringLiteral("\uFEFF  x"), r.formerSurname2 = QStringLiteral("a\uFFFD");
        row("UTF-8 byte order mark inside the file", lines, r);

        // With its line end the second text is "c\r\r\n": only the CR next to the line feed
        // belongs to the end, and the other one stays in the text.
        lines = initial, lines[0] = "a\rb", lines[1] = "c\r";
        r = FreshRecord(), r.surname = QStringLiteral("a\rb"), r.formerSurname1 = QStringLiteral("c\r");
        row("a CR that is not part of the line end is text", lines, r);

        // The last byte, 0x98, has no assigned character and is read as U+0098, so it can be saved
        // again unchanged.
        lines = initial, lines[8] = "\xC0\xFF\xA8\xB8\xB9\x88\x98";
        r = FreshRecord(), r.birthDate = QStringLiteral("АяЁё№€") + QChar(0x98);
        row("Windows-1251 texts", lines, r);

        // Leading blanks are skipped, a tab among them, a sign is taken, and reading stops at the
        // first character that is no digit.
        lines = initial, lines[5] = "12abc", lines[6] = " \t+7";
        r = FreshRecord(), r.maritalStatus = 12, r.sex = 7;
        row("integers read as atoi reads them", lines, r);

        lines = initial, lines[5] = "abc", lines[6] = "-";
        r = FreshRecord(), r.maritalStatus = 0, r.sex = 0;
        row("integer lines without a number read 0", lines, r);

        lines = initial, lines[5] = "-1", lines[6] = "1 2";
        r = FreshRecord(), r.maritalStatus = -1, r.sex = 1;
        row("selections outside the lists kept", lines, r);

        // The first is far above an int and becomes INT_MAX; the second is one below INT_MIN and
        // becomes INT_MIN. Neither may wrap round to some other number.
        lines = initial, lines[5] = "99999999999999999999", lines[6] = "-2147483649";
        r = FreshRecord(), r.maritalStatus = INT_MAX, r.sex = INT_MIN;
        row("integers beyond an int are clamped", lines, r);

        // With -5 taken as no children, the next line is already the work place count, 1, and the
        // four lines after it make that entry.
        lines = initial, lines[20] = "-5", lines[21] = "1";
        lines << "a"
              << "b"
              << "c"
              << "d";
        r = FreshRecord(),
        r.workPlaces = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}};
        row("a negative count is an empty list", lines, r);

        // The text starts with a letter, so it reads as 0 although a digit follows, and the next
        // line is again the work place count.
        lines = initial, lines[20] = "x1", lines[21] = "0";
        r = FreshRecord();
        row("a count that is no number is an empty list", lines, r);

        lines = initial, lines[20] = "1", lines[21] = "01.02.2003";
        lines << kAnna << "0";
        r = FreshRecord(), r.children = {{QStringLiteral("Анна"), QStringLiteral("01.02.2003")}};
        row("one child, birth line first", lines, r);

        lines = initial;
        lines << "more"
              << "lines";
        row("lines after the layout are ignored", lines, FreshRecord());
        // Not even looked at: reading stops at the layout's last line.
        lines = InitialLines() << QByteArray(1, '\0');
        row("NUL after the layout", lines, FreshRecord());
        // chopped(2) also takes away the line end, so what follows the layout is both too long and
        // unfinished, and still must not spoil the load.
        lines = InitialLines() << QByteArray(kMaxRecordLineBytes + 1, 'A');
        QTest::newRow("long line after the layout, no line end") << Join(lines).chopped(2) << FreshRecord();
        lines = InitialLines() << "a\rb\rc";
        row("CR-separated text after the layout", lines, FreshRecord());

        // The limit is inclusive: a line of exactly this many bytes loads, while one byte more is
        // refused in refusesWhatIsNoRecordFile().
        lines = initial, lines[0] = QByteArray(kMaxRecordLineBytes, 'A');
        r = FreshRecord(), r.surname = QString(kMaxRecordLineBytes, u'A');
        row("a line of 64 KiB", lines, r);
    }

    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(ApplicantRecord, expected);
        ApplicantRecord read = FullRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        // A file that has every line of its layout has to end as Loaded; Incomplete with the right
        // values would not do.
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
        // Five empty lines and the "3" make six whole lines, so 7 is the first missing.
        QTest::newRow("ends after the marital status") << Join(QList<QByteArray>(5) << "3") << r << 7;
        // A line without its end is cut: "3" may have been "31".
        QTest::newRow("line without its end") << Join(QList<QByteArray>(5)) + "3" << ApplicantRecord{} << 6;

        // The twenty lines before the counts. From here on the clearance is in the file, so the
        // expected record is the fresh one and no longer an empty one.
        const QList<QByteArray> fixed = InitialLines().mid(0, 20);
        r = FreshRecord();
        QTest::newRow("ends before the child count") << Join(fixed) << r << 21;
        QTest::newRow("ends before the work place count") << Join(fixed + QList<QByteArray>{"0"}) << r << 22;

        r.children = {{QStringLiteral("name"), QStringLiteral("birth")}};
        QTest::newRow("count larger than the children")
            << Join(fixed + QList<QByteArray>{"1000000000", "birth", "name", "birth 2"}) << r << 25;
        QTest::newRow("count beyond an int")
            << Join(fixed + QList<QByteArray>{"99999999999999999999", "birth", "name"}) << r << 24;

        // The layout's last line is cut like any other: in either line-end
        // style, inside its text or between its CR and LF; the entry it
        // belongs to is not loaded.
        const QList<QByteArray> cut
            = fixed + QList<QByteArray>{"0", "1", "01.09.1995", "31.08.1998", "a", "Moscow, Lenin st."};
        r = FreshRecord();
        // Six bytes are the CR LF and the last four characters of the address.
        QTest::newRow("last line cut, CR LF") << Join(cut).chopped(6) << r << 26;
        QTest::newRow("last line cut between CR and LF") << Join(cut).chopped(1) << r << 26;
        QTest::newRow("last line without its end, LF") << Join(cut, "\n").chopped(1) << r << 26;

        r.children = {{QStringLiteral("name"), QStringLiteral("birth")}};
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
        // Compared as well as the record, since the same values could be loaded with the wrong
        // line named.
        QCOMPARE(result.Value().firstMissingLine, firstMissingLine);
        QCOMPARE(read, expected);
    }

    void refusesWhatIsNoRecordFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        QList<QByteArray> lines = InitialLines();
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("файл пуст");
        // The length is given because a NUL would end a plain C string. The two letters take two
        // bytes each in UTF-8, so the five bytes are those letters and the NUL.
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
        // These 160,000 bytes hold no line feed and would be one line far over the limit. The
        // reason given must still be the line ends, which tells the clerk more than the length
        // does.
        QTest::newRow("CR-separated beyond the line limit") << Join(QList<QByteArray>(40000, "abc"), "\r") << crOnly;
        QTest::newRow("UTF-8 with BOM, nothing else") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("файл пуст");

        // Two million empty work places: a 8 MB file whose entries alone would take 190 MB.
        lines = InitialLines();
        // Each empty work place takes four line feeds from the file, so 8,388,608 of them make
        // 2,097,152 entries.
        lines[21] = "2147483647";
        QTest::newRow("millions of empty entries")
            << QByteArray(Join(lines) + QByteArray(8 << 20, '\n')) << QStringLiteral("заняли бы в памяти");
        lines = InitialLines();
        lines[20] = "2147483647";
        // Each group of four letters becomes two short lines, one ended by CR LF and one by LF,
        // which together are as many lines as one child needs. That makes about two million
        // children.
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
        // Only a part of the message is compared, so the wording around the reason may change
        // without touching this table.
        QVERIFY2(result.Error().Text().contains(reason), qPrintable(result.Error().Text()));
        // The decoder must not fill the record before it knows that the file is accepted.
        QCOMPARE(record, before);
    }

    // A letter saved as .vkt loads as a record cut short; the load says that
    // it may be no record at all, and where a real one, even cut short, does not.
    void doubtsWhatLooksLikeNoRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("doubt"); // a part of it; empty: no doubt

        QList<QByteArray> lines = InitialLines();
        QTest::newRow("a fresh record") << Join(lines) << QString();
        lines[20] = " 1 ";
        // Both are inserted at index 21, the name first, so the birth line ends up before it, in
        // the order of the file. The work place count moves on to index 23.
        lines.insert(21, "name");
        lines.insert(21, "birth");
        QTest::newRow("counts with spaces, a child") << Join(lines) << QString();
        // Ends after the child's birth line. The record is incomplete, but both its header and its
        // count look right, so there is no reason to doubt what kind of file it is.
        QTest::newRow("cut inside the child, after the header") << Join(lines.mid(0, 22)) << QString();
        // With 21 lines the file has just enough: one line fewer raises the doubt about the number
        // of lines below.
        QTest::newRow("cut just after the child count") << Join(lines.mid(0, 21)) << QString();

        lines = InitialLines();
        lines[20] = kIvanov;
        QTest::newRow("text where the child count stands")
            << Join(lines) << QStringLiteral("в строке 21 должно стоять число детей");
        lines[20] = "";
        QTest::newRow("an empty child count") << Join(lines) << QStringLiteral("в строке 21");
        lines = InitialLines();
        // This would read as 2, since reading stops at the space. The doubt needs a line that is a
        // number and nothing else apart from spaces around it.
        lines[21] = "2 places";
        QTest::newRow("text where the work place count stands")
            << Join(lines) << QStringLiteral("в строке 22 должно стоять число мест работы");
        QTest::newRow("ends before the child count")
            << Join(lines.mid(0, 20)) << QStringLiteral("в нём строк: 20, а в любом файле анкеты их не меньше 21");
        // The last line has no end and is not loaded, yet it counts as a line here: the message
        // says 3.
        QTest::newRow("three lines of a letter")
            << QByteArray("Dear Anna,\r\nthank you.\r\nIvan") << QStringLiteral("в нём строк: 3");

        // Read as 0, a word on an integer line would print the list's first entry.
        lines = InitialLines();
        lines[5] = ToCp1251(QStringLiteral("Женат"));
        QTest::newRow("a word where the marital status stands")
            << Join(lines) << QStringLiteral("в строке 6 (семейное положение) должно стоять число");
        lines = InitialLines();
        lines[6] = "";
        QTest::newRow("an empty sex line") << Join(lines) << QStringLiteral("в строке 7 (пол) должно стоять число");
        // The field still gets the 2; the doubt is only reported beside it.
        lines[6] = "2x";
        QTest::newRow("a number with letters after it") << Join(lines) << QStringLiteral("в строке 7 (пол)");
        lines[5] = " -1 ", lines[6] = "+2";
        QTest::newRow("integers with a sign and spaces") << Join(lines) << QString();

        // One encoding is chosen for the whole file: a line in the other
        // would print as «?» or as «РРІР°РЅРѕРІ».
        lines = InitialLines();
        // The same line is ordinary without the mark, where the file is read as Windows-1251. With
        // the mark in front the file is UTF-8 whatever follows, and this line breaks it.
        lines[0] = kIvanov;
        QTest::newRow("a UTF-8 mark, then Windows-1251")
            << QByteArray(kUtf8Bom.toByteArray() + Join(lines))
            << QStringLiteral("он начинается знаком UTF-8, но строка 1 не в UTF-8");
        lines = InitialLines();
        lines[0] = QStringLiteral("Иванов").toUtf8(), lines[3] = kAnna, lines[7] = QStringLiteral("Нет").toUtf8();
        QTest::newRow("UTF-8 with one Windows-1251 line")
            << Join(lines) << QStringLiteral("строка 1 в UTF-8, а строка 4 нет");
        lines[3] = QStringLiteral("Анна").toUtf8(), lines[8] = "a\xD0";
        QTest::newRow("a UTF-8 mark, a sequence cut off in line 9")
            << QByteArray(kUtf8Bom.toByteArray() + Join(lines)) << QStringLiteral("строка 9 не в UTF-8");
        QTest::newRow("UTF-8 with a mark throughout")
            << QByteArray(kUtf8Bom.toByteArray() + Join(lines.mid(0, 8)) + Join(InitialLines().mid(8))) << QString();
        // Windows-1251 that happens to be valid UTF-8 on a line makes no
        // Russian letters of it.
        lines = InitialLines();
        lines[0] = kIvanov, lines[1] = ToCp1251(QStringLiteral("ВЁ")), lines[2] = ToCp1251(QStringLiteral("Рё Сё"));
        QTest::newRow("Windows-1251 with lines valid as UTF-8") << Join(lines) << QString();
    }

    void doubtsWhatLooksLikeNoRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, doubt);
        ApplicantRecord record;
        const Result<RecordLoad> result = DecodeRecord(file, record);
        // A doubt goes with a successful load. The caller gets the record and the warning together
        // and can leave the decision to the clerk.
        QVERIFY(result.Ok());
        if (doubt.isEmpty())
            QVERIFY2(result.Value().doubt.isEmpty(), qPrintable(result.Value().doubt));
        else
            QVERIFY2(result.Value().doubt.contains(doubt), qPrintable(result.Value().doubt));
    }

    void readsFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.vkt"));
        // Large enough to be read in several pieces, lines running across
        // their edges, and for the pages behind the reader to be given back
        // a few times on the way (every 4 MiB).
        constexpr int kChildren = 160000, kPlaces = 24000;
        // Sized for the reader that works in pieces; the check of 9 MiB below keeps the file large
        // enough if the fixture's texts should ever get shorter.
        const ApplicantRecord big = FullRecord(kChildren, kPlaces);
        QVERIFY(WriteRecordFile(path, big).Ok());
        QVERIFY(QFileInfo(path).size() > 9 << 20);
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, big);

        // What follows the layout is not read, whatever it is.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // 3 MiB without a line feed would break the line limit if they were looked at. The load
        // succeeds because the counts have already said where the layout ends.
        file.write(QByteArray(3 << 20, 'x'));
        file.close();
        // Emptied so that the comparison after the second load cannot pass on what the first one
        // left.
        read = {};
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, big);

        // Another kind of file: a long line far into it is still found.
        QByteArray cut = EncodeRecord(big);
        // The last two bytes are CR LF, so the search starts before them and finds the line feed
        // that ends the line before. Everything after that one is cut, and the file ends cleanly
        // with one line too few.
        cut.chop(cut.size() - cut.lastIndexOf('\n', cut.size() - 3) - 1); // the last line gone
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The long run now stands where the last line of the layout belongs, so this time it is
        // read and refused.
        file.write(cut + QByteArray(3 << 20, 'x'));
        file.close();
        const Result<RecordLoad> result = ReadRecordFile(path, read);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        // 22 + 2 * 160,000 + 4 * 24,000 = 416,022, the number of the layout's last line and so of
        // the one that is too long.
        const int layoutLines = 22 + 2 * kChildren + 4 * kPlaces;
        QVERIFY2(result.Error().Text().contains(QStringLiteral("строка %1 длиннее").arg(layoutLines)),
                 qPrintable(result.Error().Text()));
        // Still the record of the load before: the failure came at the very last line and must not
        // leave a part of the new one.
        QCOMPARE(read, big);
    }

    void utf8Decision_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");

        // Without bytes beyond ASCII both encodings give the same text, so the answer is false
        // here and in the next row; only a mark makes such a file UTF-8.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("ASCII only: nothing to decide") << QByteArray("Ivanov\r\n0\r\n") << false;
        QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << true;
        QTest::newRow("BOM and ASCII") << QByteArray("\xEF\xBB\xBFIvanov") << true;
        // The mark decides by itself, before the bytes after it are examined. The rows without a
        // mark need valid UTF-8 from start to end.
        QTest::newRow("BOM and bytes that are no UTF-8") << QByteArray("\xEF\xBB\xBF\xCD\xE5\xF2") << true;
        QTest::newRow("Cyrillic in UTF-8") << QStringLiteral("Фамилия\r\nНет\r\n").toUtf8() << true;
        QTest::newRow("two-byte sequence") << QByteArray("M\xC3\xBCller") << true;
        QTest::newRow("three-byte sequence") << QByteArray("\xE2\x84\x96 5") << true;
        QTest::newRow("four-byte sequence") << QByteArray("\xF0\x9F\x98\x80") << true;
        // These bytes are U+10FFFF, the last code point there is. The row after this would be
        // U+110000 and must be rejected, though it has the shape of a four-byte sequence.
        QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
        QTest::newRow("lone continuation byte") << QByteArray("a\x80") << false;
        // The first two bytes are a whole character, so the third has no lead of its own.
        QTest::newRow("continuation after a complete sequence") << QByteArray("\xC3\xBC\xBC") << false;
        // Would be the slash, 0x2F, spread over two bytes. UTF-8 allows only the shortest form, so
        // this and the other overlong rows are not valid.
        QTest::newRow("overlong two bytes (C0)") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong two bytes (C1)") << QByteArray("\xC1\xBF") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << false;
        // The bytes would be U+D800, the first surrogate, which UTF-8 may not hold. The row named
        // "just below the surrogates" is U+D7FF and is valid, so the two fix the edge from both
        // sides.
        QTest::newRow("surrogate in UTF-8") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("surrogate pair in UTF-8") << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << false;
        QTest::newRow("just below the surrogates") << QByteArray("\xED\x9F\xBF") << true;
        // A sequence that the end of the file cuts off counts as an error, not as a character
        // still to come.
        QTest::newRow("sequence cut off at the end") << QByteArray("abc\xD0") << false;
        QTest::newRow("four-byte sequence cut off") << QByteArray("\xF0\x9F\x98") << false;
        QTest::newRow("lead followed by ASCII") << QByteArray("\xD0\x41") << false;
        QTest::newRow("FE and FF") << QByteArray("\xFE\xFF") << false;

        // Windows-1251 as records hold it: a letter is a lead byte from 0xC0 up
        // that another letter, not a continuation byte, follows.
        QTest::newRow("cp1251 Нет") << kNet << false;
        QTest::newRow("cp1251 Иванов") << kIvanov << false;
        QTest::newRow("cp1251 capitals") << ToCp1251(QStringLiteral("ИВАНОВ ПЁТР")) << false;
        QTest::newRow("cp1251 sentence") << ToCp1251(
            QStringLiteral("ОВД г. Королёва Московской обл., «РКК Энергия» — № 5"))
                                         << false;
        QTest::newRow("cp1251 record") << EncodeRecord(FullRecord()) << false;
        // The letter is the byte 0xA8, which in UTF-8 can only continue a sequence, and here no
        // lead byte stands before it.
        QTest::newRow("cp1251 Ё alone") << ToCp1251(QStringLiteral("Ё")) << false;
        // The rare cp1251 text that is valid UTF-8: a capital from В to Я
        // followed by a sign from 0x80 to 0xBF and nothing else beyond ASCII.
        QTest::newRow("cp1251 ВЁ, valid UTF-8 by chance") << ToCp1251(QStringLiteral("ВЁ")) << true;
    }

    void utf8Decision()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QCOMPARE(ReadsAsUtf8(bytes), utf8);
    }

    void readsUtf8Records_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("givenName");
        QTest::addColumn<bool>("fromUtf8");
        QTest::addColumn<QString>("unstorable");
        QTest::addColumn<bool>("composed");

        // Makes a record in UTF-8 throughout. The clearance has to be converted as well: left as
        // InitialLines() has it, in Windows-1251, it would make the file a mixture and turn the
        // decision round. `start` takes the marks that go in front.
        auto file = [](const QString &surname, const QString &givenName, const QByteArray &start = {}) {
            QList<QByteArray> lines = InitialLines();
            lines[0] = surname.toUtf8();
            lines[3] = givenName.toUtf8();
            lines[7] = QStringLiteral("Нет").toUtf8();
            return start + Join(lines);
        };
        const QString ivanov = QStringLiteral("Иванов"), anna = QStringLiteral("Анна");
        QTest::newRow("UTF-8") << file(ivanov, anna) << ivanov << anna << true << QString() << false;
        QTest::newRow("UTF-8 with BOM") << file(ivanov, anna, "\xEF\xBB\xBF") << ivanov << anna << true << QString()
                                        << false;
        // Converted twice: neither mark is part of the surname.
        QTest::newRow("UTF-8 with two BOMs")
            << file(ivanov, anna, "\xEF\xBB\xBF\xEF\xBB\xBF") << ivanov << anna << true << QString() << false;
        // Nothing in the text itself tells the encodings apart here, so fromUtf8 is true because
        // of the mark alone.
        QTest::newRow("ASCII with BOM") << file(QStringLiteral("Ivanov"), QStringLiteral("Anna"), "\xEF\xBB\xBF")
                                        << QStringLiteral("Ivanov") << QStringLiteral("Anna") << true << QString()
                                        << false;
        const QString mixedSurname = QStringLiteral("Müller 日本 Müller");
        const QString mixedName = QStringLiteral("Ann😀a ß 日");
        // The surname gives ü, 日 and 本, with its second ü left out. The given name adds the
        // smiling face, one character though it takes two QChars, and ß; its 日 is already there.
        // The order is that of first appearance across the fields.
        const QString unstorable = QStringLiteral("ü日本😀ß");
        QTest::newRow("unstorable characters, each once, in order")
            << file(mixedSurname, mixedName) << mixedSurname << mixedName << true << unstorable << false;
        // These signs are beyond ASCII but have bytes in Windows-1251, so they are not listed as
        // lost on the next save.
        QTest::newRow("Windows-1251 signs read back from UTF-8")
            << file(QStringLiteral("№ «Ё» —"), anna) << QStringLiteral("№ «Ё» —") << anna << true << QString() << false;
        // Pasted from elsewhere, letters and their marks apart: composed as
        // typed, and then Windows-1251 has them.
        QTest::newRow("letters and marks apart")
            << file(QStringLiteral("Е\u0308лкин"), QStringLiteral("Андреи\u0306")) << QStringLiteral("Ёлкин")
            << QStringLiteral("Андрей") << true << QString() << true;
        // A stress mark over «и» has no composed form: the text stays as it was.
        QTest::newRow("a mark with nothing to compose")
            << file(QStringLiteral("Ви\u0301ктор"), anna) << QStringLiteral("Ви\u0301ктор") << anna << true
            << QStringLiteral("\u0301") << false;

        QList<QByteArray> lines = InitialLines();
        lines[0] = kIvanov, lines[3] = kAnna;
        QTest::newRow("Windows-1251") << Join(lines) << ivanov << anna << false << QString() << false;
    }

    void readsUtf8Records()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, surname);
        QFETCH(QString, givenName);
        QFETCH(bool, fromUtf8);
        QFETCH(QString, unstorable);
        QFETCH(bool, composed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("utf8.vkt"));
        // Written as raw bytes, because WriteRecordFile() would turn the texts into Windows-1251.
        QVERIFY(WriteBytes(path, file));
        ApplicantRecord read;
        const Result<RecordLoad> result = ReadRecordFile(path, read);
        QCOMPARE(OutcomeOf(result), Outcome::Loaded);
        QCOMPARE(result.Value().fromUtf8, fromUtf8);
        QCOMPARE(result.Value().unstorable, unstorable);
        QCOMPARE(result.Value().composed, composed);
        QCOMPARE(read.surname, surname);
        QCOMPARE(read.givenName, givenName);
        // The clearance is far from the names the rows vary, and shows that the one decision was
        // applied to later lines too.
        QCOMPARE(read.clearance, QStringLiteral("Нет"));
    }

    void readingStopsWhereTheRecordEnds()
    {
        // As `yes | blankir --export-pdf o.pdf /dev/stdin`: a stream that never ends.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("stream"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Each writer goes on until its reader closes the pipe. With the signal ignored its write
        // then fails and the thread ends; the old action is put back at the end.
        const auto oldSignal = std::signal(SIGPIPE, SIG_IGN);
        {
            const ApplicantRecord record = FullRecord(2, 1);
            // The writer lives in a block of its own, so its thread is joined before the next one
            // opens the same pipe. After the record it repeats "y" lines without end, so the load
            // can only come back if it stops at the last line of the layout.
            EndlessWriter writer(fifo, EncodeRecord(record), "y\n");
            ApplicantRecord read;
            const Result<RecordLoad> result = ReadRecordFile(fifo, read);
            QCOMPARE(OutcomeOf(result), Outcome::Loaded);
            QCOMPARE(read, record);
        }
        {
            // Endless lines all inside the layout: refused once 64 MiB have come.
            QList<QByteArray> lines = InitialLines();
            // A count of INT_MAX keeps the reader inside the list of children, so the end of the
            // layout cannot stop it and only the limit on the size can.
            lines[20] = "2147483647";
            EndlessWriter writer(fifo, Join(lines), QByteArray(64 << 10, '\n'));
            ApplicantRecord read = FullRecord();
            const Result<RecordLoad> result = ReadRecordFile(fifo, read);
            QCOMPARE(OutcomeOf(result), Outcome::Failed);
            QVERIFY2(result.Error().Text().contains(QStringLiteral("больше 64 МБ")), qPrintable(result.Error().Text()));
            // Refused in the middle of the stream, and still the record is as it was.
            QCOMPARE(read, FullRecord());
        }
        std::signal(SIGPIPE, oldSignal);
    }

    // `mkfifo f; blankir --export-pdf o.pdf f`: opening a pipe waits for a
    // writer, for ever when none comes; the load waits a while and says why.
    void aPipeNobodyWritesToIsGivenUpOn()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("nobody"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ApplicantRecord read = FullRecord();
        // This waits out the full ten seconds, so the test is slow by design.
        const Result<RecordLoad> result = ReadRecordFile(fifo, read);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        QCOMPARE(result.Error().Text(),
                 QStringLiteral("за 10 секунд из канала не пришло ни байта: в него никто не пишет"));
        QCOMPARE(read, FullRecord());

        // A writer that comes a moment later is waited for.
        const ApplicantRecord record = FullRecord(1, 2);
        // The thread sleeps first, so the load below is most likely already waiting when the pipe
        // gets its writer. It uses the test's variables by reference, and they outlive it because
        // it is joined further down.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QFile writer(fifo);
            if (writer.open(QIODevice::WriteOnly))
                writer.write(EncodeRecord(record));
        });
        const Result<RecordLoad> loaded = ReadRecordFile(fifo, read);
        // Joined before the checks. A failing QCOMPARE returns from the function at once, and
        // destroying a std::thread that was not joined ends the program.
        late.join();
        QCOMPARE(OutcomeOf(loaded), Outcome::Loaded);
        QCOMPARE(read, record);
    }

    void refusesAFileLargerThan64MiB()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.vkt"));
        // A complete record at its start: it is refused for its size alone,
        // before being read (the rest is a hole and takes no disk).
        QVERIFY(WriteBytes(path, EncodeRecord(FullRecord())));
        // One byte over the limit. The file grows without anything being written.
        QVERIFY(QFile::resize(path, kMaxRecordFileBytes + 1));
        ApplicantRecord read = FreshRecord();
        const Result<RecordLoad> result = ReadRecordFile(path, read);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        // It may well be a record: the limit is named, not the file called something else.
        QCOMPARE(result.Error().Text(),
                 QStringLiteral("файл больше 64 МБ, а больше программа не читает (обычный файл "
                                "анкеты занимает несколько килобайт)"));
        QCOMPARE(read, FreshRecord());

        // Exactly the limit still loads.
        QVERIFY(QFile::resize(path, kMaxRecordFileBytes));
        // After the record the file is full of zero bytes. They lie behind the layout, so they are
        // not examined, and the load succeeds.
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        QCOMPARE(read, FullRecord());
    }

    // A well-formed record beyond the limits (520,000 children and as many
    // work places in 64 MB) is refused by the limit it passes, named, and
    // not called another kind of file.
    void aValidRecordBeyondTheLimitsIsRefusedByThem()
    {
        QList<QByteArray> lines = InitialLines();
        constexpr int kEntries = 520000;
        lines[20] = QByteArray::number(kEntries);
        QByteArray file = Join(lines.mid(0, 21));
        // A child takes 50 bytes here and a work place below 72. 122 bytes times 520,000 are about
        // 63.4 million, or 61 MB when rounded, which stays under the limit for the file. So it is
        // the memory for the lists that refuses it.
        file += QByteArray("01.02.2003 Moscow, Russia\r\nIvanova Anna Petrovna\r\n").repeated(kEntries);
        file += QByteArray::number(kEntries) + "\r\n";
        file += QByteArray("01.02.2001\r\n01.02.2002\r\nEngineer, Energia plant\r\nKorolev, Lenina st. 4\r\n")
                    .repeated(kEntries);
        QVERIFY(file.size() < kMaxRecordFileBytes);
        ApplicantRecord read = FreshRecord();
        const Result<RecordLoad> result = DecodeRecord(file, read);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        // The clerk must not be told that this is some other kind of file.
        QVERIFY2(!result.Error().Text().contains(QStringLiteral("не файл анкеты")), qPrintable(result.Error().Text()));
        // The sizes are part of the expected text, so a change to what an entry takes in memory,
        // or to how much the reader allows for a file, has to be carried over here.
        QVERIFY2(result.Error().Text().contains(QStringLiteral("списки детей и мест работы заняли бы в памяти 324 МБ, "
                                                               "а на файл в 61 МБ программа отводит не больше 218 МБ")),
                 qPrintable(result.Error().Text()));
        QCOMPARE(read, FreshRecord());
    }

    void memoryStaysBoundedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("outcome");

        QList<QByteArray> lines = InitialLines();
        // A list reserved by this count, and not by what the file holds, would ask for far more
        // memory than the limit leaves and fail at once for want of it.
        lines[21] = "2147483647";
        QTest::newRow("empty work places after a count of INT_MAX")
            << QByteArray(Join(lines) + QByteArray(24 << 20, '\n')) << int(ChildFailedOtherwise);
        lines = InitialLines();
        lines[20] = "2147483647";
        // The same number of lines in twice the bytes, so the reader has more room allowed and
        // still has to refuse. The entries are children here, with two lines each.
        QTest::newRow("empty children, CR LF")
            << QByteArray(Join(lines) + QByteArray(24 << 20, '\n').replace("\n", "\r\n")) << int(ChildFailedOtherwise);
        // The limit must leave enough for an ordinary record, however long; this row keeps it from
        // being drawn too tight.
        QTest::newRow("a large real record") << EncodeRecord(FullRecord(20000, 3000)) << int(ChildLoaded);
        lines = InitialLines();
        lines[21] = "1000000";
        // 100,000 lines make 25,000 work places out of the million announced, so the load ends as
        // incomplete after taking all of them.
        QTest::newRow("a large incomplete record")
            << QByteArray(Join(lines) + Join(QList<QByteArray>(100000, "01.09.1995 Инженер-конструктор")))
            << int(ChildIncomplete);
    }

    void memoryStaysBoundedByTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.vkt"));
        QVERIFY(WriteBytes(path, file));
        // Three times the file, and a constant: the room the reader allows a
        // record beyond the file's size, and room for the code that reads it.
        QByteArray message;
        // For a file of 24 MiB this is 72 + 128 = 200 MiB. A load that needs more runs out of
        // memory, which is another exit code than the rows expect, and a crash gives a negative
        // one.
        QCOMPARE(LoadWithin(path, 3 * qint64(file.size()) + (128 << 20), &message), outcome);
        // The exit code only says that memory was not the cause. The text shows that the reader's
        // own limit on the lists refused the file, before the system had to.
        if (outcome == ChildFailedOtherwise)
            QVERIFY2(QString::fromUtf8(message).contains(QStringLiteral("заняли бы в памяти")), message.constData());
    }

    void runningOutOfMemoryIsAFailure()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own allocator answers an exhausted address space
        // with a report, not with bad_alloc; the ordinary build checks this.
        QSKIP("under AddressSanitizer an allocation beyond the limit is a report, not bad_alloc");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.vkt"));
        const QByteArray file = EncodeRecord(FullRecord(20000, 3000));
        QVERIFY(WriteBytes(path, file));
        // Receives the failure's text from the child. An allocation failure that nobody caught
        // would end the child by a signal and give a negative number instead of the expected code.
        QByteArray message;
        // Not a byte more address space than the process has: the file's buffer
        // alone cannot be had.
        QCOMPARE(LoadWithin(path, 0, &message), int(ChildFailedForMemory));
        QCOMPARE(QString::fromUtf8(message), QStringLiteral("не хватило памяти, чтобы прочитать файл"));
    }

    void readFailureLeavesTheRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QStringLiteral("missing.vkt") << QStringLiteral("файл не найден");
        QTest::newRow("a folder") << QStringLiteral("folder.vkt") << QStringLiteral("это папка, а не файл");
        // The file may be there: the clerk is sent to the links, not to look for it.
        const QString loop
            = QStringLiteral("символические ссылки на пути к файлу замкнуты в круг (или их больше 40 подряд)");
        // The system reports both loops with the same error, so the two rows share one text,
        // though in the first the file itself is the link and in the second a folder on the way to
        // it.
        QTest::newRow("a link to itself") << QStringLiteral("self.vkt") << loop;
        QTest::newRow("a folder link in a loop on the way") << QStringLiteral("round/a.vkt") << loop;
    }

    void readFailureLeavesTheRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.vkt")));
        // The targets are relative, so the links lead back to names in this same folder. The first
        // points to itself, and the other two point to each other, so "round/a.vkt" has no folder
        // to arrive at. They are made for every row; the row only chooses the name to load.
        QVERIFY(QFile::link(QStringLiteral("self.vkt"), dir.filePath(QStringLiteral("self.vkt"))));
        QVERIFY(QFile::link(QStringLiteral("about"), dir.filePath(QStringLiteral("round"))));
        QVERIFY(QFile::link(QStringLiteral("round"), dir.filePath(QStringLiteral("about"))));
        const ApplicantRecord before = FullRecord();
        ApplicantRecord record = before;
        const Result<RecordLoad> result = ReadRecordFile(dir.filePath(name), record);
        QCOMPARE(OutcomeOf(result), Outcome::Failed);
        // The whole text is compared: a clerk reads exactly this, with nothing from the system
        // added to it.
        QCOMPARE(result.Error().Text(), reason);
        QCOMPARE(record, before);
    }

    void roundTripIsByteIdentical()
    {
        // A fixed seed, so a failure comes back with the same records on the next run.
        QRandomGenerator random(20240305);
        // One text holding every byte a line can hold: all but NUL and LF.
        QByteArray everyByte;
        // The space is left out of the loop and put inside the text afterwards, where trimming
        // does not reach it. A CR is among the bytes, in the middle of the line.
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
            // The number is drawn once, in the head of the loop, and gives 0 to 4 entries, so
            // empty lists are tried as well.
            for (int k = random.bounded(5); k > 0; --k)
                r.children.push_back({RandomText(random), RandomText(random)});
            for (int k = random.bounded(5); k > 0; --k)
                r.workPlaces.push_back(
                    {RandomText(random), RandomText(random), RandomText(random), RandomText(random)});
            // Every tenth record, 20 of the 200, carries the full set of bytes; the random texts
            // alone would not be sure to cover it.
            if (i % 10 == 0)
                r.birthPlace = FromCp1251(everyByte);

            const QByteArray written = EncodeRecord(r);
            ApplicantRecord read;
            QCOMPARE(OutcomeOf(DecodeRecord(written, read)), Outcome::Loaded);
            QCOMPARE(read, r);
            // Beside the equal record, the bytes have to come back too: saving a file that was
            // just loaded must not alter it.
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
        // What is on disk is the encoder's output and nothing else, so tests of EncodeRecord()
        // speak for saved files too.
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
        ApplicantRecord r = FreshRecord();
        // A line feed in a text would move all later fields down by one line. It is written as a
        // space, as the NUL below is; the ü has no byte in Windows-1251 and becomes '?'.
        r.surname = QStringLiteral("a\nb");
        r.givenName = QStringLiteral("c") + QChar(0) + QStringLiteral("d");
        r.patronymic = QStringLiteral("Müller");
        const QByteArray file = EncodeRecord(r);
        QCOMPARE(file.count('\n'), 22);
        QVERIFY(file.startsWith("a b\r\n\r\n\r\nc d\r\nM?ller\r\n0\r\n"));
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(DecodeRecord(file, read)), Outcome::Loaded);
        // The clearance stands after the altered texts, so it would be wrong if one of them had
        // spilled over into another line.
        QCOMPARE(read.clearance, QStringLiteral("Нет"));
    }

    void saveReplacesTheFileKeepingItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        // The old record is much longer than the new one. A save that wrote over it without
        // cutting it off would leave its tail behind and fail the comparison.
        QVERIFY(WriteRecordFile(path, FullRecord(9, 9)).Ok());
        const QFileDevice::Permissions perms
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, perms));

        const Result<> result = WriteRecordFile(path, FreshRecord());
        QVERIFY2(result.Ok(), qPrintable(result.Error().Text()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), EncodeRecord(FreshRecord()));
        // Qt also reports what the current user may do, in separate flags. They were not part of
        // what was set, so they are taken out before comparing.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
        // No temporary file may stay beside the saved one.
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("anketa.vkt")});
    }

    // Records and PDFs hold passport data: a new file is its owner's alone,
    // whatever the umask, unless its folder is shared with a group; a replaced
    // one keeps the mode and group it had, or loses the group's access.
    void filesTakeTheirFoldersAccess_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("oldMode");   // 0: no file there yet
        QTest::addColumn<bool>("outsider"); // written by nobody, who owns the folder but is not in its group
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shared"); // the file ends in the shared group, else in the writer's own
        QTest::newRow("private folder") << 0700 << 0 << false << 0600 << false;
        // The group may not even write to this folder, but its setgid bit marks it as shared, and
        // so the file is opened to the group. In the next row it is the group's write permission
        // that does so.
        QTest::newRow("setgid folder") << 02750 << 0 << false << 0660 << true;
        QTest::newRow("group-writable folder") << 0770 << 0 << false << 0660 << true;
        // The group may write here as well, but so may everyone else, so this is not a folder
        // shared with a group and the file stays private.
        QTest::newRow("folder anyone may write to") << 01777 << 0 << false << 0600 << false;
        // The folder would give 0600; the mode and the group of the old file win over it.
        QTest::newRow("replaced file") << 0700 << 0640 << false << 0640 << true;
        // A user cannot give a file to a group they are not in. So the file keeps the writer's own
        // group, and opening it to that one would let in the wrong people.
        QTest::newRow("group-writable folder, writer outside the group") << 0770 << 0 << true << 0600 << false;
        QTest::newRow("replaced file, writer outside its group") << 0700 << 0660 << true << 0600 << false;
    }

    void filesTakeTheirFoldersAccess()
    {
        QFETCH(int, folderMode);
        QFETCH(int, oldMode);
        QFETCH(bool, outsider);
        QFETCH(int, mode);
        QFETCH(bool, shared);
        // The cases that cannot be set up here are skipped and not failed: they depend on the user
        // and the groups of the machine.
        if (outsider && ::geteuid() != 0)
            QSKIP("a folder of a group its owner is not in is made by root");
        const std::optional<SharedGroup> group = GroupToShareWith();
        if (!group)
            QSKIP("no group to share a folder with");
        QTemporaryDir dir;
        // A temporary folder is open to its owner alone. The other user needs the right to pass
        // through it to reach the folder inside, and gets no right to list it.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString path = folder + QStringLiteral("/a.vkt");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(SetAccess(folder, outsider ? int(kNobody) : -1, group->gid, mode_t(folderMode)));
        if (oldMode != 0) {
            QVERIFY(WriteBytes(path, "old"));
            QVERIFY(SetAccess(path, outsider ? int(kNobody) : -1, group->gid, mode_t(oldMode)));
        }

        if (outsider) {
            // The checks below are shared by both branches, so the file written by the other
            // process is judged as the one written here.
            const Run run = AsColleague("write", path);
            QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        } else {
            // A umask of 022 would take the group's write permission from a new file, so an
            // expected 0660 shows that the mode is set on purpose. The old mask is put back before
            // the next check, because a failed check leaves the function.
            const mode_t oldMask = ::umask(022);
            const Result<> written = WriteWholeFile(path, "bytes");
            ::umask(oldMask);
            QVERIFY2(written.Ok(), qPrintable(written.Error().Text()));
        }
        QCOMPARE(ReadAll(path), QByteArray("bytes"));
        QCOMPARE(AccessOf(path).mode, mode);
        // Three groups are possible: the shared one, that of the outsider, or that of the process
        // running the tests.
        QCOMPARE(AccessOf(path).gid, int(shared ? group->gid : outsider ? kNoGroup : ::getegid()));
        QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("a.vkt")});
    }

    // A colleague who may not read a record is told whose it is and whom to
    // ask; a file of the clerk's own, that they may open to themselves.
    void unreadableFileNamesWhoseItIs_data()
    {
        QTest::addColumn<bool>("closedFolder"); // else the file itself is closed
        QTest::addColumn<int>("owner");         // -1: the reader
        QTest::addColumn<int>("gid");           // -1: the shared group
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cause"); // with {folder} and {group}, the shared group's name
        // The placeholders stand for what is known only at run time, the temporary folder and the
        // name of the group; the test fills them in before comparing.
        QTest::newRow("a colleague's file")
            << false << 0 << -1 << 0640
            << QStringLiteral(
                   "нет прав на чтение: файл принадлежит пользователю root (группа {group}, права rw-r-----); "
                   "попросите root открыть к нему доступ группе или сохранить его заново в общей папке");
        // Ids without an entry in the system's tables are shown as numbers, both where the owner
        // is named and where the clerk is told whom to ask.
        QTest::newRow("owner and group without names")
            << false << 54321 << 54322 << 0600
            << QStringLiteral("нет прав на чтение: файл принадлежит пользователю 54321 (группа 54322, права "
                              "rw-------); попросите 54321 открыть к нему доступ группе или сохранить его заново в "
                              "общей папке");
        // The folder's owner is the one to ask here, not the file's: without the right to enter,
        // the file cannot be looked at.
        QTest::newRow("a colleague's closed folder")
            << true << 54321 << -1 << 0700
            << QStringLiteral(
                   "нет прав на вход в папку «{folder}»: она принадлежит пользователю 54321 (группа {group}, права "
                   "rwx------); попросите 54321 открыть её группе или перенести анкету в общую папку");
        // The mode has no read permission even for the owner, so asking somebody else would not
        // help, and the text points to the file's properties.
        QTest::newRow("the clerk's own file")
            << false << -1 << -1 << 0200
            << QStringLiteral("нет прав на чтение: это ваш файл, но чтение у него запрещено (права -w-------); "
                              "разрешите его в свойствах файла");
    }

    void unreadableFileNamesWhoseItIs()
    {
        QFETCH(bool, closedFolder);
        QFETCH(int, owner);
        QFETCH(int, gid);
        QFETCH(int, mode);
        QFETCH(QString, cause);
        // The owner -1 is the reader, and that row alone can run without root.
        if (::geteuid() != 0 && owner != -1)
            QSKIP("a file of another user is made by root");
        // The expected texts show these two ids as plain numbers, which holds only where no user
        // or group has them.
        if (::getpwuid(54321) != nullptr || ::getgrgid(54322) != nullptr)
            QSKIP("the ids meant to have no names have names here");
        const std::optional<SharedGroup> group = GroupToShareWith();
        if (!group)
            QSKIP("no group to share a folder with");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString path = folder + QStringLiteral("/a.vkt");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(WriteRecordFile(path, FullRecord()).Ok());
        // The reader is nobody for root: the file of "the reader" is nobody's.
        const int reader = ::geteuid() == 0 ? int(kNobody) : -1;
        // Resolves the two -1 of the table. Under root the reading is done by nobody, so the file
        // has to belong to nobody for the reader to be its owner.
        const int ownerId = owner == -1 ? reader : owner;
        const gid_t groupId = gid == -1 ? group->gid : gid_t(gid);
        // Only one of the two is closed in each row. With a closed folder the file itself is
        // readable to all, and with a closed file the folder can be entered, so the reason given
        // can come from one place only.
        QVERIFY(closedFolder
                    ? SetAccess(path, -1, group->gid, 0644) && SetAccess(folder, ownerId, groupId, mode_t(mode))
                    : SetAccess(folder, -1, group->gid, 0755) && SetAccess(path, ownerId, groupId, mode_t(mode)));

        const Run run = AsColleague("read", path);
        // The value 1 is a failure that was reported. A 3 would mean that the child could not
        // change its user, and the text compared below would then say nothing about the file.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out,
                 cause.replace(QStringLiteral("{folder}"), folder).replace(QStringLiteral("{group}"), group->name));
    }

    // A symbolic link is followed as a shell's redirection follows it, and a
    // failure names the folder it points into; one left in a sticky shared
    // folder by another user is not followed at all.
    void symbolicLinksAtTheTarget()
    {
        QTemporaryDir dir;
        // Returns the link's path, or an empty string if it could not be made. A relative target
        // is resolved from the folder of the link.
        const auto link = [&](const QString &target, const QString &name) {
            const QString path = dir.filePath(name);
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0
                ? path
                : QString();
        };
        const QString toMissingFolder = link(QStringLiteral("gone/away/a.vkt"), QStringLiteral("dangling.vkt"));
        QVERIFY(!toMissingFolder.isEmpty());
        Result<> result = WriteRecordFile(toMissingFolder, FullRecord());
        QVERIFY(!result.Ok());
        // The message names the folder the link leads to. The folder holding the link exists, and
        // naming that one would send the clerk to the wrong place.
        QCOMPARE(result.Error().Text(),
                 QStringLiteral("папка «%1» не существует").arg(dir.filePath(QStringLiteral("gone/away"))));

        // A link to nothing makes the file where it points; a link to a file replaces that file.
        const QString toNew = link(QStringLiteral("made.vkt"), QStringLiteral("to-new.vkt"));
        QVERIFY(WriteRecordFile(toNew, FullRecord()).Ok());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("made.vkt"))), EncodeRecord(FullRecord()));
        // Written through the same link a second time, now that its target exists: the target is
        // replaced and the link stays a link.
        QVERIFY(WriteRecordFile(toNew, FreshRecord()).Ok());
        QVERIFY(QFileInfo(toNew).isSymLink());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("made.vkt"))), EncodeRecord(FreshRecord()));

        // As in /tmp: sticky, writable by all; the link another user's.
        if (::geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString planted = link(dir.filePath(QStringLiteral("made.vkt")), QStringLiteral("shared/out.vkt"));
        QVERIFY(!planted.isEmpty());
        // lchown() changes the link itself; chown() would follow it and give away the record it
        // points to.
        QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        result = WriteRecordFile(planted, FullRecord());
        QVERIFY(!result.Ok());
        QVERIFY2(result.Error().Text().contains(QStringLiteral("оставил другой пользователь"))
                     && result.Error().Text().contains(shared),
                 qPrintable(result.Error().Text()));
        // The refusal must come before anything is written, so the target still holds the fresh
        // record from the earlier save.
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("made.vkt"))), EncodeRecord(FreshRecord()));
        // The folder's owner's own link is followed, as the kernel follows it.
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
        // The folder now has the same owner as the link, which is all that changed since the
        // refusal, and the save goes through to the target.
        QVERIFY(WriteRecordFile(planted, FullRecord()).Ok());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("made.vkt"))), EncodeRecord(FullRecord()));
    }

    void failedSaveSaysWhyAndLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        // The targets fit the folder set up in the test: "missing" is not there, "plain" is a
        // regular file and "folder.vkt" a folder.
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
        // Taken after the set-up, so that the comparison below finds anything the failed save
        // added or removed.
        const QStringList before = FilesIn(dir.path());

        const Result<> result = WriteRecordFile(dir.filePath(target), FullRecord());
        QVERIFY(!result.Ok());
        QVERIFY2(result.Error().Text().contains(reason), qPrintable(result.Error().Text()));
        QCOMPARE(FilesIn(dir.path()), before);
        // A save must not put its file into the folder that stands in its place either.
        QVERIFY(FilesIn(dir.filePath(QStringLiteral("folder.vkt"))).isEmpty());
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        QVERIFY(WriteRecordFile(path, FreshRecord()).Ok());

        // A file size limit fails the write after the new file was begun,
        // as a full disk would, and it does so for root as well.
        Result<> result;
        {
            // The limit holds for the whole process, so it lives in a block of its own and is gone
            // before the checks, which may themselves have to write.
            const FileSizeLimit limit(4096);
            QVERIFY(limit.Active());
            // A record with 100 children and 100 work places needs more than 4096 bytes, so the
            // save gets started and then fails on the way.
            result = WriteRecordFile(path, FullRecord(100, 100));
        }

        QVERIFY(!result.Ok());
        QCOMPARE(result.Error().Text(),
                 QStringLiteral("файл превысил наибольший размер, который система позволяет записать"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old record is whole, although the new one was partly written: the new bytes did not
        // go into the old file.
        QCOMPARE(file.readAll(), EncodeRecord(FreshRecord()));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("anketa.vkt")});
    }

    void writesDevicesAndFifosDirectly()
    {
        QTemporaryDir dir;
        const auto [null, full] = MakeTestDevices(dir.path());
        QVERIFY2(!null.isEmpty(), "the test's device nodes could not be made");
        const QByteArray bytes = EncodeRecord(FullRecord());

        Result<> result = WriteRecordFile(null, FullRecord());
        QVERIFY2(result.Ok(), qPrintable(result.Error().Text()));
        // A writer that makes a new file and renames it over the target would have left a regular
        // file here. Devices and pipes have to be opened and written in place.
        QVERIFY(IsCharDevice(null));

        result = WriteWholeFile(full, bytes);
        QVERIFY(!result.Ok());
        QCOMPARE(result.Error().Text(), QStringLiteral("на диске нет места"));
        QVERIFY(IsCharDevice(full));

        // A streaming writer that ignores what its writes return learns at the end.
        OutputFile out(full);
        // Opening succeeds, since a full device refuses only the writing. So the error has to be
        // found later than this.
        QVERIFY(out.Open().Ok());
        QCOMPARE(out.Device()->write(bytes), qint64(-1));
        out.Device()->write("more");
        const Result<> finished = out.Finish();
        // The failure of the first write was kept and comes out here, and in the same words as
        // when a whole file is written at once.
        QVERIFY(!finished.Ok());
        QCOMPARE(finished.Error().Text(), QStringLiteral("на диске нет места"));
        QVERIFY(IsCharDevice(full));

        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // The writing is done inside the callback while the other end of the pipe is being read;
        // without a reader, opening the pipe to write would wait.
        const std::optional<QByteArray> received
            = ThroughFifo(fifo, [&] { result = WriteRecordFile(fifo, FullRecord()); });
        QVERIFY(received);
        QVERIFY2(result.Ok(), qPrintable(result.Error().Text()));
        QCOMPARE(*received, bytes);
        QVERIFY(IsFifo(fifo));

        // A socket cannot be opened for writing; it stays a socket.
        const QString socketPath = dir.filePath(QStringLiteral("socket"));
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = QFile::encodeName(socketPath);
        // Strictly smaller, so that the zero byte after the name fits as well; it comes from the
        // structure having been cleared above.
        QVERIFY(socketName.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketName.constData(), socketName.size());
        // Binding is what creates the socket's entry in the folder. Nobody listens on it, and none
        // is needed.
        QCOMPARE(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        result = WriteWholeFile(socketPath, bytes);
        ::close(sock);
        QVERIFY(!result.Ok());
        QCOMPARE(result.Error().Text(), QStringLiteral("на этом месте нет устройства, которое принимает запись"));
        struct stat st = {};
        QVERIFY(::stat(socketName.constData(), &st) == 0 && S_ISSOCK(st.st_mode));

        // Making the node of a block device needs root, so this part is passed over for other
        // users.
        if (::geteuid() == 0) {
            // A disk is neither written nor replaced (the node is never opened).
            const QString disk = dir.filePath(QStringLiteral("disk"));
            QCOMPARE(::mknod(QFile::encodeName(disk).constData(), S_IFBLK | 0600, makedev(7, 200)), 0);
            result = WriteRecordFile(disk, FullRecord());
            QVERIFY(!result.Ok());
            QCOMPARE(result.Error().Text(),
                     QStringLiteral("на этом месте находится дисковое устройство, его нельзя перезаписать"));
            // Refusing is not enough: the node must still be the block device and not a file that
            // took its place.
            QVERIFY(::stat(QFile::encodeName(disk).constData(), &st) == 0 && S_ISBLK(st.st_mode));
        }
    }

    void streamsIntoAReplacedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(WriteBytes(path, "old"));
        {
            // Abandoned: the old file stays.
            OutputFile out(path);
            // Finish() is not called in this block, so leaving it gives up the new file. That is
            // how a caller that fails halfway keeps the old one.
            QVERIFY(out.Open().Ok());
            QCOMPARE(out.Device()->write("new, unfinished"), qint64(15));
        }
        QCOMPARE(ReadAll(path), QByteArray("old"));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("out.pdf")});

        OutputFile out(path);
        QVERIFY(out.Open().Ok());
        // The device and Write() feed the same file, so the pieces must appear in the order in
        // which they were written.
        QCOMPARE(out.Device()->write("new, "), qint64(5));
        QVERIFY(out.Write("whole").Ok());
        // Only this puts the new file in the place of the old one. Its result has to be looked at,
        // since errors of earlier writes come out here too.
        const Result<> finished = out.Finish();
        QVERIFY2(finished.Ok(), qPrintable(finished.Error().Text()));
        QCOMPARE(ReadAll(path), QByteArray("new, whole"));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("out.pdf")});
    }

    void writeFailuresInTheClerksWords_data()
    {
        // The error numbers are given to WriteFailure() directly, so causes that are hard to bring
        // about, such as a used-up quota, can be checked without any file system set up for them.
        QTest::addColumn<int>("errnoValue");
        QTest::addColumn<QString>("cause");
        // The folder of the path below is /nonexistent-input16.
        QTest::newRow("no space") << ENOSPC << QStringLiteral("на диске нет места");
        // To the clerk a quota and a full disk are the same trouble, so both numbers have one
        // text. The two numbers for a lack of permission share one in the same way.
        QTest::newRow("quota") << EDQUOT << QStringLiteral("на диске нет места");
        QTest::newRow("no folder") << ENOENT << QStringLiteral("папка «/nonexistent-input16» не существует");
        QTest::newRow("name too long") << ENAMETOOLONG << QStringLiteral("слишком длинное имя файла");
        QTest::newRow("read-only") << EROFS << QStringLiteral("файловая система доступна только для чтения");
        QTest::newRow("no access") << EACCES << QStringLiteral("нет прав на запись в папку «/nonexistent-input16»");
        QTest::newRow("not permitted") << EPERM << QStringLiteral("нет прав на запись в папку «/nonexistent-input16»");
        QTest::newRow("a folder") << EISDIR << QStringLiteral("это папка, а не файл");
        QTest::newRow("links in a loop")
            << ELOOP
            << QStringLiteral("символические ссылки на пути к файлу замкнуты в круг (или их больше 40 подряд)");
        QTest::newRow("too large") << EFBIG
                                   << QStringLiteral(
                                          "файл превысил наибольший размер, который система позволяет записать");
    }

    void writeFailuresInTheClerksWords()
    {
        QFETCH(int, errnoValue);
        QFETCH(QString, cause);
        const Failure failure = WriteFailure(QStringLiteral("/nonexistent-input16/a.vkt"), errnoValue);
        QCOMPARE(failure.cause, cause);
        // The cause says it all for these numbers, so no detail is left to be added to it.
        QCOMPARE(failure.detail, QString());
    }

    void realWriteFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cause");
        // The %1 is filled in with the temporary folder, whose name differs from run to run.
        QTest::newRow("no such folder") << QStringLiteral("missing/a.vkt")
                                        << QStringLiteral("папка «%1/missing» не существует");
        // The letter takes two bytes in UTF-8, so the name is over 600 bytes long, where Linux
        // file systems commonly allow 255.
        QTest::newRow("name too long") << QString(300, u'я') + QStringLiteral(".vkt")
                                       << QStringLiteral("слишком длинное имя файла");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("это папка, а не файл");
    }

    void realWriteFailuresSayWhy()
    {
        QFETCH(QString, target);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const Result<> result = WriteWholeFile(dir.filePath(target), "bytes");
        QVERIFY(!result.Ok());
        // arg() is called only for a text with a place for it, since Qt warns when there is none
        // to fill.
        QCOMPARE(result.Error().Text(), cause.contains(u'%') ? cause.arg(dir.path()) : cause);
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("folder")});
    }

    void fullAndReadOnlyFileSystems()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        const QByteArray small = QFile::encodeName(dir.filePath(QStringLiteral("small")));
        const QByteArray readOnly = QFile::encodeName(dir.filePath(QStringLiteral("ro")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")) && QDir(dir.path()).mkdir(QStringLiteral("ro")));
        if (::mount("tmpfs", small.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here");
        // Kept for later and not checked at once: a failed check here would leave the function
        // with the first file system still mounted.
        const bool readOnlyMounted = ::mount("tmpfs", readOnly.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;

        const QString smallPath = QFile::decodeName(small) + QStringLiteral("/a.vkt");
        // The results of the calls up to the unmounting are stored and judged only afterwards. A
        // failing check returns at once, and the mounts would then stay behind and keep the
        // temporary folder from being removed.
        const bool oldWritten = WriteWholeFile(smallPath, "old").Ok();
        // A thousand children and a thousand work places do not fit into 64 KiB, so the disk fills
        // up while the new file is being written.
        const Result<> full = WriteRecordFile(smallPath, FullRecord(1000, 1000));
        const Result<> rofs = WriteWholeFile(QFile::decodeName(readOnly) + QStringLiteral("/a.vkt"), "bytes");
        // Read while the file system is still there; after the unmounting the path leads to an
        // empty folder.
        const QByteArray kept = ReadAll(smallPath);
        const QStringList left = FilesIn(QFile::decodeName(small));
        ::umount2(small.constData(), MNT_DETACH);
        if (readOnlyMounted)
            ::umount2(readOnly.constData(), MNT_DETACH);

        QVERIFY(oldWritten);
        QVERIFY(!full.Ok());
        QCOMPARE(full.Error().Text(), QStringLiteral("на диске нет места"));
        QCOMPARE(kept, QByteArray("old"));
        QCOMPARE(left, QStringList{QStringLiteral("a.vkt")});
        // Checked before the result below, which means something only if the file system was
        // really mounted as read-only.
        QVERIFY(readOnlyMounted);
        QVERIFY(!rofs.Ok());
        QCOMPARE(rofs.Error().Text(), QStringLiteral("файловая система доступна только для чтения"));
    }

    void saveRefusesATextNoLoadCouldRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anketa.vkt"));
        ApplicantRecord r = FullRecord(2, 2);
        // One byte over the limit, in the last field of the record, so the check has to reach
        // every text and not just the fixed ones.
        r.workPlaces[1].address = QString(kMaxRecordLineBytes + 1, u'x');
        const Result<> result = WriteRecordFile(path, r);
        QVERIFY(!result.Ok());
        QVERIFY2(result.Error().Text().contains(QStringLiteral("длиннее 65536")), qPrintable(result.Error().Text()));
        // The refusal comes before a file is made, so not even an empty one is left.
        QVERIFY(FilesIn(dir.path()).isEmpty());

        // Nor one whose lists the load would refuse to take into memory...
        r = FreshRecord();
        // Empty entries are small on disk, 4 lines of 2 bytes each, so this record would be a file
        // of about 12 MB. The size of the file is no obstacle; the memory that loading its lists
        // would take is.
        r.workPlaces.resize(1500000);
        const Result<> huge = WriteRecordFile(path, r);
        QVERIFY(!huge.Ok());
        QCOMPARE(huge.Error().Text(), QStringLiteral("анкета слишком велика, такой файл нельзя было бы загрузить"));
        QVERIFY(FilesIn(dir.path()).isEmpty());

        // ...while a smaller one of the same kind saves and loads back.
        r.workPlaces.resize(100000);
        QVERIFY(WriteRecordFile(path, r).Ok());
        ApplicantRecord read;
        QCOMPARE(OutcomeOf(ReadRecordFile(path, read)), Outcome::Loaded);
        // Shows that the saving side does not refuse more than it has to: what it accepts here,
        // the loading side takes back whole.
        QCOMPARE(read, r);
    }
};

// Written out instead of using the test library's macro, because the same program also serves as
// the child process. A variable that is set picks one task, whose return value becomes the exit
// code the parent reads; with neither set, the tests run.
int main(int argc, char **argv)
{
    if (const QByteArray path = qgetenv("TST_RECORDFILE_LOAD"); !path.isEmpty())
        return LoadAsChild(path, qgetenv("TST_RECORDFILE_ROOM").toLongLong());
    if (const QByteArray act = qgetenv("TST_RECORDFILE_AS"); !act.isEmpty())
        return ActAsColleague(act, qEnvironmentVariable("TST_RECORDFILE_PATH"));
    // Reached only in the parent. A child must not come this far, or it would run the suite and
    // start children of its own.
    TestRecordFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordfile.moc"
