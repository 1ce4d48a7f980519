// The command line's printing: it needs the printing libraries and CUPS, so it
// lives in the window library with everything else that does.
#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "draw/SheetFonts.h"
#include "print/PrintJobs.h"
#include "print/Spooler.h"
#include "record/ApplicantRecord.h"

int RunPrint(const CommandLine &command)
{
    ApplicantRecord record;
    if (const QString problem = LoadUnattended(command, record); !problem.isEmpty())
        return FailCommand(problem);
    WarnAboutPaper(command, record);
    if (const Result<> face = CheckSheetFace(); !face)
        return FailRecord(command.recordPath, QStringLiteral("бланки не напечатаны: %1").arg(face.Error().Text()));
    // Where Qt's own calls to a scheduler that stopped answering outlast the
    // time, the process ends from another thread: one line says what went out,
    // and in a batch the last line says how many records did.
    const auto stalled = [&command](bool portraitSent) {
        FailRecord(command.recordPath,
                   QStringLiteral("не удалось напечатать на %1: служба печати (CUPS) не ответила за %2 с; %3")
                       .arg(QuotedPath(command.queue))
                       .arg(Spooler::SchedulerTimeoutSeconds())
                       .arg(portraitSent ? QStringLiteral("«%1» уже отправлены в очередь, не печатайте их ещё раз, "
                                                          "«%2» не отправлено")
                                               .arg(JobTitle(PrintJobKind::Portrait), JobTitle(PrintJobKind::Landscape))
                                         : QStringLiteral("ничего не отправлено")));
        if (const QString summary = BatchSummaryNow(); !summary.isEmpty())
            FailCommand(summary);
    };
    const Result<PrintOutcome> printed = PrintToQueue(record, command.queue, ClockFor(command), stalled);
    if (!printed)
        return FailRecord(
            command.recordPath,
            QStringLiteral("не удалось напечатать на %1: %2").arg(QuotedPath(command.queue), printed.Error().Text()));
    const PrintOutcome &outcome = printed.Value();
    if (!outcome.portrait)
        return FailRecord(
            command.recordPath,
            QStringLiteral("не удалось напечатать «%1» на %2: %3%4")
                .arg(JobTitle(PrintJobKind::Portrait), QuotedPath(outcome.portraitPrinter),
                     outcome.portrait.Error().Text(),
                     outcome.landscape
                         ? QStringLiteral("; «%1» отправлено в очередь").arg(JobTitle(PrintJobKind::Landscape))
                         : QString()));
    // The first job is already in the queue: printing both again would give
    // the clerk its sheets twice.
    if (!outcome.landscape)
        return FailRecord(command.recordPath,
                          QStringLiteral("не удалось напечатать «%1» на %2: %3; «%4» уже отправлены в очередь, "
                                         "не печатайте их ещё раз")
                              .arg(JobTitle(PrintJobKind::Landscape), QuotedPath(outcome.landscapePrinter),
                                   outcome.landscape.Error().Text(), JobTitle(PrintJobKind::Portrait)));
    return 0;
}

int RunPrintRecords(const CommandLine &command)
{
    // A queue that cannot take jobs fails the whole run in one line, before
    // any record is read; each record's own printing still asks again, so a
    // queue stopped half-way is reported for the records it refused.
    return RunRecords(command, RunPrint, [&command]() -> QString {
        if (const Result<> ready = Spooler::CheckQueue(command.queue); !ready)
            return QStringLiteral("не удалось напечатать на %1: %2")
                .arg(QuotedPath(command.queue), ready.Error().Text());
        return {};
    });
}
