/*
 * Puts the program's questions to the clerk as modal Qt dialogs and hands back plain answers. The
 * longer texts are put together by free functions that open no window. The file dialogs share
 * their memory through QSettings: RecentRecords keeps the latest record files and the last folder
 * there, and a dialog reads them afresh when it opens. A cancelled path or printer dialog gives
 * nullopt or a null pointer, which the caller has to test. The dialogs open over parent_, a plain
 * pointer, so SetParent must clear it before that window goes away.
 */
#include "app/UserDialogs.h"

#include "record/ApplicantRecord.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>

#include <algorithm>

namespace {

const QString kFilter = QStringLiteral("VKT Files (*.vkt)");
const QString kRecentKey = QStringLiteral("recentRecords");
const QString kFolderKey = QStringLiteral("lastFolder");

// The recent records' folders, for the file dialog's list of places.
QStringList RecentFolders(const RecentRecords &recent)
{
    // Folders keep the order of the files, so the one used last comes first: /a/1.vkt, /b/2.vkt
    // and /a/3.vkt give /a, /b.
    QStringList folders;
    for (const QString &file : recent.Files()) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// Picks the Russian plural by the last digits: 1 and 21 take «лист», 3 and 24 «листа», 5 and 20
// «листов». The teens are why the last two digits matter: 11, 12 and 112 end in 1 or 2 but take
// «листов».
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

// With a, b, c in the list, remembering b gives b, a, c, and a new d gives d, a, b, c; what goes
// beyond kMaxFiles drops off the old end.
void RecentRecords::Remember(const QString &path)
{
    // An absolute path still names the same file when the program is next started from another
    // folder, and lets removeAll find an earlier entry. Links are not resolved, so one file
    // reached by two paths takes two entries.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = Files();
    files.removeAll(absolute);
    files.prepend(absolute);
    settings_.setValue(kRecentKey, files.mid(0, kMaxFiles));
    settings_.setValue(kFolderKey, QFileInfo(absolute).absolutePath());
}

QStringList RecentRecords::Files() const
{
    // A key not stored yet reads as an empty list, so callers must test it before taking the first
    // file.
    return settings_.value(kRecentKey).toStringList();
}

QString RecentRecords::LastFolder() const
{
    return settings_.value(kFolderKey).toString();
}

QString IncompleteLoadQuestion(const QString &path, int firstMissingLine, const ApplicantRecord &loaded)
{
    // The placeholder is used only when both names are empty. With one of them empty the join
    // leaves a space at one end, which trimmed() drops: no surname and «Анна» give «Анна».
    const QString name = loaded.surname.isEmpty() && loaded.givenName.isEmpty()
        ? QStringLiteral("без фамилии и имени")
        : QStringLiteral("«%1»").arg(QStringList{loaded.surname, loaded.givenName}.join(u' ').trimmed());
    return QStringLiteral("Файл «%1» неполный: он обрывается перед строкой %2.\n\n"
                          "Загружено: заявитель %3, детей — %4, мест работы — %5.\n\n"
                          "Оставить то, что удалось загрузить? "
                          "«Нет» вернёт данные, которые были в форме до загрузки.")
        .arg(path)
        .arg(firstMissingLine)
        .arg(name)
        .arg(loaded.ChildCount())
        .arg(loaded.WorkPlaceCount());
}

QString LongTextsNotice(const QString &path, const std::vector<FieldRef> &fields)
{
    // An empty string tells the caller that there is nothing to report.
    if (fields.empty())
        return {};
    // A pasted document may make hundreds: the first few name the kind.
    constexpr size_t kNamed = 10;
    // With 12 fields, ten are described and « и ещё 2» follows; with exactly ten, nothing is
    // added.
    QStringList named;
    for (size_t i = 0; i < std::min(fields.size(), kNamed); ++i)
        named << fields[i].Describe();
    QString list = named.join(QStringLiteral("; "));
    if (fields.size() > kNamed)
        list += QStringLiteral(" и ещё %1").arg(fields.size() - kNamed);
    // One arg() call replaces every %2, so the limit is passed once for its three places in the
    // text.
    return QStringLiteral("В файле «%1» есть тексты длиннее %2 знаков, а поле окна держит не больше %2: %3.\n\n"
                          "При сохранении из окна эти тексты будут обрезаны до %2 знаков.")
        .arg(path)
        .arg(kWindowTextLength)
        .arg(list);
}

QString PrintDialogTitle(PrintJobKind job, int sheets)
{
    const bool portrait = job == PrintJobKind::Portrait;
    // The first arg() takes %1, the lowest marker, and the three strings then fill %2 to %4 in one
    // pass. Portrait is number 1 whichever dialog opens first, so a change in the order of
    // printing has to be made here too.
    return QStringLiteral("Печать %1 из 2: %2 (%3, %4)")
        .arg(portrait ? 1 : 2)
        .arg(JobTitle(job), Sheets(sheets), portrait ? QStringLiteral("книжная") : QStringLiteral("альбомная"));
}

bool QtUserDialogs::PrintersInstalled()
{
    // The names alone answer the question, without details being fetched for each printer.
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The caller owns the printer returned, which carries what was set in the dialog.
std::unique_ptr<QPrinter> QtUserDialogs::ChoosePrinter(PrintJobKind job, int sheets)
{
    // A new printer each time: the second dialog starts on the default printer,
    // whatever was chosen for the first job.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog keeps a plain pointer to the printer. Declared after it, the dialog is destroyed
    // first when the clerk cancels.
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

// The folder is remembered only once a load or save has worked (see
// RememberRecordFile): a folder where saving failed, /proc say, must not be
// where the next dialog opens.
std::optional<QString> QtUserDialogs::AskOpenPath()
{
    QSettings settings;
    // RecentRecords works through this QSettings object, so settings has to be declared first and
    // outlive it.
    const RecentRecords recent(settings);
    QFileDialog dialog(parent_, QString(), recent.LastFolder(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    dialog.setHistory(RecentFolders(recent));
    // The latest record is preselected only if it is still on disk. The test for an empty list
    // must come first, as constFirst() needs an element.
    if (!recent.Files().isEmpty() && QFileInfo::exists(recent.Files().constFirst()))
        dialog.selectFile(recent.Files().constFirst());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserDialogs::AskSavePath(const QString &proposed)
{
    QSettings settings;
    const RecentRecords recent(settings);
    // A record that already has a path starts in its own folder, a new one in the last folder
    // remembered.
    QFileDialog dialog(parent_, QString(),
                       proposed.isEmpty() ? recent.LastFolder() : QFileInfo(proposed).absolutePath(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix, such as "anketa", becomes "anketa.vkt".
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    dialog.setHistory(RecentFolders(recent));
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // QFileDialog asks before replacing an existing file unless told not to.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtUserDialogs::RememberRecordFile(const QString &path)
{
    QSettings settings;
    // Remember changes settings itself, not a copy; whatever is still unwritten is saved when
    // settings is destroyed at the end of this call.
    RecentRecords(settings).Remember(path);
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
    // Escape and closing the box count as No, so only Yes returns true.
    return box.exec() == QMessageBox::Yes;
}

void QtUserDialogs::ShowError(const QString &title, const QString &message)
{
    QMessageBox::critical(parent_, title, message);
}

void QtUserDialogs::ShowNotice(const QString &title, const QString &message)
{
    QMessageBox::information(parent_, title, message);
}

bool QtUserDialogs::KeepIncompleteLoad(const QString &path, int firstMissingLine, const ApplicantRecord &loaded)
{
    // Enter keeps what was loaded, while Escape or closing the box counts as No, and the form goes
    // back to its earlier data.
    return QMessageBox::question(parent_, QStringLiteral("Загрузка"),
                                 IncompleteLoadQuestion(path, firstMissingLine, loaded),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

LossAnswer QtUserDialogs::AskPrintDespiteLoss(const QStringList &losses)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Печать"),
                    QStringLiteral("Часть анкеты не поместится на бланки и не будет видна на бумаге."),
                    QMessageBox::NoButton, parent_);
    box.setInformativeText(QStringLiteral("Сократите эти тексты или посмотрите, как выйдут бланки:"));
    // One loss to a line, folded away until the clerk asks for details, so a long list does not
    // swell the box.
    box.setDetailedText(losses.join(u'\n'));
    QPushButton *print = box.addButton(QStringLiteral("Печатать всё равно"), QMessageBox::AcceptRole);
    QPushButton *preview = box.addButton(QStringLiteral("Просмотр"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter leads to the preview, so paper is spent only when the print button is chosen on
    // purpose.
    box.setDefaultButton(preview);
    box.setEscapeButton(cancel);
    // With buttons added by hand, the value exec() returns does not tell which was pressed;
    // clickedButton() does.
    box.exec();
    if (box.clickedButton() == print)
        return LossAnswer::PrintAnyway;
    if (box.clickedButton() == preview)
        return LossAnswer::Preview;
    // Whatever is neither printing nor preview, Escape included, ends as a cancel.
    return LossAnswer::Cancel;
}

std::optional<QString> QtUserDialogs::AskPdfPath(const QString &proposedName)
{
    QSettings settings;
    // With /forms as the last folder, anketa.pdf is proposed as /forms/anketa.pdf. If no folder is
    // remembered, QDir takes the empty path as the working folder.
    QFileDialog dialog(parent_, QStringLiteral("Сохранить в PDF"),
                       QDir(RecentRecords(settings).LastFolder()).filePath(proposedName),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    settings.setValue(QStringLiteral("lastFolder"), QFileInfo(path).absolutePath());
    return path;
}
