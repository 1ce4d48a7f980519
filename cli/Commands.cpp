// Running what the command line asked for, with nobody watching: the export
// and the check (printing is in the window library, PrintCommand.cpp).
#include "cli/Commands.h"

#include "cli/Console.h"
#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "pdf/PdfExport.h"
#include "record/ApplicantRecord.h"
#include "record/FileProblems.h"
#include "record/Notes.h"
#include "record/OutputFile.h"
#include "record/RecordFile.h"

#include <QDateTime>

#include <utility>

#include <unistd.h>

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
    // A count line that is no number shifts every line after it into the
    // wrong field (a child's date read as the work places' count): the window
    // warns, but nobody watches this, so it is refused like a cut-off file.
    if (!read.Value().doubt.isEmpty())
        return QStringLiteral("файл %1 не похож на файл анкеты: %2; бланки не сделаны "
                              "(откройте файл в программе, проверьте и сохраните его)")
            .arg(QuotedPath(command.recordPath), read.Value().doubt);
    // The forms show the letters composed, not as the file has them: said, as the window says it.
    if (read.Value().composed)
        Warn(command.recordPath,
             QStringLiteral("буквы и их надстрочные знаки, записанные в файле отдельно "
                            "(«е» и две точки), соединены в одну букву («ё»)"));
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

namespace {

// The first ten losses a terminal shows, each a line, then how many more.
constexpr size_t kShown = 10;

FitFindings PaperFindings(const CommandLine &command, const ApplicantRecord &record)
{
    if (!CheckSheetFace())
        return {};
    return CheckFitFirst(record, ClockFor(command), kShown);
}

void WarnOf(const CommandLine &command, const FitFindings &findings)
{
    // A record of thousands of entries loses thousands of them: a terminal
    // shows the first few and says where the whole list is.
    for (const FitFinding &finding : findings.first)
        Warn(command.recordPath, finding.Text());
    if (findings.count > kShown)
        Warn(command.recordPath,
             QStringLiteral("и ещё %1, весь список: blankir --check %2")
                 .arg(findings.count - kShown)
                 .arg(QuotedPath(command.recordPath)));
}

} // namespace

void WarnAboutPaper(const CommandLine &command, const ApplicantRecord &record)
{
    WarnOf(command, PaperFindings(command, record));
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
    // A record of many thousands of entries loses thousands of them, and has
    // as many notes: each line goes out as it is found, a few kilobytes at a
    // time. A text of the record may hold a control character: it is shown
    // escaped, never sent to the terminal.
    QString out;
    const auto line = [&out, &command](const QString &text) {
        out += OneLine(text) + u'\n';
        if (out.size() >= 16 * 1024)
            WriteRecordLines(command.recordPath, std::exchange(out, {}));
    };
    const size_t lost = CheckFitEach(record, clock, [&](const FitFinding &finding) { line(finding.Text()); });
    CheckRecordEach(record, PrintDateOf(clock), [&](const Note &note) {
        line(QStringLiteral("замечание: ") + note.where.Describe() + QStringLiteral(": ") + note.text);
    });
    WriteRecordLines(command.recordPath, out);
    return lost == 0 ? 0 : kExitWillNotFit;
}

int ExportFailed(const CommandLine &command, const Failure &failure)
{
    // What the path shows now says more than the writer's own words.
    const bool toStdout = command.pdfPath == u"-";
    const QString where = toStdout ? QStringLiteral("в стандартный вывод") : QuotedPath(command.pdfPath);
    const QString problem = toStdout ? QString() : WriteProblemAt(command.pdfPath);
    return FailCommand(
        QStringLiteral("не удалось записать PDF %1: %2").arg(where, problem.isEmpty() ? failure.Text() : problem));
}

int ExportRecord(const CommandLine &command, const PutPdfInPlace &putInPlace)
{
    ApplicantRecord record;
    if (const QString problem = LoadUnattended(command, record); !problem.isEmpty())
        return FailCommand(problem);
    // "-" is standard output; a PDF's bytes on a terminal are of no use and
    // may upset it.
    const bool toStdout = command.pdfPath == u"-";
    if (toStdout && ::isatty(STDOUT_FILENO))
        return FailCommand(
            QStringLiteral("PDF не выводится на терминал: направьте стандартный вывод в файл или в другую программу"));
    const QString where = toStdout ? QStringLiteral("в стандартный вывод") : QuotedPath(command.pdfPath);
    if (const Result<> face = CheckSheetFace(); !face)
        return FailCommand(QStringLiteral("PDF %1 не записан: %2").arg(where, face.Error().Text()));
    // Said once the PDF is drawn, before whatever becomes of it: in a batch
    // the PDF before it is put in place meanwhile, and what is said of that
    // one comes first.
    const FitFindings findings = PaperFindings(command, record);
    auto file = std::make_unique<OutputFile>(command.pdfPath);
    const Result<> drawn = DrawPdf(record, *file, ClockFor(command));
    WarnOf(command, findings);
    if (!drawn)
        return ExportFailed(command, drawn.Error());
    return putInPlace(std::move(file));
}

int RunExport(const CommandLine &command)
{
    return ExportRecord(command, [&command](std::unique_ptr<OutputFile> file) {
        if (const Result<> finished = file->Finish(); !finished)
            return ExportFailed(command, finished.Error());
        return 0;
    });
}
