// A plain window until the data-entry pages exist: it prints the record as it stands.
#include "StartWindow.h"

#include "ApplicantRecord.h"
#include "UserDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int RunMainWindow(ApplicantRecord &record, UserDialogs &dialogs, const QString &)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Бланкир"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Анкета на загранпаспорт"), &window));
    auto *buttons = new QDialogButtonBox(&window);
    QPushButton *print = buttons->addButton(QStringLiteral("Печать"), QDialogButtonBox::ActionRole);
    QPushButton *quit = buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    ResetRecord(record);
    QObject::connect(print, &QPushButton::clicked, &window, [&] {
        const PrintOutcome outcome = PrintAllForms(record, dialogs, SystemClockNow);
        for (const JobOutcome *job : {&outcome.portrait, &outcome.landscape})
            if (job->state == JobOutcome::State::Failed)
                dialogs.ShowError(QStringLiteral("Печать"), job->error);
    });
    QObject::connect(quit, &QPushButton::clicked, &window, [&] {
        if (dialogs.ConfirmExit())
            window.accept();
    });
    return window.exec();
}
