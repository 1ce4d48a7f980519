#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Display.h"
#include "cli/UiLibrary.h"
#include "pdf/SourceDateEpoch.h"

#include <QGuiApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    std::atexit(ReportFailedStdout);
    QCoreApplication::setApplicationName(QStringLiteral("blankir"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BLANKIR_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Бланкир"));
    // The desktop entry is named after the AppStream id (res/).
    QGuiApplication::setDesktopFileName(QStringLiteral(BLANKIR_APP_ID));

    // Read before any application object exists: help, version, mistakes and
    // the export must all work without a display. Qt's own options are left
    // in argv for the application object to take.
    if (const std::optional<QString> refusal = NotUtf8Argument(argc, argv)) {
        WriteStderr(*refusal);
        return kExitUsage;
    }
    const CommandLine command = ParseCommandLine(ArgumentsOf(argc, argv), QStringLiteral(BLANKIR_VERSION));
    // Refused before any work: a batch cannot stop half-way with some PDFs
    // dated as asked and the rest not.
    if (command.action == CommandLine::Action::ExportPdf || command.action == CommandLine::Action::Print)
        if (const Result<std::optional<qint64>> epoch = SourceDateEpoch(); !epoch)
            return FailCommand(epoch.Error().Text());
    switch (command.action) {
    case CommandLine::Action::Show: WriteStdout(command.text); return 0;
    case CommandLine::Action::Refuse: WriteStderr(command.text); return kExitUsage;
    case CommandLine::Action::ExportPdf:
    case CommandLine::Action::Check: {
        // Both need only the record and the sheets: no window library. Qt
        // sees no argument but the program's name: the command line refused
        // Qt's options here, and a record named after one ("--", "-reverse")
        // must not be taken for it.
        PrepareHeadless();
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        return RunRecords(command, command.action == CommandLine::Action::Check ? RunCheck : RunExport);
    }
    case CommandLine::Action::Print: {
        PrepareHeadless();
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        const auto print = reinterpret_cast<RunPrintEntry>(UiEntry(BLANKIR_UI_RUN_PRINT));
        return print ? print(&command) : kExitFailed;
    }
    case CommandLine::Action::RunWindow: break;
    }
    if (const std::optional<QString> missing = MissingDisplay(argc, argv))
        return FailCommand(*missing);
    const auto runWindow = reinterpret_cast<RunWindowEntry>(UiEntry(BLANKIR_UI_RUN_WINDOW));
    return runWindow ? runWindow(&argc, argv, &command) : kExitFailed;
}
