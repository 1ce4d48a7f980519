// The program's two streams (see Console.h).
#include "cli/Console.h"

#include "cli/CommandLine.h"
#include "record/FileProblems.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>

namespace {

const QString kProgram = QStringLiteral("blankir");
const QString kClearLine = QStringLiteral("\r\033[K");

// The first error a write to standard output met (errno), for ReportFailedStdout.
int stdoutError = 0;

// What a running batch shows.
struct Batch {
    bool running = false;
    qsizetype total = 0;
    bool progress = false; // on a terminal
    bool progressShown = false;
};
Batch batch;

void Write(std::FILE *stream, const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, bytes.size(), stream) == size_t(bytes.size());
    if ((!written || std::fflush(stream) != 0) && stream == stdout && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
}

void Write(std::FILE *stream, const QString &text)
{
    Write(stream, text.toLocal8Bit());
}

// Set while a batch record's lines are held (HoldLines): on the thread that
// draws the records, while another may tell those before them.
thread_local std::optional<std::vector<HeldLines::Line>> held;
// One writer at a time, and the progress line's state with it.
std::mutex writing;

void ClearProgress()
{
    if (!batch.progressShown)
        return;
    batch.progressShown = false;
    Write(stderr, kClearLine);
}

// A line for either stream: written, or kept while lines are held.
void Say(bool toStdout, const QString &text)
{
    if (held) {
        held->push_back({toStdout, text.toLocal8Bit()});
        return;
    }
    const std::lock_guard lock(writing);
    ClearProgress();
    Write(toStdout ? stdout : stderr, text);
}

// A name as a batch's line prefix and progress show it, bare: every control
// character escaped as OneLine escapes it (an ESC in a name would otherwise
// reach the terminal as a command), and the backslash doubled, so that a
// name holding "\n" itself stays told apart from one holding a line break.
QString Shown(const QString &path)
{
    return OneLine(QString(path).replace(u'\\', QStringLiteral("\\\\")));
}

// The controls that turn the direction of the text after them: «a\u202Efdp.exe»
// would show as «aexe.pdf», and a message could read as saying another thing.
bool IsBidiControl(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

int TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

QString OneLine(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            shown += QStringLiteral("\\n");
        else if (u == u'\r')
            shown += QStringLiteral("\\r");
        else if (u == u'\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F)
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 || IsBidiControl(u))
            shown += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString QuotedPath(const QString &path)
{
    return u'«' + OneLine(QDir::toNativeSeparators(path)) + u'»';
}

void HeldLines::Release()
{
    if (lines_.empty())
        return;
    const std::lock_guard lock(writing);
    ClearProgress();
    for (const Line &line : lines_)
        Write(line.toStdout ? stdout : stderr, line.bytes);
    lines_.clear();
}

void HoldLines()
{
    held.emplace();
}

HeldLines TakeHeldLines()
{
    HeldLines lines;
    if (held)
        lines.lines_ = std::move(*held);
    held.reset();
    return lines;
}

void WriteStdout(const QString &text)
{
    Say(true, text);
}

void WriteStderr(const QString &text)
{
    Say(false, text);
}

void ReportFailedStdout()
{
    if (std::fflush(stdout) != 0 && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
    if (stdoutError == 0)
        return;
    // Only the causes that do not depend on a file's name have words of their own here.
    const int error = stdoutError;
    const Failure failure = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO
        ? WriteFailure(QString(), error)
        : Failure{QStringLiteral("ошибка записи"), QString::fromLocal8Bit(std::strerror(error))};
    FailCommand(QStringLiteral("не удалось записать в стандартный вывод: %1").arg(failure.Text()));
    // As GNU tools do: what the program printed is lost, so it did not do its work.
    std::_Exit(kExitFailed);
}

int FailCommand(const QString &sentence)
{
    // A folder's name inside a cause, or the system's words, may break a line too.
    WriteStderr(kProgram + QStringLiteral(": ") + OneLine(sentence) + QStringLiteral(".\n"));
    return kExitFailed;
}

int FailRecord(const QString &recordPath, const QString &sentence)
{
    return FailCommand(batch.running ? QuotedPath(recordPath) + QStringLiteral(": ") + sentence : sentence);
}

void Warn(const QString &recordPath, const QString &warning)
{
    const QString record = batch.running ? QuotedPath(recordPath) + QStringLiteral(": ") : QString();
    WriteStderr(kProgram + QStringLiteral(": предупреждение: ") + record + OneLine(warning) + u'\n');
}

void WriteRecordLines(const QString &recordPath, const QString &lines)
{
    if (!batch.running || batch.total <= 1 || lines.isEmpty()) {
        WriteStdout(lines);
        return;
    }
    const QString prefix = Shown(recordPath) + QStringLiteral(": ");
    QString out;
    out.reserve(lines.size() + prefix.size());
    bool atLineStart = true;
    for (const QChar c : lines) {
        if (atLineStart)
            out += prefix;
        atLineStart = c == u'\n';
        out += c;
    }
    WriteStdout(out);
}

BatchConsole::BatchConsole(qsizetype total, bool showProgress)
{
    batch = Batch{true, total, showProgress, false};
}

BatchConsole::~BatchConsole()
{
    const std::lock_guard lock(writing);
    ClearProgress();
    batch = Batch{};
}

void BatchConsole::Begin(qsizetype at, const QString &path)
{
    if (!batch.progress)
        return;
    QString line = QStringLiteral("%1/%2 %3").arg(at).arg(batch.total).arg(Shown(path));
    // A line wider than the terminal would wrap, and the next one would not replace it.
    if (const int columns = TerminalColumns(); line.size() >= columns)
        line = line.left(columns - 2) + u'…';
    const std::lock_guard lock(writing);
    Write(stderr, u'\r' + line + QStringLiteral("\033[K"));
    batch.progressShown = true;
}
