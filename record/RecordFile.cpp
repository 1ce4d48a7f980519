#include "RecordFile.h"

#include "Cp1251.h"
#include "FileProblems.h"
#include "RecordFields.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <span>

namespace {

constexpr auto kTextsBefore = std::span(kApplicantTexts).first(kTextsBeforeIntegers);
constexpr auto kTextsAfter = std::span(kApplicantTexts).subspan(kTextsBeforeIntegers);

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
    std::replace_if(
        out.data() + start, end, [](char c) { return c == '\n' || c == '\0'; }, ' ');
    out.append("\r\n", 2);
}

void AppendInteger(QByteArray &out, int value)
{
    // QByteArray::number writes what "%i" writes: sign only when negative, no padding.
    out.append(QByteArray::number(value));
    out.append("\r\n", 2);
}

// --- Reading ---------------------------------------------------------------

// Why these lines cannot belong to a record file (a NUL byte, a line that is
// too long), or nothing. `bytes` starts at the start of a line.
QString WhyNotRecordLines(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    if (const void *nul = std::memchr(begin, '\0', bytes.size())) {
        const auto line = std::count(begin, static_cast<const char *>(nul), '\n') + 1;
        return QStringLiteral("это не файл анкеты: в строке %1 есть нулевой байт").arg(line);
    }
    qsizetype lineNumber = 1;
    for (const char *line = begin; line < end; ++lineNumber) {
        const char *lf = static_cast<const char *>(std::memchr(line, '\n', end - line));
        const char *lineEnd = lf ? lf : end;
        qsizetype length = lineEnd - line;
        if (length > 0 && lineEnd[-1] == '\r')
            --length;
        if (length > kMaxRecordLineBytes)
            return QStringLiteral("это не файл анкеты: строка %1 длиннее %2 байт")
                .arg(lineNumber)
                .arg(kMaxRecordLineBytes);
        line = lineEnd + 1;
    }
    return {};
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

QString ReadText(QByteArrayView line)
{
    // Only spaces and line feeds are trimmed; a tab at either end is text.
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\n'))
        line = line.sliced(1);
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\n'))
        line.chop(1);
    return FromCp1251(line);
}

class LineReader {
public:
    explicit LineReader(const QByteArray &bytes) : next_(bytes.constData()), end_(next_ + bytes.size()) { }

    bool text(QString &field)
    {
        QByteArrayView line;
        if (!take(line))
            return false;
        field = ReadText(line);
        return true;
    }

    bool integer(int &field)
    {
        QByteArrayView line;
        if (!take(line))
            return false;
        field = ReadInteger(line);
        return true;
    }

    // An upper bound on the lines still to come: each takes at least one byte.
    qsizetype linesLeftAtMost() const { return end_ - next_; }
    // The number of the line the file lacked; valid once a read has failed.
    int missingLine() const { return int(std::min<qint64>(taken_ + 1, INT_MAX)); }

private:
    bool take(QByteArrayView &line)
    {
        if (next_ == end_)
            return false;
        const char *lf = static_cast<const char *>(std::memchr(next_, '\n', end_ - next_));
        const char *lineEnd = lf ? lf : end_;
        line = QByteArrayView(next_, lineEnd);
        // The CR of a CR LF end, or of a file cut off between the two.
        if (line.endsWith('\r'))
            line.chop(1);
        next_ = lf ? lf + 1 : end_;
        ++taken_;
        return true;
    }

    const char *next_;
    const char *end_;
    qint64 taken_ = 0;
};

// Fills `r` line by line; false where the file ends before the layout does.
// Entries are added only once all their lines have been read, and a count is
// never used to size anything beyond what the file can still hold.
bool ReadLayout(LineReader &in, ApplicantRecord &r)
{
    for (const auto &field : kTextsBefore)
        if (!in.text(r.*field.member))
            return false;
    for (const auto &field : kApplicantIntegers)
        if (!in.integer(r.*field.member))
            return false;
    for (const auto &field : kTextsAfter)
        if (!in.text(r.*field.member))
            return false;

    int count = 0;
    if (!in.integer(count))
        return false;
    r.children.reserve(std::clamp<qsizetype>(count, 0, in.linesLeftAtMost() / std::size(kChildTexts)));
    for (int k = 0; k < count; ++k) {
        ChildEntry child;
        for (const auto &field : kChildTexts)
            if (!in.text(child.*field.member))
                return false;
        r.children.push_back(std::move(child));
    }

    if (!in.integer(count))
        return false;
    r.workPlaces.reserve(std::clamp<qsizetype>(count, 0, in.linesLeftAtMost() / std::size(kWorkPlaceTexts)));
    for (int k = 0; k < count; ++k) {
        WorkPlaceEntry place;
        for (const auto &field : kWorkPlaceTexts)
            if (!in.text(place.*field.member))
                return false;
        r.workPlaces.push_back(std::move(place));
    }
    return true;
}

} // namespace

QByteArray EncodeRecord(const ApplicantRecord &r)
{
    qsizetype size = 22 * 2 + 4 * 12; // line ends of the fixed part, the four integers
    ForEachText(r, [&](const QString &t) { size += t.size() + 2; });
    QByteArray out;
    out.reserve(size);

    for (const auto &field : kTextsBefore)
        AppendText(out, r.*field.member);
    for (const auto &field : kApplicantIntegers)
        AppendInteger(out, r.*field.member);
    for (const auto &field : kTextsAfter)
        AppendText(out, r.*field.member);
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

Result<RecordLoad> DecodeRecord(const QByteArray &bytes, ApplicantRecord &record)
{
    if (bytes.isEmpty())
        return Because(QStringLiteral("файл пуст"));
    if (const QString why = WhyNotRecordLines(bytes); !why.isEmpty())
        return Because(why);

    // Fields the file does not reach stay as a new record has them: empty, 0.
    ApplicantRecord loaded;
    LineReader in(bytes);
    RecordLoad load;
    if (!ReadLayout(in, loaded))
        load.firstMissingLine = in.missingLine();
    record = std::move(loaded);
    return load;
}

Result<RecordLoad> ReadRecordFile(const QString &path, ApplicantRecord &record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString problem = ReadProblemAt(path);
        if (!problem.isEmpty())
            return Because(problem);
        return Because(QStringLiteral("не удалось открыть файл"), file.errorString());
    }
    // Read in pieces and look at each as it comes, so that a large file of
    // another kind (which soon shows a NUL or an endless line) is given up
    // without being read whole.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(std::clamp<qint64>(file.size(), 0, 64 << 20));
    for (;;) {
        const qsizetype before = bytes.size();
        bytes.resize(before + kPiece);
        const qint64 got = file.read(bytes.data() + before, kPiece);
        bytes.resize(before + std::max<qint64>(got, 0));
        if (got < 0)
            return Because(QStringLiteral("ошибка чтения файла"), file.errorString());
        if (got == 0)
            break;
        // From the start of the line the piece continues: that line may have grown too long.
        const qsizetype from = before == 0 ? 0 : bytes.lastIndexOf('\n', before - 1) + 1;
        if (!WhyNotRecordLines(QByteArrayView(bytes).sliced(from)).isEmpty())
            break; // decoding the bytes so far names the line
    }
    return DecodeRecord(bytes, record);
}

Result<> WriteRecordFile(const QString &path, const ApplicantRecord &record)
{
    bool fits = true;
    ForEachText(record, [&](const QString &t) { fits = fits && t.size() <= kMaxRecordLineBytes; });
    if (!fits)
        return Because(QStringLiteral("в анкете есть текст длиннее %1 знаков, такой файл нельзя было бы загрузить")
                           .arg(kMaxRecordLineBytes));

    auto failure = [&](const QSaveFile &file) {
        if (const QString why = WriteProblemAt(path); !why.isEmpty())
            return Because(why);
        if (file.error() == QFileDevice::ResourceError)
            return Because(QStringLiteral("на диске не хватило места"));
        return Because(QStringLiteral("ошибка записи"), file.errorString());
    };

    const QByteArray bytes = EncodeRecord(record);
    QSaveFile file(path);
    // Unbuffered, and written until every byte is out or an error shows:
    // QSaveFile::commit() does not notice when its own final flush fails
    // half-way (a full disk), and would put the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(file);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            Failure why = failure(file);
            file.cancelWriting();
            return why;
        }
        done += written;
    }
    if (!file.commit())
        return failure(file);
    return {};
}
