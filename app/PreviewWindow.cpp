/*
 * Shows a record's sheets on the screen by running the real print jobs onto images, beside a list
 * of what the paper will lose. Page turns, zoom changes and resizes pass through Relayout, which
 * sizes the page widget and then has RequestDrawing start a drawing on the thread pool. Pool work
 * uses its own copy of the record and posts its result back to the application's thread, where the
 * widgets are touched if the window still exists. The time is read once at construction, so the
 * drawings, the check and a saved PDF agree on it. One page index serves the page list, the sheet
 * sizes and the findings.
 */
#include "app/PreviewWindow.h"

#include "app/UserDialogs.h"
#include "draw/PainterDevice.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfExport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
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
        // The painter lives from BeginPage to EndPage of the wanted page, and image_ is borrowed,
        // so the image must outlive the canvas.
        painter_.emplace(image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        // The job draws in printer pixels, and the scale fits them to the image: 4800 printable
        // pixels across on an image 600 wide gives 0.125. The two axes are scaled separately, so a
        // target of slightly different proportions is still filled.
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

// Runs on a pool thread, which Qt allows because it paints on a QImage and touches no widget. The
// whole job that holds the page is run, and ImageCanvas picks out the page by its index within
// that job, not by its index in the window.
QImage DrawPage(const ApplicantRecord &record, SheetTime time, PrintJobKind job, int indexInJob, QSize printable,
                QSize target)
{
    QImage image(target, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be filled before anything is drawn.
    image.fill(Qt::white);
    ImageCanvas canvas(printable, indexInJob, &image);
    PainterDevice device(&canvas);
    const Clock clock = [time] { return time; };
    // Drawing on an image cannot be refused.
    (void)(job == PrintJobKind::Portrait ? PrintApplicationSet(device, record, clock)
                                         : PrintRequestSet(device, record, clock));
    return image;
}

QString ProposedPdfName(const ApplicantRecord &record)
{
    // The outer trim drops the joining space when one of the names is blank. A surname «А/Б»
    // without a given name becomes «А_Б.pdf», and two blank names give «Бланки.pdf».
    QString name = (record.surname.trimmed() + u' ' + record.givenName.trimmed()).trimmed();
    for (QChar bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(bad, u'_');
    return (name.isEmpty() ? QStringLiteral("Бланки") : name) + QStringLiteral(".pdf");
}

// Holds a finding's index in losses_. Headings, notes and the waiting line carry no such value,
// which is how OnFindingClicked tells them apart.
constexpr int kFindingRole = Qt::UserRole;

} // namespace

// The page shown: its drawing, stretched while a sharper one is on its way,
// and the place of the finding picked.
class PreviewPage : public QWidget {
public:
    using QWidget::QWidget;
    QImage image;
    QSizeF logical; // the sheet in logical units
    // In the same logical units as the sheet, not in widget pixels, so it stays valid when the
    // zoom changes; empty means no mark.
    QRectF highlight;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!image.isNull())
            painter.drawImage(rect(), image);
        if (!highlight.isEmpty() && !logical.isEmpty()) {
            // Logical units to widget pixels: an 800-unit sheet shown 400 pixels wide gives 0.5,
            // so a place at x = 100 is marked at 50, then widened by 3 pixels on each side.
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
    const std::vector<QSizeF> sheets = SheetSizes(record_);
    for (int i = 0; i < int(sheets.size()); ++i) {
        // The first three sheets belong to the portrait job and the rest to the landscape one,
        // each job counting from 0: sheet 2 is portrait page 2, sheet 3 is landscape page 0. This
        // must match the order in which the jobs print their pages.
        if (i < 3)
            pages_.push_back({PrintJobKind::Portrait, i, portrait.pixels, portrait.dpi});
        else
            pages_.push_back({PrintJobKind::Landscape, i - 3, landscape.pixels, landscape.dpi});
    }

    view_ = new PreviewPage;
    scroll_ = new QScrollArea;
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    findings_ = new QListWidget;
    findings_->setObjectName(QStringLiteral("findings"));
    findings_->setWordWrap(true);
    findings_->setMinimumWidth(200);
    findings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    previous_ = new QPushButton(QStringLiteral("◀ Назад"));
    previous_->setObjectName(QStringLiteral("previous"));
    next_ = new QPushButton(QStringLiteral("Вперёд ▶"));
    next_->setObjectName(QStringLiteral("next"));
    pageLabel_ = new QLabel;
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    // The index of an entry is cast straight to Zoom, so the order here must follow the enum.
    zoomBox_->addItems({QStringLiteral("Вся страница"), QStringLiteral("По ширине"), QStringLiteral("100 %")});
    auto *printButton = new QPushButton(QStringLiteral("Печать…"));
    printButton->setObjectName(QStringLiteral("print"));
    auto *pdfButton = new QPushButton(QStringLiteral("Сохранить в PDF…"));
    pdfButton->setObjectName(QStringLiteral("pdf"));
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(previous_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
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
    layout->addWidget(split, 1);
    resize(1000, 760);

    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(current_ + 1); });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int index) { SetZoom(Zoom(index)); });
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (print_)
            print_();
    });
    connect(pdfButton, &QPushButton::clicked, this, &PreviewWindow::OnSavePdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(findings_, &QListWidget::itemClicked, this, &PreviewWindow::OnFindingClicked);

    findings_->addItem(QStringLiteral("Проверка…"));
    // The check draws every sheet of the record: for thousands of entries it
    // takes a while, so it runs beside the window.
    QPointer<PreviewWindow> self(this);
    // The worker gets a copy of the record and the fixed time, so it needs nothing from the window
    // while it runs. It only passes the guarded pointer on; the test and the use of it happen on
    // the application's thread.
    QThreadPool::globalInstance()->start([self, record = record_, time] {
        std::vector<FitFinding> losses = CheckFit(record, [time] { return time; });
        std::vector<Note> notes = CheckRecord(record, QDateTime::fromSecsSinceEpoch(time).date());
        // The context is the application and not the window, which may be gone by the time the
        // check ends.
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
    // Comes last because it uses the page list, the buttons, the label and the scroll area made
    // above.
    ShowPage(0);
}

// Does not wait for pool work still running: the workers hold their own data, and their results
// are dropped once the guarded pointer is null.
PreviewWindow::~PreviewWindow() = default;

QImage PreviewWindow::PageImage() const
{
    // Null until the drawing last asked for has arrived. After a size change the widget may still
    // show the older image stretched, and the size comparison keeps that one from being returned.
    return drawingFor_ == current_ && view_->image.size() == drawingSize_ ? view_->image : QImage();
}

void PreviewWindow::ShowPage(int page)
{
    // An index outside the list changes nothing.
    if (page < 0 || page >= PageCount())
        return;
    // The mark is a place on the old sheet and would mean nothing on another.
    if (page != current_)
        highlight_ = {};
    current_ = page;
    pageLabel_->setText(QStringLiteral("Лист %1 из %2").arg(page + 1).arg(PageCount()));
    previous_->setEnabled(page > 0);
    next_->setEnabled(page + 1 < PageCount());
    view_->image = {};
    Relayout();
}

void PreviewWindow::SetZoom(Zoom zoom)
{
    // Set before the box is touched: setCurrentIndex signals back into SetZoom, and that inner
    // call finds the box already right and goes no deeper.
    zoom_ = zoom;
    if (zoomBox_->currentIndex() != int(zoom))
        zoomBox_->setCurrentIndex(int(zoom));
    Relayout();
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Relayout();
}

void PreviewWindow::Relayout()
{
    const PageInfo &page = pages_.at(current_);
    const QSizeF paper(page.pixels);
    const QSize room = scroll_->viewport()->size() - QSize(8, 8);
    QSize size;
    switch (zoom_) {
    case Zoom::FitPage: size = paper.scaled(QSizeF(room), Qt::KeepAspectRatio).toSize(); break;
    case Zoom::FitWidth: {
        // Room for the vertical scroll bar is set aside whether or not it is shown, so its
        // appearing does not make the page too wide.
        const int width = room.width() - scroll_->verticalScrollBar()->sizeHint().width();
        size = QSize(width, int(width * paper.height() / paper.width()));
        break;
    }
    case Zoom::Actual: {
        // Screen dots for each printer dot: 96 on the screen against 600 on the page is 0.16, so
        // 4800 printer pixels take 768. The lower bound of 1 prevents a division by zero.
        const double perPixel = logicalDpiX() / double(std::max(1, page.dpi));
        size = (paper * perPixel).toSize();
        break;
    }
    }
    // A very small viewport could otherwise give a zero or negative size.
    size = size.expandedTo(QSize(16, 16));
    view_->resize(size);
    view_->logical = page.job == PrintJobKind::Portrait ? QSizeF(800, 1131) : QSizeF(1131, 800);
    view_->highlight = highlight_;
    view_->update();
    RequestDrawing();
}

void PreviewWindow::RequestDrawing()
{
    // Drawn in device pixels to stay sharp on dense screens: a widget of 600 by 840 at ratio 2
    // needs an image of 1200 by 1680.
    const QSize target = view_->size() * view_->devicePixelRatioF();
    if (drawingFor_ == current_ && drawingSize_ == target)
        return;
    // These name the drawing asked for, not one that is ready. They are set before the worker
    // starts, because its result is compared with them on arrival.
    drawingFor_ = current_;
    drawingSize_ = target;
    const PageInfo page = pages_.at(current_);
    const int wanted = current_;
    QPointer<PreviewWindow> self(this);
    QThreadPool::globalInstance()->start([self, record = record_, time = printTime_, page, wanted, target] {
        QImage image = DrawPage(record, time, page.job, page.indexInJob, page.pixels, target);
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
    findings_->clear();
    const auto heading = [this](const QString &text) {
        // Given the list as parent, the item adds itself to it and is owned by it.
        auto *item = new QListWidgetItem(text, findings_);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        // Enabled but not selectable, so it reads as a heading and not as a greyed line.
        item->setFlags(Qt::ItemIsEnabled);
    };
    heading(losses_.empty() ? QStringLiteral("Всё поместится на бланки")
                            : QStringLiteral("Не поместится на бумагу: %1").arg(losses_.size()));
    for (int i = 0; i < int(losses_.size()); ++i) {
        auto *item = new QListWidgetItem(losses_[i].Text(), findings_);
        // The index stays valid because the list is rebuilt from losses_ after the check has
        // filled it.
        item->setData(kFindingRole, i);
    }
    if (!notes_.empty()) {
        heading(QStringLiteral("Замечания: %1").arg(notes_.size()));
        for (const Note &note : notes_)
            new QListWidgetItem(
                QStringLiteral("замечание: ") + note.where.Describe() + QStringLiteral(": ") + note.text, findings_);
    }
}

void PreviewWindow::OnFindingClicked(QListWidgetItem *item)
{
    const QVariant index = item->data(kFindingRole);
    if (!index.isValid())
        return;
    const FitFinding &finding = losses_.at(index.toInt());
    // Must come before the mark is set: turning the page clears the old mark and resizes the
    // widget, and the scale used for scrolling below depends on that size.
    ShowPage(finding.page);
    // What lies off the sheet is shown at the edge it runs past.
    const QSizeF sheet = SheetSizes(record_).at(finding.page);
    QRectF place = finding.area.intersected(QRectF(QPointF(0, 0), sheet));
    if (place.isEmpty())
        place = QRectF(std::clamp(finding.area.left(), 0.0, sheet.width() - 20), sheet.height() - 12,
                       std::clamp(finding.area.width(), 20.0, sheet.width()), 12);
    highlight_ = place;
    view_->highlight = highlight_;
    view_->update();
    const double sx = view_->width() / view_->logical.width(), sy = view_->height() / view_->logical.height();
    const QPointF centre = highlight_.center();
    // The scroll area counts in the page widget's pixels, so the centre is converted from logical
    // units first; 50 pixels around it are kept in view where possible.
    scroll_->ensureVisible(int(centre.x() * sx), int(centre.y() * sy), 50, 50);
}

void PreviewWindow::OnSavePdf()
{
    const std::optional<QString> path = dialogs_.AskPdfPath(ProposedPdfName(record_));
    if (!path)
        return;
    // Uses the window's fixed clock, so the PDF bears the same time as the pages on screen,
    // however long the window has been open.
    if (const Result<> exported = ExportPdf(record_, *path, clock_); !exported)
        dialogs_.ShowError(QStringLiteral("Сохранение в PDF"),
                           QStringLiteral("Не удалось записать PDF «%1»: %2.").arg(*path, exported.Error().Text()));
}
