#include "window/PreviewWindow.h"

#include "draw/PainterDevice.h"
#include "forms/SheetJobs.h"
#include "pages/Accessibility.h"
#include "pdf/PdfExport.h"
#include "window/UserDialogs.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Paints the one page wanted of a job onto an image, scaled from the
// printer's pixels; the other pages of the job are laid out, not painted.
class ImageCanvas : public PageCanvas {
public:
    ImageCanvas(QSize printable, int wanted, QImage *image) : printable_(printable), wanted_(wanted), image_(image) { }
    QSize PrintableSize() const override { return printable_; }
    QPainter *BeginPage(int index) override
    {
        if (index != wanted_)
            return nullptr;
        painter_.emplace(image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->scale(double(image_->width()) / printable_.width(), double(image_->height()) / printable_.height());
        return &*painter_;
    }
    void EndPage(int index) override
    {
        if (index == wanted_)
            painter_.reset();
    }

private:
    QSize printable_;
    int wanted_;
    QImage *image_;
    std::optional<QPainter> painter_;
};

QImage DrawPage(const ApplicantRecord &record, SheetTime time, PrintJobKind job, int indexInJob, QSize printable,
                QSize target)
{
    QImage image(target, QImage::Format_RGB32);
    image.fill(Qt::white);
    ImageCanvas canvas(printable, indexInJob, &image);
    PainterDevice device(&canvas);
    const Clock clock = [time] { return time; };
    // Drawing on an image cannot be refused.
    (void)DrawJob(device, job, record, clock);
    return image;
}

QString ProposedPdfName(const ApplicantRecord &record)
{
    const QString name = ApplicantFileName(record);
    return (name.isEmpty() ? QStringLiteral("Бланки") : name) + QStringLiteral(".pdf");
}

constexpr int kFindingRole = Qt::UserRole;

// The preview's size when the screen has room for it.
constexpr QSize kPreferredSize(1000, 760);

} // namespace

// The findings as rows, each made when the view asks for it: a record of
// thousands of entries has thousands of findings, and a row widget for each,
// made at once, held up the window for seconds. The view lays the rows out in
// batches between events.
class FindingsModel : public QAbstractListModel {
public:
    FindingsModel(const std::vector<FitFinding> &losses, const std::vector<Note> &notes, QObject *parent)
        : QAbstractListModel(parent), losses_(losses), notes_(notes)
    {
    }

    // Before the check has run, one row says it is running.
    void SetChecked()
    {
        beginResetModel();
        checked_ = true;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        if (!checked_)
            return 1;
        return int(1 + losses_.size() + (notes_.empty() ? 0 : 1 + notes_.size()));
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The headings are read, not chosen.
        return IsHeading(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        if (!index.isValid() || row < 0 || row >= rowCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return Text(row);
        case Qt::FontRole:
            if (IsHeading(row)) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case kFindingRole:
            if (checked_ && row >= 1 && row <= int(losses_.size()))
                return row - 1;
            return {};
        default: return {};
        }
    }

private:
    bool IsHeading(int row) const { return !checked_ || row == 0 || row == int(losses_.size()) + 1; }

    QString Text(int row) const
    {
        if (!checked_)
            return QStringLiteral("Проверка…");
        const int losses = int(losses_.size());
        if (row == 0)
            return losses == 0 ? QStringLiteral("Всё поместится на бланки")
                               : QStringLiteral("Не поместится на бумагу: %1").arg(losses);
        if (row <= losses)
            return losses_[size_t(row - 1)].Text();
        if (row == losses + 1)
            return QStringLiteral("Замечания: %1").arg(notes_.size());
        const Note &note = notes_.at(size_t(row - losses - 2));
        return QStringLiteral("замечание: ") + note.where.Describe() + QStringLiteral(": ") + note.text;
    }

    const std::vector<FitFinding> &losses_;
    const std::vector<Note> &notes_;
    bool checked_ = false;
};

// The page shown: its drawing, stretched while a sharper one is on its way,
// and the place of the finding picked.
class PreviewPage : public QWidget {
public:
    using QWidget::QWidget;
    QImage image;
    QSizeF logical; // the sheet in logical units
    QRectF highlight;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!image.isNull())
            painter.drawImage(rect(), image);
        if (!highlight.isEmpty() && !logical.isEmpty()) {
            const double sx = width() / logical.width(), sy = height() / logical.height();
            const QRectF place(highlight.x() * sx, highlight.y() * sy, highlight.width() * sx, highlight.height() * sy);
            painter.setPen(QPen(QColor(220, 0, 0), 2));
            painter.setBrush(QColor(255, 0, 0, 40));
            painter.drawRect(place.adjusted(-3, -3, 3, 3));
        }
    }
};

PreviewWindow::PreviewWindow(const ApplicantRecord &record, UserDialogs &dialogs, const Clock &clock,
                             std::function<void()> print, QWidget *parent)
    : QDialog(parent),
      record_(record),
      dialogs_(dialogs),
      printTime_(clock()),
      print_(std::move(print)),
      alive_(std::make_shared<bool>(true))
{
    setWindowTitle(QStringLiteral("Просмотр"));
    // Every page is drawn for this one instant, as a print started now would be.
    const SheetTime time = printTime_;
    clock_ = [time] { return time; };

    const PrintablePage portrait = DefaultPrintablePage(PrintJobKind::Portrait);
    const PrintablePage landscape = DefaultPrintablePage(PrintJobKind::Landscape);
    for (SheetInfo &sheet : SheetsOf(record_)) {
        const PrintablePage &printable = sheet.job == PrintJobKind::Portrait ? portrait : landscape;
        pages_.push_back({std::move(sheet), printable.pixels, printable.dpi});
    }

    view_ = new PreviewPage;
    view_->setObjectName(QStringLiteral("page"));
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("pageArea"));
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The page area takes the focus, so that the page keys and the arrows
    // work on it; a screen reader names it by the sheet shown.
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // The pages fit the area as it is, whenever it changes: on the first
    // showing too, when the window's own resize comes before its layout has
    // sized the area.
    scroll_->installEventFilter(this);
    findingsModel_ = new FindingsModel(losses_, notes_, this);
    findings_ = new QListView;
    findings_->setObjectName(QStringLiteral("findings"));
    findings_->setAccessibleName(QStringLiteral("Что не поместится на бумагу и замечания"));
    findings_->setModel(findingsModel_);
    SayCurrentRowOnFocus(findings_);
    // Each row wrapped to the list's width, so that no line is cut: the
    // view measures the rows in batches between events, tens of thousands
    // of them without holding up the window, and again as the list widens.
    findings_->setUniformItemSizes(false);
    findings_->setWordWrap(true);
    findings_->setLayoutMode(QListView::Batched);
    findings_->setBatchSize(200);
    findings_->setResizeMode(QListView::Adjust);
    findings_->setMinimumWidth(200);
    findings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    findings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findings_->installEventFilter(this);

    // The arrows are drawn for the eye; a screen reader reads the word alone.
    previous_ = new QPushButton(QStringLiteral("◀ Назад"));
    previous_->setObjectName(QStringLiteral("previous"));
    previous_->setAccessibleName(QStringLiteral("Назад"));
    next_ = new QPushButton(QStringLiteral("Вперёд ▶"));
    next_->setObjectName(QStringLiteral("next"));
    next_->setAccessibleName(QStringLiteral("Вперёд"));
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    // A row of its own, one line: in the row of buttons it wrapped to two
    // or three lines on a small screen, and the buttons moved from page to page.
    pageLabel_->setWordWrap(false);
    pageLabel_->setAlignment(Qt::AlignCenter);
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    zoomBox_->setAccessibleName(QStringLiteral("Масштаб"));
    zoomBox_->addItems({QStringLiteral("Вся страница"), QStringLiteral("По ширине"), QStringLiteral("100 %")});
    // On Linux a screen reader names a drop-down list by the label that is
    // its buddy (the list's own name is its current item).
    auto *zoomLabel = new QLabel(QStringLiteral("Масштаб:"));
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setBuddy(zoomBox_);
    auto *printButton = new QPushButton(QStringLiteral("Печать…"));
    printButton->setObjectName(QStringLiteral("print"));
    auto *pdfButton = new QPushButton(QStringLiteral("Сохранить в PDF…"));
    pdfButton->setObjectName(QStringLiteral("pdf"));
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(previous_);
    bar->addWidget(next_);
    bar->addWidget(zoomLabel);
    bar->addWidget(zoomBox_);
    bar->addStretch();
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addWidget(closeButton);
    auto *split = new QSplitter;
    split->addWidget(scroll_);
    split->addWidget(findings_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The pages get most of the room, whatever the findings' lines ask for.
    split->setChildrenCollapsible(false);
    split->setSizes({700, 300});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pageLabel_);
    layout->addWidget(split, 1);
    // Within the screen's free area (a 1024 x 768 screen with a panel has
    // less than the preferred height), leaving room for the window's frame.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size = kPreferredSize;
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    resize(size.expandedTo(minimumSizeHint()));

    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(current_ + 1); });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int index) { SetZoom(Zoom(index)); });
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (print_)
            print_();
    });
    connect(pdfButton, &QPushButton::clicked, this, &PreviewWindow::OnSavePdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(findings_, &QListView::clicked, this, &PreviewWindow::OnFindingChosen);
    // The check draws every sheet of the record: for thousands of entries it
    // takes a while, so it runs beside the window.
    QPointer<PreviewWindow> self(this);
    threads_.start([self, record = record_, time] {
        std::vector<FitFinding> losses = CheckFit(record, [time] { return time; });
        std::vector<Note> notes = CheckRecord(record, QDateTime::fromSecsSinceEpoch(time).date());
        QMetaObject::invokeMethod(
            qApp,
            [self, losses = std::move(losses), notes = std::move(notes)]() mutable {
                if (!self)
                    return;
                self->losses_ = std::move(losses);
                self->notes_ = std::move(notes);
                self->checked_ = true;
                self->ShowFindings();
            },
            Qt::QueuedConnection);
    });
    ShowPage(0);
    scroll_->setFocus();
}

// A drawing or check still running uses Qt's fonts and painting, which go
// with the application object: the window waits for it here, while they are
// there, rather than at the process's exit. What has not started is dropped.
PreviewWindow::~PreviewWindow()
{
    threads_.clear();
    threads_.waitForDone();
}

QImage PreviewWindow::PageImage() const
{
    return drawingFor_ == current_ && view_->image.size() == drawingSize_ ? view_->image : QImage();
}

QString PreviewWindow::PageLabel() const
{
    return QStringLiteral("%1 (страница %2 из %3)")
        .arg(pages_.at(current_).sheet.name)
        .arg(current_ + 1)
        .arg(PageCount());
}

void PreviewWindow::ShowPage(int page)
{
    if (page < 0 || page >= PageCount())
        return;
    // The page shown keeps its drawing: a finding picked on it only moves the box.
    if (page != current_) {
        highlight_ = {};
        view_->image = {};
    }
    const bool turned = page != current_ && isVisible();
    current_ = page;
    pageLabel_->setText(PageLabel());
    // A turn is said, the sheet's name with its number, wherever the keys are.
    if (turned)
        if (QWidget *at = focusWidget())
            ShowFieldNote(at, PageLabel());
    scroll_->setAccessibleName(QStringLiteral("Страница: ") + pages_.at(current_).sheet.name);
    // A button that is turned off while it has the focus hands it on to the
    // next control, the zoom box, where the next Space would open the list:
    // the other page button takes it instead, or the page.
    QWidget *focus = focusWidget();
    const bool first = page == 0, last = page + 1 == PageCount();
    if (!first)
        previous_->setEnabled(true);
    if (!last)
        next_->setEnabled(true);
    if ((focus == next_ && last) || (focus == previous_ && first)) {
        QPushButton *other = focus == next_ ? previous_ : next_;
        if (other->isEnabled())
            other->setFocus(Qt::OtherFocusReason);
        else
            scroll_->setFocus(Qt::OtherFocusReason);
    }
    previous_->setEnabled(!first);
    next_->setEnabled(!last);
    Relayout();
}

void PreviewWindow::SetZoom(Zoom zoom)
{
    zoom_ = zoom;
    if (zoomBox_->currentIndex() != int(zoom))
        zoomBox_->setCurrentIndex(int(zoom));
    Relayout();
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_ && event->type() == QEvent::Resize)
        Relayout();
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (watched == findings_ && plain
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            OnFindingChosen(findings_->currentIndex());
            return true;
        }
        if (watched == scroll_ && plain && OnPageKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // The keys the control with the focus leaves alone (the buttons do).
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnPageKey(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::OnPageKey(int key)
{
    QScrollBar *bar = scroll_->verticalScrollBar();
    switch (key) {
    case Qt::Key_PageDown:
        if (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        else if (current_ + 1 < PageCount()) {
            ShowPage(current_ + 1);
            bar->setValue(bar->minimum());
        }
        return true;
    case Qt::Key_PageUp:
        if (bar->value() > bar->minimum())
            bar->setValue(bar->value() - bar->pageStep());
        else if (current_ > 0) {
            ShowPage(current_ - 1);
            bar->setValue(bar->maximum());
        }
        return true;
    case Qt::Key_Home: ShowPage(0); return true;
    case Qt::Key_End: ShowPage(PageCount() - 1); return true;
    default: return false;
    }
}

void PreviewWindow::Relayout()
{
    const PageInfo &page = pages_.at(current_);
    const QSizeF paper(page.pixels);
    // The room without scroll bars: whether they show depends on the size chosen here.
    const QSize room = scroll_->maximumViewportSize() - QSize(8, 8);
    QSize size;
    switch (zoom_) {
    case Zoom::FitPage: size = paper.scaled(QSizeF(room), Qt::KeepAspectRatio).toSize(); break;
    case Zoom::FitWidth: {
        const int width = room.width() - scroll_->verticalScrollBar()->sizeHint().width();
        size = QSize(width, int(width * paper.height() / paper.width()));
        break;
    }
    case Zoom::Actual: {
        const double perPixel = logicalDpiX() / double(std::max(1, page.dpi));
        size = (paper * perPixel).toSize();
        break;
    }
    }
    size = size.expandedTo(QSize(16, 16));
    view_->resize(size);
    view_->logical = page.sheet.size;
    view_->highlight = highlight_;
    view_->update();
    RequestDrawing();
}

void PreviewWindow::RequestDrawing()
{
    const QSize target = view_->size() * view_->devicePixelRatioF();
    if (drawingFor_ == current_ && drawingSize_ == target)
        return;
    drawingFor_ = current_;
    drawingSize_ = target;
    const PageInfo page = pages_.at(current_);
    const int wanted = current_;
    QPointer<PreviewWindow> self(this);
    threads_.start([self, record = record_, time = printTime_, page, wanted, target] {
        QImage image = DrawPage(record, time, page.sheet.job, page.sheet.index, page.pixels, target);
        QMetaObject::invokeMethod(
            qApp,
            [self, image = std::move(image), wanted, target]() mutable {
                // A drawing for a page or size no longer shown is dropped.
                if (!self || self->current_ != wanted || self->drawingSize_ != target)
                    return;
                self->view_->image = std::move(image);
                self->view_->update();
            },
            Qt::QueuedConnection);
    });
}

void PreviewWindow::ShowFindings()
{
    findingsModel_->SetChecked();
}

void PreviewWindow::OnFindingChosen(const QModelIndex &index)
{
    const QVariant loss = index.data(kFindingRole);
    if (!loss.isValid())
        return;
    const FitFinding &finding = losses_.at(size_t(loss.toInt()));
    ShowPage(finding.page);
    // What lies off the sheet is shown at the edge it runs past.
    const QSizeF sheet = pages_.at(finding.page).sheet.size;
    QRectF place = finding.area.intersected(QRectF(QPointF(0, 0), sheet));
    if (place.isEmpty())
        place = QRectF(std::clamp(finding.area.left(), 0.0, sheet.width() - 20), sheet.height() - 12,
                       std::clamp(finding.area.width(), 20.0, sheet.width()), 12);
    highlight_ = place;
    view_->highlight = highlight_;
    view_->update();
    const double sx = view_->width() / view_->logical.width(), sy = view_->height() / view_->logical.height();
    const QPointF centre = highlight_.center();
    scroll_->ensureVisible(int(centre.x() * sx), int(centre.y() * sy), 50, 50);
}

void PreviewWindow::OnSavePdf()
{
    const std::optional<QString> path = dialogs_.AskPdfPath(ProposedPdfName(record_));
    if (!path)
        return;
    if (const Result<> exported = ExportPdf(record_, *path, clock_); !exported) {
        dialogs_.ShowError(QStringLiteral("Сохранение в PDF"),
                           QStringLiteral("Не удалось записать PDF «%1»: %2.").arg(*path, exported.Error().Text()));
        return;
    }
    dialogs_.ShowNotice(QStringLiteral("Сохранение в PDF"), QStringLiteral("Бланки записаны в файл «%1».").arg(*path));
}
