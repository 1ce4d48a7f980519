// What libblankir-ui offers the program (see UiLibrary.h).
#include "cli/Commands.h"
#include "cli/UiLibrary.h"
#include "record/ApplicantRecord.h"
#include "window/StartWindow.h"
#include "window/UserDialogs.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int BlankirRunWindow(int *argc, char **argv, const CommandLine *command)
{
    const std::unique_ptr<QApplication> app = NewRussianApplication(*argc, argv);
    ApplicantRecord record;
    QtUserDialogs dialogs;
    RunMainWindow(record, dialogs, command->recordPath);
    return 0;
}

extern "C" Q_DECL_EXPORT int BlankirRunPrint(const CommandLine *command)
{
    return RunPrintRecords(*command);
}

// The entries must keep the types the program calls them through.
static_assert(std::is_same_v<decltype(&BlankirRunWindow), RunWindowEntry>);
static_assert(std::is_same_v<decltype(&BlankirRunPrint), RunPrintEntry>);
