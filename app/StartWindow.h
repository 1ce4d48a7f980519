#pragma once

struct ApplicantRecord;
class UserDialogs;

#include <QString>

// Shows the program's main window over `record` and returns when it closes.
// A non-empty `fileToLoad` is loaded at once, as if chosen through "Загрузить".
int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs, const QString &fileToLoad = {});
