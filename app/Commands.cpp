// Running what the command line asked for, with nobody watching: the export
// and the check (printing is in the window library, PrintCommand.cpp).
#include "app/Commands.h"

#include "app/Batch.h"
#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "pdf/PdfExport.h"
#include "record/ApplicantRecord.h"
#include "record/FileProblems.h"
#include "record/Notes.h"
#include "record/RecordFile.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const QString kProgram = QStringLiteral("blankir");

// The first error a write to standard output met (errno), for ReportFailedStdout.
int stdoutError = 0;

void Write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, bytes.size(), stream) == size_t(bytes.size());
    if ((!written || std::fflush(stream) != 0) && stream == stdout && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
}

} // namespace

namespace {

// A name may hold a line break or another control character (a file can be
// named so): shown as an escape, it keeps the message on its one line.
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
        else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            shown += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString QuotedPath(const QString &path)
{
    return u'«' + OneLine(QDir::toNativeSeparators(path)) + u'»';
}

void WriteStdout(const QString &text)
{
    Write(stdout, ForStdout(text));
}

void WriteStderr(const QString &text)
{
    Write(stderr, ForStderr(text));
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

namespace {

QtMessageHandler qtMessages = nullptr;

// The export promises one line on standard error when it fails and nothing
// when it works, so Qt's remarks about the environment (no XDG_RUNTIME_DIR,
// and the like) are kept out of it; real errors still get through.
void OnlyQtErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtMessages(type, context, message);
}

} // namespace

void PrepareHeadless()
{
    qtMessages = qInstallMessageHandler(OnlyQtErrors);
    // Whatever the environment names: "minimal" has no fonts and prints every
    // letter as a black box, "xcb" without a display aborts the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

int FailCommand(const QString &sentence)
{
    // A folder's name inside a cause, or the system's words, may break a line too.
    WriteStderr(kProgram + QStringLiteral(": ") + OneLine(sentence) + QStringLiteral(".\n"));
    return kExitFailed;
}

QString LoadUnattended(const CommandLine &command, ApplicantRecord &record)
{
    ResetRecord(record);
    const Result<RecordLoad> read = ReadRecordFile(command.recordPath, record);
    if (!read)
        return QStringLiteral("не удалось загрузить %1: %2").arg(QuotedPath(command.recordPath), read.Error().Text());
    // Forms made from a cut-off file would silently lack children or work
    // places; nobody watches this, so refuse it.
    if (!read.Value().Complete())
        return QStringLiteral("файл %1 неполный: он обрывается перед строкой %2; бланки не сделаны "
                              "(откройте файл в программе, проверьте и сохраните его)")
            .arg(QuotedPath(command.recordPath))
            .arg(read.Value().firstMissingLine);
    return {};
}

Clock ClockFor(const CommandLine &command)
{
    if (!command.date.isValid())
        return SystemClockNow;
    // Noon is on the same day in every time zone offset that matters, and
    // never falls into a daylight-saving gap.
    const SheetTime noon = QDateTime(command.date, QTime(12, 0)).toSecsSinceEpoch();
    return [noon] { return noon; };
}

void WarnAboutPaper(const CommandLine &command, const ApplicantRecord &record)
{
    if (!CheckSheetFace())
        return;
    // A record of thousands of entries loses thousands of them: a terminal
    // shows the first few and says where the whole list is.
    constexpr size_t kShown = 10;
    const FitFindings findings = CheckFitFirst(record, ClockFor(command), kShown);
    for (const FitFinding &finding : findings.first)
        WriteStderr(kProgram + QStringLiteral(": предупреждение: ") + finding.Text() + u'\n');
    if (findings.count > kShown)
        WriteStderr(kProgram
                    + QStringLiteral(": предупреждение: и ещё %1, весь список: blankir --check %2\n")
                          .arg(findings.count - kShown)
                          .arg(QuotedPath(command.recordPath)));
}

namespace {

QDate PrintDateOf(const Clock &clock)
{
    return QDateTime::fromSecsSinceEpoch(clock()).date();
}

} // namespace

int RunCheck(const CommandLine &command)
{
    ApplicantRecord record;
    if (const QString problem = LoadUnattended(command, record); !problem.isEmpty())
        return FailCommand(problem);
    // Measured in another face, the check would say what fits in that face.
    if (const Result<> face = CheckSheetFace(); !face)
        return FailCommand(QStringLiteral("проверка не сделана: %1").arg(face.Error().Text()));
    const Clock clock = ClockFor(command);
    // A record of many thousands of entries loses thousands of them: each
    // line goes out as it is found, a few kilobytes at a time.
    QString out;
    const auto line = [&out](const QString &text) {
        out += text + u'\n';
        if (out.size() >= 16 * 1024)
            WriteStdout(std::exchange(out, {}));
    };
    const size_t lost = CheckFitEach(record, clock, [&](const FitFinding &finding) { line(finding.Text()); });
    for (const Note &note : CheckRecord(record, PrintDateOf(clock)))
        line(QStringLiteral("замечание: ") + note.where.Describe() + QStringLiteral(": ") + note.text);
    WriteStdout(out);
    return lost == 0 ? 0 : kExitWillNotFit;
}

int RunExport(const CommandLine &command)
{
    ApplicantRecord record;
    if (const QString problem = LoadUnattended(command, record); !problem.isEmpty())
        return FailCommand(problem);
    if (const Result<> face = CheckSheetFace(); !face)
        return FailCommand(
            QStringLiteral("PDF %1 не записан: %2").arg(QuotedPath(command.pdfPath), face.Error().Text()));
    WarnAboutPaper(command, record);
    if (const Result<> exported = ExportPdf(record, command.pdfPath, ClockFor(command)); !exported) {
        // What the path shows now says more than the writer's own words.
        const QString problem = WriteProblemAt(command.pdfPath);
        return FailCommand(
            QStringLiteral("не удалось записать PDF %1: %2")
                .arg(QuotedPath(command.pdfPath), problem.isEmpty() ? exported.Error().Text() : problem));
    }
    return 0;
}
