#include "window/StartWindow.h"

#include "window/Drafts.h"
#include "window/MainDialog.h"
#include "window/UserDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

#include <clocale>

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
    KeepPrivate(own);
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

std::unique_ptr<QApplication> NewRussianApplication(int &argc, char **argv)
{
    // Qt takes its system locale from LC_ALL, LC_TIME and the like, read as
    // the application object starts, and hands the same variables to the C
    // library. A machine without the C library's Russian locale (only C.UTF-8,
    // say) would refuse them there, leaving the plain C locale and ASCII; so
    // the C library takes the environment's locale first, and Qt's attempt
    // with LC_ALL=ru_RU.UTF-8, failing, leaves it as it is. Where it works, the
    // C library is put back to the environment's locale afterwards.
    std::setlocale(LC_ALL, "");
    const bool hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray lcAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    auto app = std::make_unique<QApplication>(argc, argv);
    static_cast<void>(QLocale::system()); // read now, while LC_ALL says Russian
    if (hadLcAll)
        qputenv("LC_ALL", lcAll);
    else
        qunsetenv("LC_ALL");
    std::setlocale(LC_ALL, "");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return app;
}
