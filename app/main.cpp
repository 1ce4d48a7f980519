/*
 * Sets up the Qt application and its names, then runs the main window over a new record until it
 * closes.
 */
#include "ApplicantRecord.h"
#include "StartWindow.h"
#include "UserDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before RunMainWindow, whose QSettings finds its file by this name.
    QApplication::setApplicationName(QStringLiteral("blankir"));
    QApplication::setApplicationDisplayName(QStringLiteral("Бланкир"));
    QApplication::setApplicationVersion(QStringLiteral(BLANKIR_VERSION));

    ApplicantRecord record;
    QtUserDialogs dialogs;
    RunMainWindow(record, dialogs);
    return 0;
}
