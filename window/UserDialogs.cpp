#include "window/UserDialogs.h"

#include "print/Spooler.h"
#include "record/ApplicantRecord.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

const QString kFilter = QStringLiteral("VKT Files (*.vkt)");
const QString kRecentKey = QStringLiteral("recentRecords");
const QString kFolderKey = QStringLiteral("lastFolder");
// The printer printed on last, where the next Print starts.
const QString kPrinterKey = QStringLiteral("lastPrinter");

// The recent records' folders, for the file dialog's list of places.
QStringList RecentFolders(const RecentRecords &recent)
{
    QStringList folders;
    for (const QString &file : recent.Files()) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// Qt's own file dialog opens small, its columns cut («58…ты» for a size):
// wide enough for the name, size, type and date on a 1024 x 768 screen, the
// columns after the name as wide as their texts.
void SizeFileDialog(QFileDialog &dialog)
{
    const QScreen *screen = dialog.screen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(40, 80) : QSize(900, 560);
    dialog.resize(QSize(900, 560).boundedTo(room).expandedTo(dialog.minimumSizeHint()));
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

// The file the clerk chose, once the window under the dialog has the focus
// again. What follows a file dialog is often a question (replace what was
// typed?) or an error: it is shown over the window, not over the dialog
// still closing. The window system's focus is what is waited for (a few
// milliseconds, a second at most): QApplication::activeWindow() is not set
// again when the focus comes back while the closing dialog still blocks the
// window.
std::optional<QString> ChosenFile(QFileDialog &dialog, QWidget *parent)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    if (parent && parent->window()->windowHandle()) {
        const QDeadlineTimer deadline(1000);
        while (QGuiApplication::focusWindow() != parent->window()->windowHandle() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return dialog.selectedFiles().constFirst();
}

QString GonePrinterNotice(const QString &gone, const QString &instead, bool insteadIsDefault)
{
    QString text = QStringLiteral("Принтер «%1», на котором печатали в прошлый раз, больше не установлен").arg(gone);
    if (!instead.isEmpty())
        text += (insteadIsDefault ? QStringLiteral("; выбран принтер по умолчанию «%1»")
                                  : QStringLiteral("; выбран принтер «%1»"))
                    .arg(instead);
    return text + u'.';
}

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

void RecentRecords::Remember(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = Files();
    files.removeAll(absolute);
    files.prepend(absolute);
    settings_.setValue(kRecentKey, files.mid(0, kMaxFiles));
    settings_.setValue(kFolderKey, QFileInfo(absolute).absolutePath());
    KeepPrivate(settings_);
}

void KeepPrivate(QSettings &settings)
{
    // The list names the clerk's applicants' files: the clerk's alone. A
    // settings file once closed stays so, since it is replaced keeping its mode.
    settings.sync();
    if (QFileInfo(settings.fileName()).isFile())
        QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QStringList RecentRecords::Files() const
{
    return settings_.value(kRecentKey).toStringList();
}

QString RecentRecords::LastFolder() const
{
    return settings_.value(kFolderKey).toString();
}

namespace {

QString LoadedSummary(const ApplicantRecord &loaded)
{
    const QString name = loaded.surname.isEmpty() && loaded.givenName.isEmpty()
        ? QStringLiteral("без фамилии и имени")
        : QStringLiteral("«%1»").arg(QStringList{loaded.surname, loaded.givenName}.join(u' ').trimmed());
    return QStringLiteral("Загружено: заявитель %1, детей — %2, мест работы — %3.")
        .arg(name)
        .arg(loaded.ChildCount())
        .arg(loaded.WorkPlaceCount());
}

} // namespace

QString IncompleteLoadQuestion(const QString &path, int firstMissingLine, const ApplicantRecord &loaded)
{
    return QStringLiteral("Файл «%1» неполный: он обрывается перед строкой %2.\n\n%3\n\n"
                          "Оставить то, что удалось загрузить? "
                          "«Нет» вернёт данные, которые были в форме до загрузки.")
        .arg(path)
        .arg(firstMissingLine)
        .arg(LoadedSummary(loaded));
}

QString UnlikelyRecordQuestion(const QString &path, const QString &doubt, const ApplicantRecord &loaded)
{
    return QStringLiteral("Файл «%1», похоже, вовсе не анкета: %2. Его строки разложены по полям формы "
                          "наугад.\n\n%3\n\n"
                          "Всё равно оставить загруженное? "
                          "«Нет» вернёт данные, которые были в форме до загрузки.")
        .arg(path, doubt, LoadedSummary(loaded));
}

QString ApplicantFileName(const ApplicantRecord &record)
{
    QString name = (record.surname.trimmed() + u' ' + record.givenName.trimmed()).trimmed();
    for (QChar bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(bad, u'_');
    return name;
}

QString LongTextsNotice(const QString &path, const std::vector<FieldRef> &fields)
{
    if (fields.empty())
        return {};
    // A pasted document may make hundreds: the first few name the kind.
    constexpr size_t kNamed = 10;
    QStringList named;
    for (size_t i = 0; i < std::min(fields.size(), kNamed); ++i)
        named << fields[i].Describe();
    QString list = named.join(QStringLiteral("; "));
    if (fields.size() > kNamed)
        list += QStringLiteral(" и ещё %1").arg(fields.size() - kNamed);
    return QStringLiteral("В файле «%1» есть тексты длиннее %2 знаков, а поле окна держит не больше %2: %3.\n\n"
                          "При сохранении из окна эти тексты будут обрезаны до %2 знаков.")
        .arg(path)
        .arg(kWindowTextLength)
        .arg(list);
}

QString PrintDialogTitle(PrintJobKind job, int sheets)
{
    const bool portrait = job == PrintJobKind::Portrait;
    return QStringLiteral("Печать %1 из 2: %2 (%3, %4)")
        .arg(portrait ? 1 : 2)
        .arg(JobTitle(job), Sheets(sheets), portrait ? QStringLiteral("книжная") : QStringLiteral("альбомная"));
}

int WidthForTitle(const QString &title, const QFont &font)
{
    // Window managers draw titles a little larger and bolder than the text
    // of the window, beside an icon and three buttons.
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() > 0 ? titleFont.pointSizeF() * 1.15 : 11);
    return QFontMetrics(titleFont).horizontalAdvance(title) + 160;
}

QString LossQuestion(const QStringList &losses)
{
    constexpr int kShown = 5;
    QString text = QStringLiteral("Сократите эти тексты или посмотрите, как выйдут бланки:");
    for (const QString &line : losses.mid(0, kShown))
        text += QStringLiteral("\n• ") + line;
    if (losses.size() > kShown)
        text += QStringLiteral("\n…и ещё %1 (все — в подробностях и в окне «Просмотр»)").arg(losses.size() - kShown);
    return text;
}

bool QtUserDialogs::PrintersInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool QtUserDialogs::PrintServiceDown()
{
    return !Spooler::ServerAnswers();
}

std::unique_ptr<QPrinter> QtUserDialogs::ChoosePrinter(PrintJobKind job, int sheets)
{
    // The landscape job starts from the portrait job's choice: started on the
    // default printer again, an Enter sent the request, passport data and
    // all, to a queue the clerk had just turned away from.
    std::optional<PrinterChoice> carried = std::exchange(portraitChoice_, std::nullopt);
    if (job == PrintJobKind::Portrait)
        carried.reset();
    QSettings settings;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString wanted = carried ? carried->printer : settings.value(kPrinterKey).toString();
    if (const QStringList installed = QPrinterInfo::availablePrinterNames(); installed.contains(wanted)) {
        // Only a name known to be installed: Qt takes any other quietly for the default.
        printer->setPrinterName(wanted);
    } else if (!wanted.isEmpty()) {
        const QString byDefault = QPrinterInfo::defaultPrinterName();
        const QString instead = byDefault.isEmpty() && !installed.isEmpty() ? installed.constFirst() : byDefault;
        if (!instead.isEmpty())
            printer->setPrinterName(instead);
        // Told once: the name is not looked for again. Told before the
        // dialog, so that an Enter pressed out of habit closes the notice,
        // not the dialog on a printer the clerk did not expect.
        settings.remove(kPrinterKey);
        KeepPrivate(settings);
        ShowNotice(QStringLiteral("Печать"), GonePrinterNotice(wanted, instead, instead == byDefault));
    }
    // The copies only within one Print: the next applicant may need fewer.
    if (carried)
        printer->setCopyCount(carried->copies);

    QPrintDialog dialog(printer.get(), parent_);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // Both dialogs look alike; the title says which job this one prints, so
    // the second is not taken for a repeat and cancelled.
    dialog.setWindowTitle(PrintDialogTitle(job, sheets));
    // Wide enough for the whole title: cut in the middle, the words that
    // tell the jobs apart were lost.
    dialog.resize(std::max(dialog.sizeHint().width(), WidthForTitle(dialog.windowTitle(), dialog.font())),
                  dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    if (printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty()) {
        settings.setValue(kPrinterKey, printer->printerName());
        KeepPrivate(settings);
        if (job == PrintJobKind::Portrait)
            portraitChoice_ = PrinterChoice{printer->printerName(), printer->copyCount()};
    }
    return printer;
}

// The folder is remembered only once a load or save has worked (see
// RememberRecordFile): a folder where saving failed, /proc say, must not be
// where the next dialog opens.
std::optional<QString> QtUserDialogs::AskOpenPath()
{
    QSettings settings;
    const RecentRecords recent(settings);
    QFileDialog dialog(parent_, QString(), recent.LastFolder(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    dialog.setHistory(RecentFolders(recent));
    SizeFileDialog(dialog);
    if (!recent.Files().isEmpty() && QFileInfo::exists(recent.Files().constFirst()))
        dialog.selectFile(recent.Files().constFirst());
    return ChosenFile(dialog, parent_);
}

std::optional<QString> QtUserDialogs::AskSavePath(const QString &proposed)
{
    QSettings settings;
    const RecentRecords recent(settings);
    // A bare name (a new applicant's) goes in the folder last used.
    const bool bare = !proposed.contains(u'/');
    QFileDialog dialog(parent_, QString(), bare ? recent.LastFolder() : QFileInfo(proposed).absolutePath(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("vkt"));
    dialog.setHistory(RecentFolders(recent));
    SizeFileDialog(dialog);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // QFileDialog asks before replacing an existing file unless told not to.
    return ChosenFile(dialog, parent_);
}

void QtUserDialogs::RememberRecordFile(const QString &path)
{
    QSettings settings;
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
    return box.exec() == QMessageBox::Yes;
}

bool QtUserDialogs::ConfirmReplaceUnsaved(Replacement by)
{
    // "Нет" is the default, as in the exit question: Enter must not throw
    // away what was typed.
    const bool load = by == Replacement::Load;
    QMessageBox box(QMessageBox::Question, load ? QStringLiteral("Загрузка") : QStringLiteral("Новая анкета"),
                    QStringLiteral("Заменить несохранённые данные?"), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setInformativeText(load ? QStringLiteral("Данные в форме изменены после последнего сохранения или загрузки "
                                                 "и будут заменены данными из файла.")
                                : QStringLiteral("Данные в форме изменены после последнего сохранения или загрузки "
                                                 "и будут заменены пустой анкетой."));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtUserDialogs::OpenHeldRecord(const QString &path, const QString &heldBy)
{
    Q_UNUSED(path);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Загрузка"), heldBy, QMessageBox::NoButton, parent_);
    box.setInformativeText(QStringLiteral("Если вы оба измените анкету, при сохранении вас спросят, чьи "
                                          "изменения оставить."));
    QPushButton *open = box.addButton(QStringLiteral("Открыть всё равно"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter must not open what a colleague is working on.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == open;
}

QString ChangedFileQuestion(const QString &path, const QString &change)
{
    return QStringLiteral("Файл «%1» изменился после того, как анкета была загружена или сохранена: %2. "
                          "Если заменить его, эти изменения пропадут.")
        .arg(QDir::toNativeSeparators(path), change);
}

ChangedFileAnswer QtUserDialogs::AskReplaceChangedFile(const QString &path, const QString &change)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Сохранение"), ChangedFileQuestion(path, change),
                    QMessageBox::NoButton, parent_);
    QPushButton *replace = box.addButton(QStringLiteral("Заменить"), QMessageBox::DestructiveRole);
    QPushButton *saveAs = box.addButton(QStringLiteral("Сохранить как…"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter must not throw away what somebody else saved.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace)
        return ChangedFileAnswer::Replace;
    if (box.clickedButton() == saveAs)
        return ChangedFileAnswer::SaveAs;
    return ChangedFileAnswer::Cancel;
}

void QtUserDialogs::ShowError(const QString &title, const QString &message)
{
    QMessageBox::critical(parent_, title, message);
}

void QtUserDialogs::ShowNotice(const QString &title, const QString &message)
{
    QMessageBox::information(parent_, title, message);
}

// Both questions default to "Нет": one Enter must not replace the form with
// whatever the file held.
bool QtUserDialogs::KeepIncompleteLoad(const QString &path, int firstMissingLine, const ApplicantRecord &loaded)
{
    return QMessageBox::question(parent_, QStringLiteral("Загрузка"),
                                 IncompleteLoadQuestion(path, firstMissingLine, loaded),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool QtUserDialogs::KeepUnlikelyRecord(const QString &path, const QString &doubt, const ApplicantRecord &loaded)
{
    return QMessageBox::warning(parent_, QStringLiteral("Загрузка"), UnlikelyRecordQuestion(path, doubt, loaded),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

DraftAnswer QtUserDialogs::AskAboutDraft(const QString &question, bool restorable)
{
    QMessageBox box(restorable ? QMessageBox::Question : QMessageBox::Warning, QStringLiteral("Черновик"), question,
                    QMessageBox::NoButton, parent_);
    QPushButton *restore
        = restorable ? box.addButton(QStringLiteral("Восстановить"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *remove = box.addButton(QStringLiteral("Удалить"), QMessageBox::DestructiveRole);
    QPushButton *later = box.addButton(QStringLiteral("Позже"), QMessageBox::RejectRole);
    // Enter never deletes the draft.
    box.setDefaultButton(restore ? restore : later);
    box.setEscapeButton(later);
    box.exec();
    if (restore && box.clickedButton() == restore)
        return DraftAnswer::Restore;
    if (box.clickedButton() == remove)
        return DraftAnswer::Remove;
    return DraftAnswer::Later;
}

LossAnswer QtUserDialogs::AskPrintDespiteLoss(const QStringList &losses)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Печать"),
                    QStringLiteral("Часть анкеты не поместится на бланки и не будет видна на бумаге."),
                    QMessageBox::NoButton, parent_);
    box.setInformativeText(LossQuestion(losses));
    box.setDetailedText(losses.join(u'\n'));
    QPushButton *print = box.addButton(QStringLiteral("Печатать всё равно"), QMessageBox::AcceptRole);
    QPushButton *preview = box.addButton(QStringLiteral("Просмотр"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(preview);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == print)
        return LossAnswer::PrintAnyway;
    if (box.clickedButton() == preview)
        return LossAnswer::Preview;
    return LossAnswer::Cancel;
}

std::optional<QString> QtUserDialogs::AskPdfPath(const QString &proposedName)
{
    QSettings settings;
    QFileDialog dialog(parent_, QStringLiteral("Сохранить в PDF"),
                       QDir(RecentRecords(settings).LastFolder()).filePath(proposedName),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    SizeFileDialog(dialog);
    const std::optional<QString> path = ChosenFile(dialog, parent_);
    if (!path)
        return std::nullopt;
    settings.setValue(QStringLiteral("lastFolder"), QFileInfo(*path).absolutePath());
    KeepPrivate(settings);
    return path;
}
