#include "StartWindow.h"

#include "MainDialog.h"
#include "UserDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

bool InstallQtRussian(QTranslator &translator)
{
    if (!translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs, const QString &fileToLoad)
{
    // Qt's own texts in Russian, like everything else the clerk reads.
    QTranslator qtTexts;
    InstallQtRussian(qtTexts);

    MainDialog window(record, dialogs);
    // Qt's dialogs belong over the window, so that they stay on top of it.
    auto *qtDialogs = dynamic_cast<QtUserDialogs *>(&dialogs);
    if (qtDialogs)
        qtDialogs->SetParent(&window);
    if (!fileToLoad.isEmpty())
        QTimer::singleShot(0, &window, [&] { window.LoadChosenFile(fileToLoad); });
    const int result = window.exec();
    if (qtDialogs)
        qtDialogs->SetParent(nullptr);
    return result;
}
