#include "MainDialog.h"

#include "ApplicantRecord.h"
#include "DialogTemplate.h"
#include "FieldPages.h"
#include "ListPages.h"
#include "PrintJobs.h"
#include "RecordFile.h"
#include "Templates.h"
#include "UserDialogs.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace {

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/blankir-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString CountCaption(const QString &what, int count)
{
    return count != 0 ? QStringLiteral("%1: %2").arg(what).arg(count) : QStringLiteral("%1: нет").arg(what);
}

} // namespace

MainDialog::MainDialog(ApplicantRecord &record, UserDialogs &dialogs, QWidget *parent)
    : QDialog(parent), record(record), dialogs(dialogs), appIcon(AppIcon())
{
    setWindowTitle(kMainTemplate.caption.toString());
    setWindowIcon(appIcon);
    const DialogUnits units = TemplateUnits(font());
    setFixedSize(units.SizeOf(kMainTemplate.frame));
    BuildControls(this, kMainTemplate, units);
    for (const ControlTemplate &control : kMainTemplate.controls)
        if (control.id == 1005)
            tabArea = units.ToPixels(control.rect);

    ResetRecord(record);

    tabControl = FindControl<QTabBar>(this, 1005);
    for (const QString &caption : {QStringLiteral("Персональные данные"), QStringLiteral("Документ"),
                                   QStringLiteral("Загран-паспорт"), QStringLiteral("Дети: нет"),
                                   QStringLiteral("Места работы: нет")})
        tabControl->addTab(caption);
    tabControl->resize(tabArea.width(), tabControl->sizeHint().height());
    CreateSelectedPage();

    connect(tabControl, &QTabBar::currentChanged, this, &MainDialog::OnTabChanged);
    connect(FindControl<QPushButton>(this, 1003), &QPushButton::clicked, this, &MainDialog::OnPrint);
    connect(FindControl<QPushButton>(this, 1002), &QPushButton::clicked, this, &MainDialog::OnLoad);
    connect(FindControl<QPushButton>(this, 1004), &QPushButton::clicked, this, &MainDialog::OnSave);
    connect(FindControl<QPushButton>(this, 2), &QPushButton::clicked, this, &MainDialog::reject);

    // The tabs take no keyboard focus (as in the template); these keys change
    // the tab from anywhere in the window, as in other tabbed programs.
    const auto addTabKey = [this](const QKeySequence &keys, int step) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] { SelectNeighbourTab(step); });
    };
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    addTabKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);

    currentPage->FocusFirstControl();
}

void MainDialog::CommitCurrentPage()
{
    if (!currentPage)
        return;
    currentPage->Commit();
    delete currentPage;
    currentPage = nullptr;
}

void MainDialog::CreateSelectedPage()
{
    delete currentPage; // only if a caller broke the commit-then-create pairing
    currentPage = nullptr;
    switch (tabControl->currentIndex()) {
    case 0: currentPage = new PersonalPage(record, this); break;
    case 1: currentPage = new DocumentPage(record, this); break;
    case 2: currentPage = new ForeignPassportPage(record, this); break;
    case 3: currentPage = new ChildrenPage(record, this); break;
    case 4: currentPage = new WorkPlacesPage(record, this); break;
    default: return;
    }
    currentPage->show();
    // The page's frame reaches a little into the row of tabs when the tabs are
    // taller than the template allowed for; the tabs stay on top and clickable.
    tabControl->raise();
    // The focus was lost with the old page if it was on one of its controls.
    if (isVisible() && !focusWidget())
        currentPage->FocusFirstControl();
    update();
}

void MainDialog::RefreshListCaptions()
{
    tabControl->setTabText(3, CountCaption(QStringLiteral("Дети"), record.ChildCount()));
    tabControl->setTabText(4, CountCaption(QStringLiteral("Места работы"), record.WorkPlaceCount()));
}

void MainDialog::OnTabChanged()
{
    CommitCurrentPage();
    RefreshListCaptions();
    CreateSelectedPage();
    if (currentPage)
        currentPage->FocusFirstControl();
}

void MainDialog::SelectNeighbourTab(int step)
{
    const int count = tabControl->count();
    tabControl->setCurrentIndex((tabControl->currentIndex() + step + count) % count);
}

void MainDialog::OnSave()
{
    CommitCurrentPage();
    CreateSelectedPage();
    const std::optional<QString> path = dialogs.AskSavePath();
    if (!path)
        return;
    const Result<> saved = WriteRecordFile(*path, record);
    if (!saved)
        dialogs.ShowError(QStringLiteral("Сохранение"),
                          QStringLiteral("Не удалось сохранить «%1»: %2.").arg(*path, saved.Error().Text()));
}

void MainDialog::OnLoad()
{
    const std::optional<QString> path = dialogs.AskOpenPath();
    if (!path)
        return; // the page stays as it is, its edits not yet committed
    LoadChosenFile(*path);
}

void MainDialog::LoadChosenFile(const QString &path)
{
    CommitCurrentPage();
    const ApplicantRecord before = record;
    const Result<RecordLoad> loaded = ReadRecordFile(path, record);
    // A file that breaks off loads up to the break; the clerk decides whether
    // that is better than what the form held before.
    if (loaded && !loaded.Value().Complete() && !dialogs.KeepIncompleteLoad(path, loaded.Value().firstMissingLine))
        record = before;
    CreateSelectedPage();
    if (!loaded)
        dialogs.ShowError(QStringLiteral("Загрузка"),
                          QStringLiteral("Не удалось загрузить «%1»: %2.").arg(path, loaded.Error().Text()));
}

void MainDialog::OnPrint()
{
    CommitCurrentPage();
    CreateSelectedPage();
    const PrintOutcome outcome = PrintAllForms(record, dialogs, SystemClockNow);
    const std::pair<const Result<JobEnd> &, const QString &> jobs[]
        = {{outcome.portrait, outcome.portraitPrinter}, {outcome.landscape, outcome.landscapePrinter}};
    for (const auto &[job, printer] : jobs) {
        if (job)
            continue;
        // The spooler's own words follow its refusal after a colon.
        QString reason = job.Error().cause;
        if (!job.Error().detail.isEmpty())
            reason += QStringLiteral(": ") + job.Error().detail;
        reason = reason.trimmed();
        if (!reason.endsWith(u'.'))
            reason += u'.';
        dialogs.ShowError(QStringLiteral("Печать"),
                          QStringLiteral("Не удалось напечатать на «%1»: %2").arg(printer, reason));
    }
}

void MainDialog::reject()
{
    if (dialogs.ConfirmExit())
        QDialog::reject();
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
    const QRect tabs = tabControl->geometry();
    frame.rect = QRect(tabArea.left(), tabs.bottom() + 1 - overlap, tabArea.width(),
                       tabArea.bottom() - tabs.bottom() + overlap);
    frame.tabBarSize = tabs.size();
    frame.tabBarRect = tabs;
    frame.selectedTabRect = tabControl->tabRect(tabControl->currentIndex()).translated(tabs.topLeft());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}
