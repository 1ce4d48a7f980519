#include "app/StartWindow.h"

#include "app/Drafts.h"
#include "app/MainDialog.h"
#include "app/UserDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

bool InstallQtRussian(QTranslator &translator)
{
    if (!translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void UsePlainCaptions()
{
    // Qt appends the display name to every window's caption that does not
    // already end with it («Данные о ребенке — Бланкир»). The program's
    // captions are its own; the main window's is the name itself.
    QGuiApplication::setApplicationDisplayName(QString());
}

void UseOwnSettingsFolder()
{
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("blankir"));
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QCoreApplication::applicationName());
    QSettings own;
    if (QFileInfo::exists(own.fileName()) || !own.allKeys().isEmpty())
        return;
    const QSettings old(QStringLiteral("Unknown Organization"), QCoreApplication::applicationName());
    if (!QFileInfo::exists(old.fileName()))
        return;
    for (const QString &key : old.allKeys())
        own.setValue(key, old.value(key));
    own.sync();
}

int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs, const QString &fileToLoad)
{
    UseOwnSettingsFolder();
    // Qt's own texts in Russian, like everything else the clerk reads.
    QTranslator qtTexts;
    InstallQtRussian(qtTexts);
    UsePlainCaptions();

    MainDialog window(record, dialogs);
    // Qt's dialogs belong over the window, so that they stay on top of it.
    auto *qtDialogs = dynamic_cast<QtUserDialogs *>(&dialogs);
    if (qtDialogs)
        qtDialogs->SetParent(&window);
    DraftKeeper drafts(window, dialogs);
    QTimer::singleShot(0, &window, [&] {
        if (!fileToLoad.isEmpty())
            window.LoadChosenFile(fileToLoad);
        drafts.OfferLeftDrafts();
    });
    const int result = window.exec();
    // A deliberate exit leaves no draft to offer; anything else that ends the
    // window (the session ending) keeps it.
    if (window.ExitConfirmed())
        drafts.Discard();
    if (qtDialogs)
        qtDialogs->SetParent(nullptr);
    return result;
}
