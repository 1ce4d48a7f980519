// Printing many records from the command line: in the window library, as
// printing needs the printing libraries and CUPS.
#include "app/Batch.h"
#include "app/Commands.h"
#include "print/Spooler.h"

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
