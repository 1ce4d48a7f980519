// The command line's printing: it needs the printing libraries and CUPS, so it
// lives in the window library with everything else that does.
#include "ApplicantRecord.h"
#include "CommandLine.h"
#include "PrintJobs.h"

int RunPrint(const CommandLine &command)
{
    ApplicantRecord record;
    if (const QString problem = LoadUnattended(command, record); !problem.isEmpty())
        return FailCommand(problem);
    const Result<PrintOutcome> printed = PrintToQueue(record, command.queue, ClockFor(command));
    if (!printed)
        return FailCommand(QStringLiteral("очередь печати %1 не найдена").arg(QuotedPath(command.queue)));
    const PrintOutcome &outcome = printed.Value();
    const std::pair<const Result<JobEnd> &, const QString &> jobs[]
        = {{outcome.portrait, outcome.portraitPrinter}, {outcome.landscape, outcome.landscapePrinter}};
    for (const auto &[job, printer] : jobs)
        if (!job)
            return FailCommand(
                QStringLiteral("не удалось напечатать на %1: %2").arg(QuotedPath(printer), job.Error().Text()));
    return 0;
}
