#include "UserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

const QString kFilter = QStringLiteral("VKT Files (*.vkt)");

QString Sheets(int count)
{
    const int lastTwo = count % 100, last = count % 10;
    const char16_t *word = u"листов";
    if (last == 1 && lastTwo != 11)
        word = u"лист";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = u"листа";
    return QString::number(count) + u' ' + QString::fromUtf16(word);
}

} // namespace

QString PrintDialogTitle(PrintJobKind job, int sheets)
{
    const bool portrait = job == PrintJobKind::Portrait;
    return QStringLiteral("Печать %1 из 2: %2 (%3, %4)")
        .arg(portrait ? 1 : 2)
        .arg(JobTitle(job), Sheets(sheets), portrait ? QStringLiteral("книжная") : QStringLiteral("альбомная"));
}

bool QtUserDialogs::PrintersInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::unique_ptr<QPrinter> QtUserDialogs::ChoosePrinter(PrintJobKind job, int sheets)
{
    // A new printer each time: the second dialog starts on the default printer,
    // whatever was chosen for the first job.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent_);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // Both dialogs look alike; the title says which job this one prints, so
    // the second is not taken for a repeat and cancelled.
    dialog.setWindowTitle(PrintDialogTitle(job, sheets));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

std::optional<QString> QtUserDialogs::AskOpenPath()
{
    QFileDialog dialog(parent_, QString(), lastFolder_, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> QtUserDialogs::AskSavePath()
{
    QFileDialog dialog(parent_, QString(), lastFolder_, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    // QFileDialog asks before replacing an existing file unless told not to.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

bool QtUserDialogs::ConfirmExit()
{
    // A plain question without an icon. "Нет" is the default: Enter pressed
    // by mistake must not throw away unsaved work.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Выход из программы"),
                    QStringLiteral("В форме могут находиться несохраненные данные. "
                                   "Вы действительно хотите выйти из программы?"),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtUserDialogs::ShowError(const QString &title, const QString &message)
{
    QMessageBox::critical(parent_, title, message);
}

bool QtUserDialogs::KeepIncompleteLoad(const QString &path, int firstMissingLine)
{
    return QMessageBox::question(parent_, QStringLiteral("Загрузка"),
                                 QStringLiteral("Файл «%1» неполный: он обрывается перед строкой %2.\n\n"
                                                "Оставить то, что удалось загрузить? "
                                                "«Нет» вернёт данные, которые были в форме до загрузки.")
                                     .arg(path)
                                     .arg(firstMissingLine),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}
