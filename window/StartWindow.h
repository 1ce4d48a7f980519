#pragma once

struct ApplicantRecord;
class UserDialogs;

#include <QString>

#include <memory>

class QApplication;
class QTranslator;

// Shows the program's main window over `record` and returns when it closes.
// A non-empty `fileToLoad` is loaded at once, as if chosen through "Загрузить".
int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs, const QString &fileToLoad = {});

// Keeps every window's caption exactly as the program sets it, without the
// application's name after it.
void UsePlainCaptions();

// Loads Qt's own Russian texts (standard buttons, the file and print dialogs)
// into `translator` and installs it; false when the catalogue is missing.
bool InstallQtRussian(QTranslator &translator);

// The settings (the recent records, the last folder) go to the program's own
// folder, ~/.config/blankir/: without an organisation name Qt put them in
// "Unknown Organization". What an earlier version left there is read once,
// when the program's own settings do not exist yet.
void UseOwnSettingsFolder();
// The window's application object, in Russian whatever LANG says: Qt's
// system locale (the file dialog's sizes and dates, the print dialog's
// numbers) and its default locale are Russian, while the C library keeps the
// environment's locale and its encoding. Call instead of constructing a
// QApplication.
std::unique_ptr<QApplication> NewRussianApplication(int &argc, char **argv);
