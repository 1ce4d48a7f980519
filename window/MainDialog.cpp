#include "window/MainDialog.h"

#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "pages/Accessibility.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "pages/FieldPages.h"
#include "pages/ListPages.h"
#include "pages/NoteMarks.h"
#include "pages/Templates.h"
#include "print/PrintJobs.h"
#include "record/ApplicantRecord.h"
#include "record/RecordFile.h"
#include "window/PreviewWindow.h"
#include "window/TabAccessibility.h"
#include "window/UserDialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

#include <iterator>

namespace {

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        // Read as the PNG they are: a reader left to tell the format by itself
        // loads every image format plugin to ask it first, which holds up the
        // window.
        QImageReader reader(QStringLiteral(":/icons/blankir-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

template<class P> Page *MakePage(ApplicantRecord &record, QWidget *parent)
{
    return new P(record, parent);
}

struct TabDescriptor {
    QStringView caption; // on a list's tab, the word before the count
    Page *(*make)(ApplicantRecord &record, QWidget *parent);
    // A list's tab counts its entries.
    int (ApplicantRecord::*count)() const = nullptr;
};

// In the order of Tab.
constexpr TabDescriptor kTabs[] = {
    {u"Персональные данные", &MakePage<PersonalPage>},
    {u"Документ", &MakePage<DocumentPage>},
    {u"Загран-паспорт", &MakePage<ForeignPassportPage>},
    {u"Дети", &MakePage<ChildrenPage>, &ApplicantRecord::ChildCount},
    {u"Места работы", &MakePage<WorkPlacesPage>, &ApplicantRecord::WorkPlaceCount},
};
static_assert(std::size(kTabs) == size_t(Tab::WorkPlaces) + 1);

QString TabCaption(const TabDescriptor &tab, int count)
{
    const QString word = tab.caption.toString();
    if (!tab.count)
        return word;
    return count != 0 ? QStringLiteral("%1: %2").arg(word).arg(count) : QStringLiteral("%1: нет").arg(word);
}

QString TabCaption(const TabDescriptor &tab, const ApplicantRecord &record)
{
    return TabCaption(tab, tab.count ? (record.*tab.count)() : 0);
}

// The record file a drag carries: one local file named *.vkt.
QString DroppedRecordFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).suffix().compare(u"vkt", Qt::CaseInsensitive) == 0 ? path : QString();
}

} // namespace

MainDialog::MainDialog(ApplicantRecord &record, UserDialogs &dialogs, QWidget *parent)
    : QDialog(parent), record_(record), dialogs_(dialogs), appIcon_(AppIcon())
{
    InstallTabAccessibility();
    InstallAccessibility();
    setWindowTitle(kMainTemplate.caption.toString());
    setWindowIcon(appIcon_);
    const DialogUnits units = TemplateUnits(font());
    // Opens at the template's size, and no smaller; an enlarged window gives
    // the room to the page and its list.
    templateSize_ = units.SizeOf(kMainTemplate.frame);
    resize(templateSize_);
    setMinimumSize(templateSize_);
    BuildControls(this, kMainTemplate, units);
    templateTabArea_ = units.ToPixels(FindControlTemplate(kMainTemplate, MainId::Tabs)->rect);
    tabArea_ = templateTabArea_;
    for (MainId id : {MainId::Print, MainId::Save, MainId::Load, MainId::Exit, MainId::Preview})
        if (auto *button = FindControl<QPushButton>(this, id))
            templateButtons_.emplace_back(button, button->pos());

    ResetRecord(record_);
    stored_ = record_;

    tabs_ = FindControl<QTabBar>(this, MainId::Tabs);
    for (const TabDescriptor &tab : kTabs)
        tabs_->addTab(TabCaption(tab, record_));
    tabs_->resize(tabArea_.width(), tabs_->sizeHint().height());
    CreateSelectedPage();

    connect(tabs_, &QTabBar::currentChanged, this, &MainDialog::OnTabChanged);
    connect(FindControl<QPushButton>(this, MainId::Print), &QPushButton::clicked, this, &MainDialog::OnPrint);
    connect(FindControl<QPushButton>(this, MainId::Load), &QPushButton::clicked, this, &MainDialog::OnLoad);
    connect(FindControl<QPushButton>(this, MainId::Save), &QPushButton::clicked, this, &MainDialog::OnSave);
    connect(FindControl<QPushButton>(this, MainId::Exit), &QPushButton::clicked, this, &MainDialog::reject);
    connect(FindControl<QPushButton>(this, MainId::Preview), &QPushButton::clicked, this, &MainDialog::OnPreview);

    // The buttons' mnemonics (Alt and the underlined letter) come with their
    // texts; these are the keys other programs use for the same actions.
    const auto addButtonKey = [this](const QKeySequence &keys, MainId button) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, button] { FindControl<QPushButton>(this, button)->click(); });
    };
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_S), MainId::Save);
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_O), MainId::Load);
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_P), MainId::Print);

    setAcceptDrops(true);

    // The tabs take no keyboard focus (as in the template); these keys change
    // the tab from anywhere in the window, as in other tabbed programs.
    const auto addTabKey = [this](const QKeySequence &keys, int step) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] { SelectNeighbourTab(step); });
    };
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);

    currentPage_->FocusFirstControl();
}

void MainDialog::CommitCurrentPage()
{
    if (!currentPage_)
        return;
    currentPage_->Commit();
    delete currentPage_;
    currentPage_ = nullptr;
}

void MainDialog::CreateSelectedPage()
{
    delete currentPage_; // only if a caller broke the commit-then-create pairing
    currentPage_ = nullptr;
    const int index = tabs_->currentIndex();
    if (index < 0 || index >= int(std::size(kTabs)))
        return;
    RefreshListCaptions();
    currentPage_ = kTabs[index].make(record_, this);
    // A screen reader names the page by its tab.
    currentPage_->setAccessibleName(kTabs[index].caption.toString());
    // Rows added or deleted change the count on the tab at once.
    if (auto *list = qobject_cast<ListPage *>(currentPage_))
        connect(list, &ListPage::RowCountChanged, this,
                [this, index](int rows) { tabs_->setTabText(index, TabCaption(kTabs[index], rows)); });
    // A record file dropped on an edit loads, as on the rest of the window,
    // instead of turning into a line of text.
    for (QLineEdit *edit : currentPage_->findChildren<QLineEdit *>())
        edit->installEventFilter(this);
    templatePage_ = currentPage_->geometry();
    LayOut();
    currentPage_->show();
    // The page's frame reaches a little into the row of tabs when the tabs are
    // taller than the template allowed for; the tabs stay on top and clickable.
    tabs_->raise();
    // The focus was lost with the old page if it was on one of its controls.
    if (isVisible() && !focusWidget())
        currentPage_->FocusFirstControl();
    update();
}

void MainDialog::LayOut()
{
    const QSize grown = (size() - templateSize_).expandedTo(QSize(0, 0));
    tabArea_ = templateTabArea_.adjusted(0, 0, grown.width(), grown.height());
    if (tabs_)
        tabs_->resize(tabArea_.width(), tabs_->sizeHint().height());
    if (currentPage_ && templatePage_.isValid())
        currentPage_->setGeometry(templatePage_.adjusted(0, 0, grown.width(), grown.height()));
    // The buttons stay under the page, the row as a whole centred as before.
    for (const auto &[button, at] : templateButtons_)
        button->move(at + QPoint(grown.width() / 2, grown.height()));
    update();
}

void MainDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void MainDialog::RefreshListCaptions()
{
    for (int i = 0; i < int(std::size(kTabs)); ++i)
        if (kTabs[i].count)
            tabs_->setTabText(i, TabCaption(kTabs[i], record_));
}

void MainDialog::OnTabChanged()
{
    // A screen reader says the new page's name only when it can compare the
    // field the focus comes to with a live one it left; the field left goes
    // with its page. The row of tabs holds the focus in between (a reader
    // takes it silently, as it cannot be tabbed to).
    if (currentPage_ && currentPage_->isAncestorOf(focusWidget()))
        tabs_->setFocus(Qt::OtherFocusReason);
    CommitCurrentPage();
    CreateSelectedPage();
    if (currentPage_)
        currentPage_->FocusFirstControl();
}

void MainDialog::SelectNeighbourTab(int step)
{
    const int count = tabs_->count();
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

void MainDialog::OnSave()
{
    CommitCurrentPage();
    CreateSelectedPage();
    const std::optional<QString> path = dialogs_.AskSavePath(recordFile_);
    if (!path)
        return;
    const Result<> saved = WriteRecordFile(*path, record_);
    if (!saved) {
        dialogs_.ShowError(QStringLiteral("Сохранение"),
                           QStringLiteral("Не удалось сохранить «%1»: %2.").arg(*path, saved.Error().Text()));
        return;
    }
    recordFile_ = *path;
    stored_ = record_;
    Q_EMIT RecordStored();
    dialogs_.RememberRecordFile(*path);
}

void MainDialog::OnLoad()
{
    const std::optional<QString> path = dialogs_.AskOpenPath();
    if (!path)
        return; // the page stays as it is, its edits not yet committed
    LoadChosenFile(*path);
}

void MainDialog::LoadChosenFile(const QString &path)
{
    if (HasUnsavedChanges() && !dialogs_.ConfirmReplaceUnsaved())
        return;
    CommitCurrentPage();
    const ApplicantRecord before = record_;
    const Result<RecordLoad> loaded = ReadRecordFile(path, record_);
    // A record from a file is checked whole: what it lacks is shown at once.
    if (loaded)
        RevealAllNotes(this);
    CreateSelectedPage();
    if (!loaded) {
        dialogs_.ShowError(QStringLiteral("Загрузка"),
                           QStringLiteral("Не удалось загрузить «%1»: %2.").arg(path, loaded.Error().Text()));
        return;
    }
    // A file that breaks off loads up to the break; the clerk decides, with
    // what it held in view behind the question, whether that is better than
    // what the form held before.
    // A file that looks like no record at all (a letter saved as .vkt) gets
    // the stronger question in place of the one about a file cut short.
    const RecordLoad &load = loaded.Value();
    const bool keep = !load.doubt.isEmpty()
        ? dialogs_.KeepUnlikelyRecord(path, load.doubt, record_)
        : load.Complete() || dialogs_.KeepIncompleteLoad(path, load.firstMissingLine, record_);
    if (!keep) {
        CommitCurrentPage();
        record_ = before;
        CreateSelectedPage();
        return;
    }
    recordFile_ = path;
    stored_ = record_;
    Q_EMIT RecordStored();
    dialogs_.RememberRecordFile(path);
    // Said before any edit of the window writes its cut text back.
    if (const QString cut = LongTextsNotice(path, TextsLongerThan(record_, kWindowTextLength)); !cut.isEmpty())
        dialogs_.ShowNotice(QStringLiteral("Загрузка"), cut);
    if (loaded.Value().fromUtf8)
        dialogs_.ShowNotice(QStringLiteral("Загрузка"), Utf8LoadNotice(path, loaded.Value().unstorable));
}

ApplicantRecord MainDialog::TypedRecord() const
{
    ApplicantRecord typed = record_;
    if (currentPage_)
        currentPage_->StoreInto(typed);
    return typed;
}

void MainDialog::RestoreRecord(const ApplicantRecord &record, const QString &file)
{
    CommitCurrentPage();
    record_ = record;
    CreateSelectedPage();
    recordFile_ = file;
}

QString MainDialog::Utf8LoadNotice(const QString &path, const QString &unstorable)
{
    QString notice = QStringLiteral("Файл «%1» записан в кодировке UTF-8. "
                                    "Программа сохраняет анкеты в кодировке Windows-1251, "
                                    "и при сохранении он будет записан в ней.")
                         .arg(path);
    if (!unstorable.isEmpty()) {
        QStringList characters;
        for (qsizetype i = 0; i < unstorable.size(); ++i) {
            const bool pair = unstorable.at(i).isHighSurrogate() && i + 1 < unstorable.size();
            characters.append(QStringLiteral("«%1»").arg(unstorable.mid(i, pair ? 2 : 1)));
            if (pair)
                ++i;
        }
        notice += QStringLiteral("\n\nЭтих знаков в Windows-1251 нет, при сохранении каждый из них станет "
                                 "знаком «?»: %1.")
                      .arg(characters.join(QStringLiteral(", ")));
    }
    return notice;
}

namespace {

// A record file is taken as a copy, whatever the drag proposes: a file
// manager that honours a move would delete the clerk's file once loaded.
bool AcceptAsCopy(QDropEvent *event)
{
    if (DroppedRecordFile(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void MainDialog::dragEnterEvent(QDragEnterEvent *event)
{
    AcceptAsCopy(event);
}

void MainDialog::dropEvent(QDropEvent *event)
{
    if (!AcceptAsCopy(event))
        return;
    LoadChosenFile(DroppedRecordFile(event->mimeData()));
}

bool MainDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (AcceptAsCopy(static_cast<QDropEvent *>(event)))
            return true;
        break;
    case QEvent::Drop:
        if (!DroppedRecordFile(static_cast<QDropEvent *>(event)->mimeData()).isEmpty()) {
            dropEvent(static_cast<QDropEvent *>(event));
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

bool MainDialog::ConfirmPaperFit()
{
    if (fitSeen_)
        return true;
    CommitCurrentPage();
    CreateSelectedPage();
    const std::vector<FitFinding> losses = CheckFit(record_, SystemClockNow);
    if (losses.empty())
        return true;
    QStringList lines;
    for (const FitFinding &loss : losses)
        lines << loss.Text();
    switch (dialogs_.AskPrintDespiteLoss(lines)) {
    case LossAnswer::PrintAnyway: return true;
    case LossAnswer::Preview: OnPreview(); return false;
    case LossAnswer::Cancel: return false;
    }
    return false;
}

PreviewWindow *MainDialog::Preview() const
{
    return preview_;
}

void MainDialog::OnPreview()
{
    RevealAllNotes(this);
    CommitCurrentPage();
    CreateSelectedPage();
    delete preview_;
    preview_ = new PreviewWindow(
        record_, dialogs_, SystemClockNow,
        [this] {
            fitSeen_ = true;
            OnPrint();
            fitSeen_ = false;
        },
        this);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal: the record cannot change under the pages shown.
    preview_->open();
}

void MainDialog::OnPrint()
{
    RevealAllNotes(this);
    if (!ConfirmPaperFit())
        return;
    CommitCurrentPage();
    CreateSelectedPage();
    const QString title = QStringLiteral("Печать");
    // Told before any dialog: what would come out is not worth choosing a
    // printer for.
    if (const Result<> face = CheckSheetFace(); !face) {
        dialogs_.ShowError(title, QStringLiteral("Бланки не напечатаны: %1.").arg(face.Error().Text()));
        return;
    }
    if (!dialogs_.PrintersInstalled() && dialogs_.PrintServiceDown()) {
        dialogs_.ShowError(title,
                           QStringLiteral("Служба печати (CUPS) не работает, и принтеры недоступны. "
                                          "Запустите её или попросите об этом администратора; бланки можно "
                                          "записать в файл PDF кнопкой «Сохранить в PDF…» в окне «Просмотр»."));
        return;
    }
    if (!dialogs_.PrintersInstalled()) {
        dialogs_.ShowError(title,
                           QStringLiteral("В системе не установлено ни одного принтера, печатать не на чем. "
                                          "Установите принтер в настройках системы; бланки можно также "
                                          "записать в файл PDF: blankir --export-pdf ВЫХОД.pdf ФАЙЛ.vkt."));
        return;
    }
    // Each job's failure is told as soon as it happens, before the next dialog.
    bool portraitSent = false;
    for (const PrintJobKind job : kJobs) {
        const JobReport report = PrintJob(record_, dialogs_, job, SystemClockNow);
        if (report.result) {
            portraitSent = portraitSent || (job == PrintJobKind::Portrait && report.result.Value() == JobEnd::Printed);
            continue;
        }
        QString message = QStringLiteral("Не удалось напечатать «%1» на «%2»: %3.")
                              .arg(JobTitle(job), report.printer, report.result.Error().Text());
        if (portraitSent)
            message += QStringLiteral(" Сведения и заявление уже отправлены на печать: не печатайте их ещё раз.");
        dialogs_.ShowError(title, message);
    }
}

void MainDialog::reject()
{
    if (dialogs_.ConfirmExit()) {
        exitConfirmed_ = true;
        QDialog::reject();
    }
}

void MainDialog::paintEvent(QPaintEvent *)
{
    // The tab bar draws only the tabs; the frame of the page area below them
    // is the window's, drawn as Qt's own tab widget draws it.
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    const QRect tabs = tabs_->geometry();
    frame.rect = QRect(tabArea_.left(), tabs.bottom() + 1 - overlap, tabArea_.width(),
                       tabArea_.bottom() - tabs.bottom() + overlap);
    frame.tabBarSize = tabs.size();
    frame.tabBarRect = tabs;
    frame.selectedTabRect = tabs_->tabRect(tabs_->currentIndex()).translated(tabs.topLeft());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}
