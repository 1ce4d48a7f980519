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
#include "pages/TextInput.h"
#include "print/PrintJobs.h"
#include "record/ApplicantRecord.h"
#include "record/CodePoints.h"
#include "record/RecordFile.h"
#include "window/PreviewWindow.h"
#include "window/TabAccessibility.h"
#include "window/UserDialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QTime>
#include <QTimer>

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

// The status line, in the dialog units of the template, below its buttons;
// the window is as much taller than the template.
constexpr DuRect kStatusLine = {7, 246, 346, 9};
constexpr DuRect kWindowFrame = {0, 0, 360, 258};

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
    // On a small or strongly scaled screen the template at the desktop's
    // font would be larger than the screen, its buttons out of reach: the
    // window's font is made smaller until the whole template fits.
    if (const QScreen *shown = screen())
        setFont(FontFittingTemplate(font(), shown->availableGeometry().size()));
    const DialogUnits units = TemplateUnits(font());
    BuildControls(this, kMainTemplate, units);
    templateTabArea_ = units.ToPixels(FindControlTemplate(kMainTemplate, MainId::Tabs)->rect);
    tabArea_ = templateTabArea_;
    for (MainId id : {MainId::Print, MainId::Save, MainId::Load, MainId::Exit, MainId::Preview})
        if (auto *button = FindControl<QPushButton>(this, id)) {
            templateButtons_.emplace_back(button, button->pos());
            // Clicked, a button leaves the cursor where the clerk was typing,
            // as a toolbar's does; Tab still reaches it.
            button->setFocusPolicy(Qt::TabFocus);
        }

    // The status line under the buttons, as wide as the tabs; the window
    // grows by its height.
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setAccessibleName(QStringLiteral("Состояние"));
    statusLine_->setGeometry(units.ToPixels(kStatusLine));
    templateStatus_ = statusLine_->pos();

    // Opens at that size, and no smaller; an enlarged window gives the room
    // to the page and its list.
    templateSize_ = units.SizeOf(kWindowFrame);
    resize(templateSize_);
    // Never larger than the screen, even where the smallest font leaves it so.
    setMinimumSize(screen() ? templateSize_.boundedTo(screen()->availableGeometry().size()) : templateSize_);

    ResetRecord(record_);
    stored_ = record_;

    tabs_ = FindControl<QTabBar>(this, MainId::Tabs);
    for (const TabDescriptor &tab : kTabs)
        tabs_->addTab(TabCaption(tab, record_));
    tabs_->resize(tabArea_.width(), tabs_->sizeHint().height());
    ShowSelectedPage();

    connect(tabs_, &QTabBar::currentChanged, this, &MainDialog::OnTabChanged);
    connect(FindControl<QPushButton>(this, MainId::Print), &QPushButton::clicked, this, &MainDialog::OnPrint);
    connect(FindControl<QPushButton>(this, MainId::Load), &QPushButton::clicked, this, &MainDialog::OnLoad);
    connect(FindControl<QPushButton>(this, MainId::Save), &QPushButton::clicked, this, &MainDialog::OnSave);
    connect(FindControl<QPushButton>(this, MainId::Exit), &QPushButton::clicked, this, &MainDialog::reject);
    connect(FindControl<QPushButton>(this, MainId::Preview), &QPushButton::clicked, this, &MainDialog::OnPreview);

    // The buttons' mnemonics (Alt and the underlined letter) come with their
    // texts; these are the keys other programs use for the same actions, and
    // the buttons' tooltips name them.
    const auto addButtonKey = [this](const QKeySequence &keys, MainId button, const QString &what) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, button] { FindControl<QPushButton>(this, button)->click(); });
        FindControl<QPushButton>(this, button)
            ->setToolTip(QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
    };
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_S), MainId::Save, QStringLiteral("Сохранить анкету в файл"));
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_P), MainId::Print, QStringLiteral("Напечатать бланки"));
    // A new applicant has no button of its own: the row of buttons is the
    // one the clerk knows. Its key is told beside loading, the other way to
    // put another applicant in the window.
    const QKeySequence newKeys(Qt::CTRL | Qt::Key_N);
    addButtonKey(QKeySequence(Qt::CTRL | Qt::Key_O), MainId::Load, QStringLiteral("Загрузить анкету из файла"));
    auto *load = FindControl<QPushButton>(this, MainId::Load);
    load->setToolTip(QStringLiteral("%1; новая пустая анкета — %2")
                         .arg(load->toolTip(), newKeys.toString(QKeySequence::NativeText)));
    connect(new QShortcut(newKeys, this), &QShortcut::activated, this, &MainDialog::StartNewRecord);
    FindControl<QPushButton>(this, MainId::Exit)->setToolTip(QStringLiteral("Выйти из программы (Esc)"));
    FindControl<QPushButton>(this, MainId::Preview)->setToolTip(QStringLiteral("Просмотреть бланки перед печатью"));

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

    connect(this, &MainDialog::RecordChanged, this, &MainDialog::UpdateCaption);
    connect(this, &MainDialog::RecordStored, this, &MainDialog::UpdateCaption);
    CurrentPage()->FocusFirstControl();
}

Page *MainDialog::CurrentPage() const
{
    const int index = tabs_ ? tabs_->currentIndex() : -1;
    return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

Page *MainDialog::PageAt(int index)
{
    Page *&page = pages_[size_t(index)];
    if (page)
        return page;
    page = kTabs[index].make(record_, this);
    page->hide();
    // A screen reader names the page by its tab, the count included.
    page->setAccessibleName(tabs_->tabText(index));
    connect(page, &Page::Edited, this, &MainDialog::RecordChanged);
    // Rows added or deleted change the count on the tab at once.
    if (auto *list = qobject_cast<ListPage *>(page))
        connect(list, &ListPage::RowCountChanged, this, [this, index, page](int rows) {
            tabs_->setTabText(index, TabCaption(kTabs[index], rows));
            page->setAccessibleName(tabs_->tabText(index));
        });
    // A record file dropped on an edit loads, as on the rest of the window,
    // instead of turning into a line of text.
    for (QLineEdit *edit : page->findChildren<QLineEdit *>())
        edit->installEventFilter(this);
    if (!templatePage_.isValid())
        templatePage_ = page->geometry();
    return page;
}

void MainDialog::ShowSelectedPage()
{
    const int index = tabs_->currentIndex();
    if (index < 0 || index >= int(std::size(kTabs)))
        return;
    RefreshListCaptions();
    Page *shown = PageAt(index);
    for (Page *page : pages_)
        if (page && page != shown)
            page->hide();
    LayOut();
    // Notes revealed while the page was hidden (printing, the preview) show now.
    shown->RefreshNotes();
    shown->show();
    // The page's frame reaches a little into the row of tabs when the tabs are
    // taller than the template allowed for; the tabs stay on top and clickable.
    tabs_->raise();
    update();
}

void MainDialog::ReloadPages()
{
    for (Page *page : pages_)
        if (page)
            page->Reload();
    RefreshListCaptions();
}

void MainDialog::OnRecordReplaced()
{
    ReloadPages();
    // The text under the cursor is another now: the field in hand is
    // selected whole, so that typing replaces it, as when the window opens.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget());
        edit && CurrentPage() && CurrentPage()->isAncestorOf(edit))
        SelectAllShowingStart(edit);
    Q_EMIT RecordChanged();
}

void MainDialog::LayOut()
{
    const QSize grown = (size() - templateSize_).expandedTo(QSize(0, 0));
    tabArea_ = templateTabArea_.adjusted(0, 0, grown.width(), grown.height());
    if (tabs_)
        tabs_->resize(tabArea_.width(), tabs_->sizeHint().height());
    if (templatePage_.isValid())
        for (Page *page : pages_)
            if (page)
                page->setGeometry(templatePage_.adjusted(0, 0, grown.width(), grown.height()));
    // The buttons stay under the page, the row as a whole centred as before.
    for (const auto &[button, at] : templateButtons_)
        button->move(at + QPoint(grown.width() / 2, grown.height()));
    if (statusLine_) {
        statusLine_->move(templateStatus_ + QPoint(0, grown.height()));
        statusLine_->resize(tabArea_.width(), statusLine_->height());
    }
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
        if (kTabs[i].count) {
            tabs_->setTabText(i, TabCaption(kTabs[i], record_));
            if (pages_[size_t(i)])
                pages_[size_t(i)]->setAccessibleName(tabs_->tabText(i));
        }
}

void MainDialog::OnTabChanged()
{
    Page *left = nullptr;
    for (Page *page : pages_)
        if (page && page->isVisible())
            left = page;
    if (left)
        left->KeepPlace();
    // A screen reader says the new page's name only when it can compare the
    // field the focus comes to with a live one it left. The row of tabs
    // holds the focus in between (a reader takes it silently, as it cannot
    // be tabbed to).
    if (left && left->isAncestorOf(focusWidget()))
        tabs_->setFocus(Qt::OtherFocusReason);
    ShowSelectedPage();
    if (Page *page = CurrentPage())
        page->ReturnToPlace();
}

void MainDialog::SelectNeighbourTab(int step)
{
    const int count = tabs_->count();
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

QString MainDialog::ProposedSavePath() const
{
    if (!recordFile_.isEmpty() && record_.surname == stored_.surname && record_.givenName == stored_.givenName)
        return recordFile_;
    return NameOfNewFile();
}

QString MainDialog::NameOfNewFile() const
{
    const QString name = ApplicantFileName(record_);
    return name.isEmpty() ? QString() : name + QStringLiteral(".vkt");
}

bool MainDialog::IsRecordFile(const QString &path) const
{
    if (recordFile_.isEmpty())
        return false;
    const QFileInfo a(path), b(recordFile_);
    const QString canonicalA = a.canonicalFilePath(), canonicalB = b.canonicalFilePath();
    return !canonicalA.isEmpty() && !canonicalB.isEmpty() ? canonicalA == canonicalB
                                                          : a.absoluteFilePath() == b.absoluteFilePath();
}

std::optional<RecordLock> MainDialog::HoldRecord(const QString &path, bool ask)
{
    if (lock_.Held() && RecordLock::LockPathFor(path) == lock_.LockPath())
        return RecordLock(); // held already: the caller keeps lock_
    LockAttempt attempt = RecordLock::Acquire(path);
    if (attempt.heldBy && ask && !dialogs_.OpenHeldRecord(path, HeldByText(path, *attempt.heldBy)))
        return std::nullopt;
    return std::move(attempt.lock);
}

void MainDialog::OnSave()
{
    std::optional<QString> path = dialogs_.AskSavePath(ProposedSavePath());
    // Writing over what someone else saved to the record's file since it
    // was loaded or saved here is the clerk's choice, made knowing when.
    while (path && IsRecordFile(*path)) {
        const FileStamp now = FileStamp::Of(*path);
        if (now.SameAs(stamp_))
            break;
        const ChangedFileAnswer answer = dialogs_.AskReplaceChangedFile(*path, ChangedOnDiskText(now));
        if (answer == ChangedFileAnswer::Cancel)
            return;
        if (answer == ChangedFileAnswer::Replace)
            break;
        path = dialogs_.AskSavePath(NameOfNewFile());
    }
    if (!path)
        return;
    // The window's fields hold 254 characters: a longer text from a file is
    // saved as the field shows it, as the load told the clerk.
    ApplicantRecord saving = record_;
    CutApplicantTexts(saving, kWindowTextLength);
    const Result<> saved = WriteRecordFile(*path, saving);
    if (!saved) {
        dialogs_.ShowError(QStringLiteral("Сохранение"),
                           QStringLiteral("Не удалось сохранить «%1»: %2.").arg(*path, saved.Error().Text()));
        return;
    }
    if (saving != record_) {
        record_ = saving;
        ReloadPages();
    }
    // Saved under another name, the record is held there now (a file a
    // colleague holds was replaced at the clerk's word in the save dialog,
    // and is left to their lock).
    if (std::optional<RecordLock> held = HoldRecord(*path, false); held && (held->Held() || !IsRecordFile(*path)))
        lock_ = std::move(*held);
    recordFile_ = *path;
    stamp_ = FileStamp::Of(*path);
    stored_ = record_;
    Q_EMIT RecordStored();
    dialogs_.RememberRecordFile(*path);
    SetStatus(QStringLiteral("Анкета сохранена в «%1» в %2.")
                  .arg(QDir::toNativeSeparators(*path), QTime::currentTime().toString(QStringLiteral("HH:mm"))));
}

void MainDialog::OnLoad()
{
    const std::optional<QString> path = dialogs_.AskOpenPath();
    if (!path)
        return; // the page stays as it is, with what was typed
    LoadChosenFile(*path);
}

void MainDialog::LoadChosenFile(const QString &path)
{
    if (HasUnsavedChanges() && !dialogs_.ConfirmReplaceUnsaved(Replacement::Load))
        return;
    // Asked before the file is read: the form stays as it is if the clerk
    // leaves the record to the colleague who has it open.
    std::optional<RecordLock> held = HoldRecord(path, true);
    if (!held)
        return;
    const ApplicantRecord before = record_;
    const Result<RecordLoad> loaded = ReadRecordFile(path, record_);
    if (!loaded) {
        dialogs_.ShowError(QStringLiteral("Загрузка"),
                           QStringLiteral("Не удалось загрузить «%1»: %2.").arg(path, loaded.Error().Text()));
        return;
    }
    // A record from a file is checked whole: what it lacks is shown at once.
    RevealAllNotes(this);
    OnRecordReplaced();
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
        record_ = before;
        OnRecordReplaced();
        return;
    }
    if (held->Held() || !IsRecordFile(path))
        lock_ = std::move(*held);
    recordFile_ = path;
    stamp_ = FileStamp::Of(path);
    stored_ = record_;
    Q_EMIT RecordStored();
    dialogs_.RememberRecordFile(path);
    SetStatus(QStringLiteral("Анкета загружена из «%1».").arg(QDir::toNativeSeparators(path)));
    // Said before any edit of the window writes its cut text back.
    if (const QString cut = LongTextsNotice(path, TextsLongerThan(record_, kWindowTextLength)); !cut.isEmpty())
        dialogs_.ShowNotice(QStringLiteral("Загрузка"), cut);
    if (loaded.Value().fromUtf8)
        dialogs_.ShowNotice(QStringLiteral("Загрузка"),
                            Utf8LoadNotice(path, loaded.Value().unstorable) + ComposedNote(loaded.Value()));
}

void MainDialog::StartNewRecord()
{
    if (HasUnsavedChanges() && !dialogs_.ConfirmReplaceUnsaved(Replacement::NewRecord))
        return;
    ResetRecord(record_);
    stored_ = record_;
    recordFile_.clear();
    lock_.Release();
    stamp_ = FileStamp();
    // A fresh form is clean: notes wait again until the clerk leaves a field.
    ForgetRevealedNotes(this);
    ReloadPages();
    Q_EMIT RecordStored();
    Q_EMIT RecordChanged();
    SetStatus(QStringLiteral("Новая анкета."));
    if (tabs_->currentIndex() != TabIndex(Tab::Personal))
        tabs_->setCurrentIndex(TabIndex(Tab::Personal));
    if (Page *page = CurrentPage())
        page->FocusFirstControl();
}

void MainDialog::RestoreRecord(const ApplicantRecord &record, const QString &file)
{
    record_ = record;
    recordFile_ = file;
    // What the file holds now is what the draft is unsaved against, and
    // whose names decide whether saving proposes it.
    ApplicantRecord onFile;
    ResetRecord(onFile);
    // A file gone or unreadable leaves the empty form as what is stored.
    if (!file.isEmpty())
        static_cast<void>(ReadRecordFile(file, onFile));
    stored_ = onFile;
    stamp_ = file.isEmpty() ? FileStamp() : FileStamp::Of(file);
    lock_.Release();
    if (!file.isEmpty())
        if (std::optional<RecordLock> held = HoldRecord(file, false))
            lock_ = std::move(*held);
    OnRecordReplaced();
}

void MainDialog::UpdateCaption()
{
    const QString program = kMainTemplate.caption.toString();
    if (recordFile_.isEmpty()) {
        setWindowTitle(program);
        return;
    }
    // "[*]" is where Qt puts the mark of unsaved changes; one in the name
    // itself is doubled to stand for itself.
    QString name = QFileInfo(recordFile_).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("%1[*] — %2").arg(name, program));
    setWindowModified(HasUnsavedChanges());
}

void MainDialog::SetStatus(const QString &text)
{
    statusLine_->setText(text);
    statusUnsaid_ = !isActiveWindow();
    if (!statusUnsaid_)
        AnnounceStatus(statusLine_);
}

void MainDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && statusUnsaid_) {
        statusUnsaid_ = false;
        // After the window's own name and focus, not before them.
        QTimer::singleShot(0, this, [this] { AnnounceStatus(statusLine_); });
    }
}

QString MainDialog::Utf8LoadNotice(const QString &path, const QString &unstorable)
{
    QString notice = QStringLiteral("Файл «%1» записан в кодировке UTF-8. "
                                    "Программа сохраняет анкеты в кодировке Windows-1251, "
                                    "и при сохранении он будет записан в ней.")
                         .arg(path);
    if (!unstorable.isEmpty()) {
        QStringList characters;
        for (const CodePoint c : CodePoints(unstorable))
            characters.append(QStringLiteral("«%1»").arg(unstorable.mid(c.at, c.units)));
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
    if (Page *page = CurrentPage())
        page->RefreshNotes();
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
    // The window takes the keys back, and the clerk's place on it, when the
    // preview closes, whether or not a window manager hands them over.
    connect(preview_, &QDialog::finished, this, [this] { activateWindow(); });
    // Window-modal: the record cannot change under the pages shown.
    preview_->open();
}

void MainDialog::OnPrint()
{
    RevealAllNotes(this);
    if (Page *page = CurrentPage())
        page->RefreshNotes();
    if (!ConfirmPaperFit())
        return;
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
