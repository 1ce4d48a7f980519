#pragma once

struct ApplicantRecord;
class UserDialogs;

// Shows the program's main window over `record` and returns when it closes.
int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs);
