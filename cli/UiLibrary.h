#pragma once

// The window and printing live in a private library, libblankir-ui, which the
// program loads only when it needs them: the PDF export, help and mistakes
// then start without Widgets, PrintSupport and CUPS, each of which costs time
// and memory at every start.

struct CommandLine;

// The entry points the library offers, found by these names.
#define BLANKIR_UI_RUN_WINDOW "BlankirRunWindow"
#define BLANKIR_UI_RUN_PRINT "BlankirRunPrint"

extern "C" {
// The main window, loading the command's record first; returns when it closes.
// Makes the application object itself.
using RunWindowEntry = int (*)(int *argc, char **argv, const CommandLine *command);
// RunPrint: needs the QGuiApplication that the caller made.
using RunPrintEntry = int (*)(const CommandLine *command);
}

// In the program: the entry `name` of the library, or nullptr after the reason
// has been written to standard error.
void *UiEntry(const char *name);
