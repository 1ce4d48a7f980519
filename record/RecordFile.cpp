#include "record/RecordFile.h"

#include "record/CodePoints.h"
#include "record/Cp1251.h"
#include "record/FileProblems.h"
#include "record/OutputFile.h"
#include "record/RecordFields.h"
#include "record/RecordLayout.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Failure Because(const QString &cause, const QString &detail = {})
{
    return {cause, detail};
}

// --- Writing ---------------------------------------------------------------

void AppendText(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    out.append(ToCp1251(text));
    char *const end = out.data() + out.size();
    const auto breaksTheLine = [](char c) { return c == '\n' || c == '\0'; };
    std::replace_if(out.data() + start, end, breaksTheLine, ' ');
    out.append("\r\n", 2);
}

void AppendInteger(QByteArray &out, int value)
{
    // QByteArray::number writes what "%i" writes: sign only when negative, no padding.
    out.append(QByteArray::number(value));
    out.append("\r\n", 2);
}

// --- Reading ---------------------------------------------------------------

Failure NoRecordFile(const QString &why)
{
    return Because(QStringLiteral("это не файл анкеты: ") + why);
}

// What C's atoi reads, with a defined answer where atoi has none: a number
// too large for an int gives INT_MAX or INT_MIN, as Microsoft's run-time
// library (the one the format was made with) returns.
int ReadInteger(QByteArrayView line)
{
    const char *p = line.begin();
    const char *const end = line.end();
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    constexpr qint64 kBeyond = qint64(INT_MAX) + 1;
    qint64 value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), kBeyond);
    return static_cast<int>(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
}

// A line without its end: the CR of a CR LF end (or of a file cut off
// between the two) is not part of it.
QByteArrayView Content(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// How many bytes of `bytes` the layout takes, its last line end included;
// all of them when the layout does not end.
qsizetype LayoutExtent(QByteArrayView bytes)
{
    LayoutLines layout;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype lf = bytes.indexOf('\n', start);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        const QByteArrayView content = Content(bytes.sliced(start, (lf < 0 ? bytes.size() : lf) - start));
        layout.Take([content] { return ReadInteger(content); });
        if (layout.AtEnd())
            return end;
        start = end;
    }
    return bytes.size();
}

// Why these lines cannot belong to a record file (a NUL byte, lines
// separated by CR alone, a line that is too long), or nothing.
QString WhyNotRecordLines(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    if (const void *nul = std::memchr(begin, '\0', bytes.size())) {
        const auto line = std::count(begin, static_cast<const char *>(nul), '\n') + 1;
        return QStringLiteral("в строке %1 есть нулевой байт").arg(line);
    }
    // A file cut off between the CR and the LF of its first line is one line.
    if (!bytes.contains('\n') && bytes.chopped(1).contains('\r'))
        return QStringLiteral("строки в нём разделены не так, как в файле анкеты (знаком CR без перевода строки)");
    qsizetype lineNumber = 1;
    for (const char *line = begin; line < end; ++lineNumber) {
        const char *lf = static_cast<const char *>(std::memchr(line, '\n', end - line));
        const char *lineEnd = lf ? lf : end;
        if (Content(QByteArrayView(line, lineEnd)).size() > kMaxRecordLineBytes)
            return QStringLiteral("строка %1 длиннее %2 байт").arg(lineNumber).arg(kMaxRecordLineBytes);
        line = lineEnd + 1;
    }
    return {};
}

// Memory the loaded record's texts and lists would take, at most: every
// entry its fixed size, every text that is not empty an allocation of two
// bytes a character (never more characters than bytes) and its overhead.
// Empty texts take nothing beyond their entry.
qint64 RecordMemoryAtMost(QByteArrayView layout)
{
    constexpr qint64 kPerText = 48;
    using Kind = LayoutLines::Kind;
    qint64 total = 0;
    LayoutLines lines;
    for (qsizetype start = 0; start < layout.size();) {
        qsizetype lf = layout.indexOf('\n', start);
        const QByteArrayView content = Content(layout.sliced(start, (lf < 0 ? layout.size() : lf) - start));
        const LayoutLines::Line line = lines.Take([content] { return ReadInteger(content); });
        // An integer line is counted as a text would be: at most, not exactly.
        if (line.kind != Kind::ChildCount && line.kind != Kind::WorkPlaceCount && !content.isEmpty())
            total += kPerText + 2 * content.size();
        // Each entry is counted once, with the first of its lines.
        if (line.kind == Kind::ChildText && line.field == 0)
            total += sizeof(ChildEntry);
        else if (line.kind == Kind::WorkPlaceText && line.field == 0)
            total += sizeof(WorkPlaceEntry);
        start = lf < 0 ? layout.size() : lf + 1;
    }
    return total;
}

// The room a load may take beyond twice the file's bytes: a record of a
// hundred thousand children and work places still fits, while a file of
// millions of empty entries (each 4 bytes of file, 96 of record) does not.
constexpr qint64 kLoadRoom = 96 << 20;

// What loading this layout would take when that is more than twice its bytes
// and the room beyond: the file buffer, the record, and so never more than
// three times the file; 0 when it is within.
qint64 MemoryBeyondRoom(QByteArrayView layout)
{
    const qint64 need = RecordMemoryAtMost(layout);
    return need > 2 * qint64(layout.size()) + kLoadRoom ? need : 0;
}

// A count line as a record file has it: digits, perhaps a sign and spaces
// around them.
bool IsNumberLine(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    const QByteArrayView digits = trimmed.startsWith('-') || trimmed.startsWith('+') ? trimmed.sliced(1) : trimmed;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why the layout, loaded, may be another kind of text: a letter saved as
// .vkt reads as a record cut short, its lines taken for fields. Every record
// starts with kChildCountLine lines, the last of them a count.
QString DoubtAbout(QByteArrayView layout)
{
    using Kind = LayoutLines::Kind;
    LayoutLines lines;
    for (qsizetype start = 0; start < layout.size();) {
        const qsizetype lf = layout.indexOf('\n', start);
        const QByteArrayView content = Content(layout.sliced(start, (lf < 0 ? layout.size() : lf) - start));
        const LayoutLines::Line line = lines.Take([content] { return ReadInteger(content); });
        // Read as 0, «Женат» on the marital status line would print «Холост».
        if (line.kind == Kind::Fixed && kFixedLines[size_t(line.field)].integer && !IsNumberLine(content))
            return QStringLiteral("в строке %1 (%2) должно стоять число, а там не число")
                .arg(lines.Number())
                .arg(kFixedLines[size_t(line.field)].name);
        if (line.kind == Kind::ChildCount || line.kind == Kind::WorkPlaceCount) {
            if (!IsNumberLine(content))
                return QStringLiteral("в строке %1 должно стоять число %2, а там не число")
                    .arg(lines.Number())
                    .arg(line.kind == Kind::ChildCount ? QStringLiteral("детей") : QStringLiteral("мест работы"));
            if (line.kind == Kind::WorkPlaceCount)
                return {}; // both counts are numbers: the rest is texts
        }
        start = lf < 0 ? layout.size() : lf + 1;
    }
    if (lines.Number() < kChildCountLine)
        return QStringLiteral("в нём строк: %1, а в любом файле анкеты их не меньше %2")
            .arg(lines.Number())
            .arg(kChildCountLine);
    return {};
}

// Whether a line holds Russian letters in UTF-8: two at least, which the
// letters of Windows-1251 text practically never make by chance.
bool HasRussianInUtf8(QByteArrayView line)
{
    if (!line.isValidUtf8())
        return false;
    int letters = 0;
    for (qsizetype i = 0; i + 1 < line.size() && letters < 2; ++i) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const auto next = static_cast<unsigned char>(line[i + 1]);
        // А to п and Ё, then р to я and ё.
        if ((lead == 0xD0 && (next == 0x81 || next >= 0x90)) || (lead == 0xD1 && (next <= 0x8F || next == 0x91)))
            ++letters;
    }
    return letters >= 2;
}

// Why texts of the layout would read wrongly in the one encoding chosen for
// the whole file: after a UTF-8 mark, a line that is no UTF-8 prints as «?»;
// beside lines of Russian in UTF-8, such a line is most likely Windows-1251,
// and the file as a whole is read as that, its UTF-8 lines as «РРІР°РЅРѕРІ».
QString EncodingDoubt(QByteArrayView layout, bool utf8)
{
    qint64 line = 0;
    qint64 firstNotUtf8 = 0;
    qint64 firstRussianUtf8 = 0;
    for (qsizetype start = 0; start < layout.size();) {
        const qsizetype lf = layout.indexOf('\n', start);
        const QByteArrayView content = Content(layout.sliced(start, (lf < 0 ? layout.size() : lf) - start));
        ++line;
        if (!content.isValidUtf8()) {
            if (utf8)
                return QStringLiteral("он начинается знаком UTF-8, но строка %1 не в UTF-8").arg(line);
            if (firstNotUtf8 == 0)
                firstNotUtf8 = line;
        } else if (firstRussianUtf8 == 0 && HasRussianInUtf8(content)) {
            firstRussianUtf8 = line;
        }
        if (firstNotUtf8 > 0 && firstRussianUtf8 > 0)
            return QStringLiteral("строка %1 в UTF-8, а строка %2 нет: кодировки в нём смешаны")
                .arg(firstRussianUtf8)
                .arg(firstNotUtf8);
        start = lf < 0 ? layout.size() : lf + 1;
    }
    return {};
}

QString ReadText(QByteArrayView line, bool utf8)
{
    // Only spaces and line feeds are trimmed; a tab at either end is text.
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\n'))
        line = line.sliced(1);
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\n'))
        line.chop(1);
    // Empty texts, often most of a file, share the one null string.
    if (line.isEmpty())
        return {};
    if (!utf8)
        return FromCp1251(line);
    // The file's own byte order mark is gone by now; one at the start of a
    // line is text (QString::fromUtf8 would drop it, and with it the text
    // could start with a space no save could keep).
    // Stateless: a sequence cut at the line's end is a replacement character, not held back.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    // The decoder makes room for a unit a byte; Russian takes two bytes a
    // letter, and a record of many entries would keep twice the room it uses.
    text.squeeze();
    return text;
}

class LineReader {
public:
    LineReader(QByteArrayView bytes, bool utf8) : next_(bytes.data()), end_(next_ + bytes.size()), utf8_(utf8) { }

    // The bytes are a buffer nobody reads again once this reader is done:
    // those behind it are given back as it goes.
    void LetGoBehind() { releasedTo_ = next_; }

    bool Text(QString &field)
    {
        QByteArrayView line;
        if (!Take(line))
            return false;
        field = ReadText(line, utf8_);
        // Text from web pages and other systems often has a letter and its
        // marks apart («е» and two dots): composed, it prints and compares as
        // the clerk would type it. Windows-1251 has no marks to compose.
        if (utf8_) {
            if (QString composed = field.normalized(QString::NormalizationForm_C); composed != field) {
                field = std::move(composed);
                composed_ = true;
            }
        }
        return true;
    }

    // Whether a text read so far had letters and marks apart, now composed.
    bool Composed() const { return composed_; }

    bool Integer(int &field)
    {
        QByteArrayView line;
        if (!Take(line))
            return false;
        field = ReadInteger(line);
        return true;
    }

    // The lines still to come, counted: sizing a list by the bytes left
    // (each line at least one) would reserve 24 times the file for a count
    // that the lines of a few words each do not fill.
    qsizetype LinesLeft() const { return QByteArrayView(next_, end_).count('\n'); }
    // The number of the line the file lacked; valid once a read has failed.
    int MissingLine() const { return int(std::min<qint64>(taken_ + 1, INT_MAX)); }

private:
    // A line counts only with its line feed: bytes after the last one are a
    // line cut off on the way («Москва,» of an address), and taking them as
    // the whole text would print the piece as if it were the address.
    bool Take(QByteArrayView &line)
    {
        ReleaseBehind();
        const char *lf = next_ == end_ ? nullptr : static_cast<const char *>(std::memchr(next_, '\n', end_ - next_));
        if (!lf)
            return false;
        line = Content(QByteArrayView(next_, lf));
        next_ = lf + 1;
        ++taken_;
        return true;
    }

    // Gives the pages of the lines already read back to the system, a few
    // megabytes at a time: the bytes behind the reader are never read again,
    // and a file of many entries would otherwise stay in memory whole beside
    // the record made from it. The pages stay the buffer's, and read as zeros.
    void ReleaseBehind()
    {
        static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        if (!releasedTo_ || page == 0 || std::uintptr_t(next_ - releasedTo_) < kReleaseStep)
            return;
        const std::uintptr_t from = (std::uintptr_t(releasedTo_) + page - 1) / page * page;
        const std::uintptr_t to = std::uintptr_t(next_) / page * page;
        if (to > from && ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) == 0)
            releasedTo_ = reinterpret_cast<const char *>(to);
    }

    static constexpr std::uintptr_t kReleaseStep = 4 << 20;

    const char *next_;
    const char *end_;
    bool utf8_;
    bool composed_ = false;
    qint64 taken_ = 0;
    const char *releasedTo_ = nullptr; // set when the bytes are the reader's to let go of
};

// Fills `r` line by line; false where the file ends before the layout does.
// Entries are added only once all their lines have been read, and a count is
// never used to size anything beyond what the file can still hold.
bool ReadLayout(LineReader &in, ApplicantRecord &r)
{
    for (const FixedLine &line : kFixedLines)
        if (!(line.text ? in.Text(r.*line.text) : in.Integer(r.*line.integer)))
            return false;

    int count = 0;
    if (!in.Integer(count))
        return false;
    r.children.reserve(std::clamp<qsizetype>(count, 0, in.LinesLeft() / kLinesPerChild));
    for (int k = 0; k < count; ++k) {
        ChildEntry child;
        for (const auto &field : kChildTexts)
            if (!in.Text(child.*field.member))
                return false;
        r.children.push_back(std::move(child));
    }

    if (!in.Integer(count))
        return false;
    r.workPlaces.reserve(std::clamp<qsizetype>(count, 0, in.LinesLeft() / kLinesPerWorkPlace));
    for (int k = 0; k < count; ++k) {
        WorkPlaceEntry place;
        for (const auto &field : kWorkPlaceTexts)
            if (!in.Text(place.*field.member))
                return false;
        r.workPlaces.push_back(std::move(place));
    }
    return true;
}

// The characters of the record that Windows-1251 cannot store, each once, in
// the order of the file.
QString UnstorableIn(const ApplicantRecord &r)
{
    QString found;
    QSet<char32_t> seen;
    ForEachText(r, [&](const QString &text) {
        if (CanEncodeCp1251(text))
            return;
        for (const CodePoint c : CodePoints(text)) {
            if (c.units == 1 && CanEncodeCp1251(text[c.at]))
                continue;
            // Lone surrogates count as one character, U+FFFD, whichever they are.
            if (!seen.contains(c.Ucs4())) {
                seen.insert(c.Ucs4());
                found += QStringView(text).sliced(c.at, c.units);
            }
        }
    });
    return found;
}

// Whether bytes, or the end of them, can be read from the pipe or socket `fd`
// within kStreamWaitSeconds. A pipe no writer has opened yet reads as ended
// when asked without waiting, but polls as not ready: the wait covers it too.
bool WaitForBytes(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    int got;
    do
        got = ::poll(&ready, 1, kStreamWaitSeconds * 1000);
    while (got < 0 && errno == EINTR);
    return got != 0;
}

Failure OutOfMemory()
{
    return Because(QStringLiteral("не хватило памяти, чтобы прочитать файл"));
}

// A record this large may be well formed: the limits are named, not the
// file called something else.
Failure TooLarge()
{
    return Because(QStringLiteral("файл больше %1 МБ, а больше программа не читает (обычный файл анкеты занимает "
                                  "несколько килобайт)")
                       .arg(kMaxRecordFileBytes >> 20));
}

constexpr qint64 MiBUp(qint64 bytes)
{
    return (bytes + (1 << 20) - 1) >> 20;
}

Failure TooMuchMemory(qint64 need, qint64 fileBytes)
{
    return Because(QStringLiteral("списки детей и мест работы заняли бы в памяти %1 МБ, а на файл в %2 МБ программа "
                                  "отводит не больше %3 МБ")
                       .arg(MiBUp(need))
                       .arg(MiBUp(fileBytes))
                       .arg(MiBUp(2 * fileBytes + kLoadRoom)));
}

} // namespace

QByteArray EncodeRecord(const ApplicantRecord &r)
{
    // The line ends of the fixed part, and room for its integers and the counts.
    qsizetype size = RecordLines(0, 0) * 2 + qsizetype(std::size(kApplicantIntegers) + 2) * 12;
    ForEachText(r, [&](const QString &t) { size += t.size() + 2; });
    QByteArray out;
    out.reserve(size);

    for (const FixedLine &line : kFixedLines) {
        if (line.text)
            AppendText(out, r.*line.text);
        else
            AppendInteger(out, r.*line.integer);
    }
    AppendInteger(out, r.ChildCount());
    for (const ChildEntry &c : r.children)
        for (const auto &field : kChildTexts)
            AppendText(out, c.*field.member);
    AppendInteger(out, r.WorkPlaceCount());
    for (const WorkPlaceEntry &w : r.workPlaces)
        for (const auto &field : kWorkPlaceTexts)
            AppendText(out, w.*field.member);
    return out;
}

namespace {

// DecodeRecord; with `letGo`, the bytes are a buffer of the caller's that is
// never read again, and the pages already decoded are given back on the way.
Result<RecordLoad> Decode(QByteArrayView all, ApplicantRecord &record, bool letGo)
{
    try {
        if (all.size() > kMaxRecordFileBytes)
            return TooLarge();
        const bool utf8 = ReadsAsUtf8(QByteArrayView(all).first(LayoutExtent(all)));
        // Each mark a careless round of editors and converters put at the
        // start: a second one kept would print as an invisible first letter.
        while (utf8 && all.startsWith(kUtf8Bom))
            all = all.sliced(kUtf8Bom.size());
        if (all.isEmpty())
            return Because(QStringLiteral("файл пуст"));
        const QByteArrayView layout = all.first(LayoutExtent(all));
        if (const QString why = WhyNotRecordLines(layout); !why.isEmpty())
            return NoRecordFile(why);
        if (const qint64 need = MemoryBeyondRoom(layout); need > 0)
            return TooMuchMemory(need, layout.size());

        // The whole layout is looked at before its lines are read: reading
        // may give their bytes back.
        RecordLoad load;
        load.doubt = EncodingDoubt(layout, utf8);
        if (load.doubt.isEmpty())
            load.doubt = DoubtAbout(layout);
        // Fields the file does not reach stay as a new record has them: empty, 0.
        ApplicantRecord loaded;
        LineReader in(layout, utf8);
        if (letGo)
            in.LetGoBehind();
        if (!ReadLayout(in, loaded))
            load.firstMissingLine = in.MissingLine();
        load.fromUtf8 = utf8;
        load.composed = in.Composed();
        if (utf8)
            load.unstorable = UnstorableIn(loaded);
        record = std::move(loaded);
        return load;
    } catch (const std::bad_alloc &) {
        return OutOfMemory();
    }
}

} // namespace

Result<RecordLoad> DecodeRecord(const QByteArray &bytes, ApplicantRecord &record)
{
    return Decode(bytes, record, false);
}

QString ComposedNote(const RecordLoad &load)
{
    if (!load.composed)
        return {};
    return QStringLiteral("\n\nВ файле буквы и их надстрочные знаки были записаны отдельно (например, «е» и две "
                          "точки); они соединены в одну букву («ё»). Знак, которому не с чем соединиться, "
                          "в бланках печатается как «?».");
}

Result<RecordLoad> ReadRecordFile(const QString &path, ApplicantRecord &record)
{
    // Opened without waiting: opening a named pipe waits for a writer, for
    // ever when there is none.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const QString problem = ReadProblemAt(path);
        if (!problem.isEmpty())
            return Because(problem);
        return Because(QStringLiteral("не удалось открыть файл"), QString::fromLocal8Bit(std::strerror(error)));
    }
    const std::unique_ptr<const int, void (*)(const int *)> closing(&fd, [](const int *open) { ::close(*open); });
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size > kMaxRecordFileBytes)
        return TooLarge();
    if (S_ISDIR(st.st_mode))
        return Because(QStringLiteral("это папка, а не файл"));
    // Bytes from a pipe or socket are waited for a while, not for ever.
    const bool stream = !regular && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    if (!stream)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    try {
        // Read with the system's read(), which returns what a pipe holds now
        // rather than waiting for a whole piece, and look at each line as it
        // comes: reading ends after the layout's last line, and early for a
        // file of another kind (a NUL, an endless line).
        constexpr qsizetype kPiece = 64 << 10;
        QByteArray bytes;
        if (regular)
            bytes.reserve(qsizetype(st.st_size) + 1);
        LayoutLines layout;
        qsizetype lineStart = 0;
        for (bool done = false; !done;) {
            const qsizetype before = bytes.size();
            // Up to the room reserved for the file, or a piece more.
            const qsizetype room = bytes.capacity() - before;
            bytes.resize(before + (room > 0 ? std::min(room, kPiece) : kPiece));
            ssize_t got;
            do
                got = stream && !WaitForBytes(fd) ? -2
                                                  : ::read(fd, bytes.data() + before, size_t(bytes.size() - before));
            while (got == -1 && (errno == EINTR || (stream && errno == EAGAIN)));
            bytes.truncate(before + std::max<qsizetype>(got, 0));
            if (got == -2)
                return Because(QStringLiteral("за %1 секунд из канала не пришло ни байта: в него никто не пишет")
                                   .arg(kStreamWaitSeconds));
            if (got < 0)
                return Because(QStringLiteral("ошибка чтения файла"), QString::fromLocal8Bit(std::strerror(errno)));
            if (got == 0)
                break;
            const QByteArrayView all(bytes);
            for (qsizetype lf; !done && (lf = all.indexOf('\n', std::max(lineStart, before))) >= 0;) {
                const QByteArrayView content = Content(all.sliced(lineStart, lf - lineStart));
                layout.Take([content] { return ReadInteger(content); });
                done = layout.AtEnd();
                lineStart = lf + 1;
            }
            if (done)
                bytes.truncate(lineStart);
            else if (bytes.size() - lineStart > kMaxRecordLineBytes + 1 || all.sliced(before).contains('\0'))
                break; // decoding the bytes so far names the line
            if (bytes.size() > kMaxRecordFileBytes)
                return TooLarge();
        }
        // The buffer is this function's alone (never shared) and dies with it.
        bytes.detach();
        return Decode(bytes, record, true);
    } catch (const std::bad_alloc &) {
        return OutOfMemory();
    }
}

Result<> WriteRecordFile(const QString &path, const ApplicantRecord &record)
{
    bool fits = true;
    ForEachText(record, [&](const QString &t) { fits = fits && t.size() <= kMaxRecordLineBytes; });
    if (!fits)
        return Because(QStringLiteral("в анкете есть текст длиннее %1 знаков, такой файл нельзя было бы загрузить")
                           .arg(kMaxRecordLineBytes));

    // Nor is a file written that the load would refuse for its size.
    const QByteArray bytes = EncodeRecord(record);
    if (bytes.size() > kMaxRecordFileBytes || MemoryBeyondRoom(bytes) > 0)
        return Because(QStringLiteral("анкета слишком велика, такой файл нельзя было бы загрузить"));
    return WriteWholeFile(path, bytes);
}
